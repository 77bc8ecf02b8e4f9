// Excel's constants (xl*), named and valued as Excel's type library has them.
#pragma once

namespace office::excel {

// XlReferenceStyle
constexpr int xlA1 = 1;
constexpr int xlR1C1 = -4150;

// XlFindLookIn
constexpr int xlFormulas = -4123;
constexpr int xlValues = -4163;
constexpr int xlComments = -4144;

// XlLookAt
constexpr int xlWhole = 1;
constexpr int xlPart = 2;

// XlSearchOrder
constexpr int xlByRows = 1;
constexpr int xlByColumns = 2;

// XlSearchDirection
constexpr int xlNext = 1;
constexpr int xlPrevious = 2;

// XlDirection (Range.End) and XlDeleteShiftDirection (Range.Delete)
constexpr int xlUp = -4162;
constexpr int xlDown = -4121;
constexpr int xlToLeft = -4159;
constexpr int xlToRight = -4161;
constexpr int xlShiftUp = -4162;
constexpr int xlShiftToLeft = -4159;

// XlSheetType
constexpr int xlWorksheet = -4167;
// XlPageOrientation
constexpr int xlPortrait = 1;
constexpr int xlLandscape = 2;
// XlOrder, and PageSetup.FirstPageNumber's automatic number
constexpr int xlDownThenOver = 1;
constexpr int xlOverThenDown = 2;
constexpr int xlAutomatic = -4105;
// XlPrintLocation (PageSetup.PrintComments)
constexpr int xlPrintNoComments = -4142;
constexpr int xlPrintSheetEnd = 1;
constexpr int xlPrintInPlace = 16;
// XlPaperSize (PageSetup.PaperSize); xlPaperUser: a size of no other number
constexpr int xlPaperLetter = 1;
constexpr int xlPaperTabloid = 3;
constexpr int xlPaperLegal = 5;
constexpr int xlPaperExecutive = 7;
constexpr int xlPaperA3 = 8;
constexpr int xlPaperA4 = 9;
constexpr int xlPaperA5 = 11;
constexpr int xlPaperB5 = 13;
constexpr int xlPaperUser = 256;
constexpr int xlChart = -4109;

// XlSheetVisibility
constexpr int xlSheetVisible = -1;
constexpr int xlSheetHidden = 0;
constexpr int xlSheetVeryHidden = 2;

// Alignment (XlHAlign, XlVAlign and their shared Constants)
constexpr int xlGeneral = 1;
constexpr int xlLeft = -4131;
constexpr int xlCenter = -4108;
constexpr int xlRight = -4152;
constexpr int xlJustify = -4130;
constexpr int xlDistributed = -4117;
constexpr int xlTop = -4160;
constexpr int xlBottom = -4107;

// XlFileFormat
constexpr int xlWorkbookNormal = -4143;
constexpr int xlTemplate = 17;
constexpr int xlExcel8 = 56;

// XlSaveAsAccessMode
constexpr int xlNoChange = 1;
constexpr int xlShared = 2;
constexpr int xlExclusive = 3;

// XlWindowView
constexpr int xlNormalView = 1;
constexpr int xlPageBreakPreview = 2;

// XlCalculation
constexpr int xlCalculationAutomatic = -4105;
constexpr int xlCalculationManual = -4135;
constexpr int xlCalculationSemiautomatic = 2;

// XlMSApplication (Application.ActivateMicrosoftApp)
constexpr int xlMicrosoftWord = 1;

// XlCVError (CVErr codes of the error values)
constexpr int xlErrNull = 2000;
constexpr int xlErrDiv0 = 2007;
constexpr int xlErrValue = 2015;
constexpr int xlErrRef = 2023;
constexpr int xlErrName = 2029;
constexpr int xlErrNum = 2036;
constexpr int xlErrNA = 2042;

}  // namespace office::excel
