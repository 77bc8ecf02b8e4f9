// Word's constants (wd*), named and valued as Word's type library has them.
#pragma once

namespace office::word {

// WdAlertLevel (Application.DisplayAlerts)
constexpr int wdAlertsNone = 0;
constexpr int wdAlertsAll = -1;
constexpr int wdAlertsMessageBox = -2;

// WdBuiltInDialog
constexpr int wdDialogFileOpen = 80;
constexpr int wdDialogFileSaveAs = 84;
constexpr int wdDialogFilePrint = 88;

// WdSaveOptions
constexpr int wdDoNotSaveChanges = 0;
constexpr int wdSaveChanges = -1;
constexpr int wdPromptToSaveChanges = -2;

// WdSaveFormat
constexpr int wdFormatDocument = 0;
constexpr int wdFormatTemplate = 1;
constexpr int wdFormatText = 2;

// WdNewDocumentType (Documents.Add)
constexpr int wdNewBlankDocument = 0;

// WdWindowState
constexpr int wdWindowStateNormal = 0;
constexpr int wdWindowStateMaximize = 1;
constexpr int wdWindowStateMinimize = 2;

// WdDefaultFilePath
constexpr int wdDocumentsPath = 0;
constexpr int wdCurrentFolderPath = 14;

// WdUnits
constexpr int wdCharacter = 1;
constexpr int wdWord = 2;
constexpr int wdSentence = 3;
constexpr int wdParagraph = 4;
constexpr int wdLine = 5;
constexpr int wdStory = 6;
constexpr int wdScreen = 7;
constexpr int wdSection = 8;
constexpr int wdColumn = 9;
constexpr int wdRow = 10;
constexpr int wdWindow = 11;
constexpr int wdCell = 12;
constexpr int wdTable = 15;

// WdMovementType
constexpr int wdMove = 0;
constexpr int wdExtend = 1;

// WdCollapseDirection
constexpr int wdCollapseEnd = 0;
constexpr int wdCollapseStart = 1;

// WdSelectionType
constexpr int wdNoSelection = 0;
constexpr int wdSelectionIP = 1;
constexpr int wdSelectionNormal = 2;
constexpr int wdSelectionFrame = 3;
constexpr int wdSelectionColumn = 4;
constexpr int wdSelectionRow = 5;
constexpr int wdSelectionBlock = 6;
constexpr int wdSelectionInlineShape = 7;
constexpr int wdSelectionShape = 8;

// WdInformation (Range.Information)
constexpr int wdActiveEndAdjustedPageNumber = 1;
constexpr int wdActiveEndSectionNumber = 2;
constexpr int wdActiveEndPageNumber = 3;
constexpr int wdNumberOfPagesInDocument = 4;
constexpr int wdWithInTable = 12;
constexpr int wdStartOfRangeRowNumber = 13;
constexpr int wdEndOfRangeRowNumber = 14;
constexpr int wdMaximumNumberOfRows = 15;
constexpr int wdStartOfRangeColumnNumber = 16;
constexpr int wdEndOfRangeColumnNumber = 17;
constexpr int wdMaximumNumberOfColumns = 18;
constexpr int wdRevisionMarking = 24;
constexpr int wdInFootnoteEndnotePane = 25;
constexpr int wdInCommentPane = 26;
constexpr int wdInHeaderFooter = 28;
constexpr int wdAtEndOfRowMarker = 31;
constexpr int wdInFootnote = 35;
constexpr int wdInEndnote = 36;

// WdProtectionType
constexpr int wdNoProtection = -1;
constexpr int wdAllowOnlyRevisions = 0;
constexpr int wdAllowOnlyComments = 1;
constexpr int wdAllowOnlyFormFields = 2;
constexpr int wdAllowOnlyReading = 3;

// WdPrintOutRange
constexpr int wdPrintAllDocument = 0;
constexpr int wdPrintSelection = 1;
constexpr int wdPrintCurrentPage = 2;
constexpr int wdPrintFromTo = 3;
constexpr int wdPrintRangeOfPages = 4;

// WdViewType
constexpr int wdNormalView = 1;
constexpr int wdOutlineView = 2;
constexpr int wdPrintView = 3;
constexpr int wdPrintPreview = 4;
constexpr int wdMasterView = 5;
constexpr int wdWebView = 6;

// WdSpecialPane
constexpr int wdPaneNone = 0;

// WdSeekView
constexpr int wdSeekMainDocument = 0;
constexpr int wdSeekPrimaryHeader = 1;
constexpr int wdSeekFirstPageHeader = 2;
constexpr int wdSeekEvenPagesHeader = 3;
constexpr int wdSeekPrimaryFooter = 4;
constexpr int wdSeekFirstPageFooter = 5;
constexpr int wdSeekEvenPagesFooter = 6;
constexpr int wdSeekFootnotes = 7;
constexpr int wdSeekEndnotes = 8;

// WdHeaderFooterIndex
constexpr int wdHeaderFooterPrimary = 1;
constexpr int wdHeaderFooterFirstPage = 2;
constexpr int wdHeaderFooterEvenPages = 3;

// WdStoryType
constexpr int wdMainTextStory = 1;
constexpr int wdFootnotesStory = 2;
constexpr int wdEndnotesStory = 3;
constexpr int wdCommentsStory = 4;
constexpr int wdTextFrameStory = 5;
constexpr int wdEvenPagesHeaderStory = 6;
constexpr int wdPrimaryHeaderStory = 7;
constexpr int wdEvenPagesFooterStory = 8;
constexpr int wdPrimaryFooterStory = 9;
constexpr int wdFirstPageHeaderStory = 10;
constexpr int wdFirstPageFooterStory = 11;

// WdStyleType
constexpr int wdStyleTypeParagraph = 1;
constexpr int wdStyleTypeCharacter = 2;
constexpr int wdStyleTypeTable = 3;
constexpr int wdStyleTypeList = 4;

// WdListType
constexpr int wdListNoNumbering = 0;
constexpr int wdListListNumOnly = 1;
constexpr int wdListBullet = 2;
constexpr int wdListSimpleNumbering = 3;
constexpr int wdListOutlineNumbering = 4;
constexpr int wdListMixedNumbering = 5;
constexpr int wdListPictureBullet = 6;

// WdFieldType
constexpr int wdFieldEmpty = -1;
constexpr int wdFieldDate = 31;
constexpr int wdFieldMacroButton = 51;
constexpr int wdFieldDocVariable = 64;

// WdSectionStart
constexpr int wdSectionContinuous = 0;
constexpr int wdSectionNewColumn = 1;
constexpr int wdSectionNewPage = 2;
constexpr int wdSectionEvenPage = 3;
constexpr int wdSectionOddPage = 4;

// WdOrientation
constexpr int wdOrientPortrait = 0;
constexpr int wdOrientLandscape = 1;

// WdBreakType
constexpr int wdSectionBreakNextPage = 2;
constexpr int wdSectionBreakContinuous = 3;
constexpr int wdSectionBreakEvenPage = 4;
constexpr int wdSectionBreakOddPage = 5;
constexpr int wdLineBreak = 6;
constexpr int wdPageBreak = 7;
constexpr int wdColumnBreak = 8;

// WdReplace
constexpr int wdReplaceNone = 0;
constexpr int wdReplaceOne = 1;
constexpr int wdReplaceAll = 2;

// WdFindWrap
constexpr int wdFindStop = 0;
constexpr int wdFindContinue = 1;
constexpr int wdFindAsk = 2;

// WdBrowseTarget
constexpr int wdBrowsePage = 1;

// WdCursorType
constexpr int wdCursorWait = 0;
constexpr int wdCursorIBeam = 1;
constexpr int wdCursorNormal = 2;

// WdPreferredWidthType
constexpr int wdPreferredWidthAuto = 1;
constexpr int wdPreferredWidthPercent = 2;
constexpr int wdPreferredWidthPoints = 3;

// WdWrapType
constexpr int wdWrapNone = 3;

// WdParagraphAlignment
constexpr int wdAlignParagraphLeft = 0;
constexpr int wdAlignParagraphCenter = 1;
constexpr int wdAlignParagraphRight = 2;
constexpr int wdAlignParagraphJustify = 3;
constexpr int wdAlignParagraphDistribute = 4;
constexpr int wdAlignParagraphJustifyMed = 5;
constexpr int wdAlignParagraphJustifyHi = 7;
constexpr int wdAlignParagraphJustifyLow = 8;
constexpr int wdAlignParagraphThaiJustify = 9;

// WdLineSpacing
constexpr int wdLineSpaceSingle = 0;
constexpr int wdLineSpace1pt5 = 1;
constexpr int wdLineSpaceDouble = 2;
constexpr int wdLineSpaceAtLeast = 3;
constexpr int wdLineSpaceExactly = 4;
constexpr int wdLineSpaceMultiple = 5;

// WdUnderline
constexpr int wdUnderlineNone = 0;
constexpr int wdUnderlineSingle = 1;
constexpr int wdUnderlineWords = 2;
constexpr int wdUnderlineDouble = 3;
constexpr int wdUnderlineDotted = 4;
constexpr int wdUnderlineThick = 6;
constexpr int wdUnderlineDash = 7;
constexpr int wdUnderlineDotDash = 9;
constexpr int wdUnderlineDotDotDash = 10;
constexpr int wdUnderlineWavy = 11;
constexpr int wdUnderlineDottedHeavy = 20;
constexpr int wdUnderlineDashHeavy = 23;
constexpr int wdUnderlineDotDashHeavy = 25;
constexpr int wdUnderlineDotDotDashHeavy = 26;
constexpr int wdUnderlineWavyHeavy = 27;
constexpr int wdUnderlineDashLong = 39;
constexpr int wdUnderlineWavyDouble = 43;
constexpr int wdUnderlineDashLongHeavy = 55;

// WdColor
constexpr int wdColorAutomatic = -16777216;

// WdConstants
constexpr int wdUndefined = 9999999;

}  // namespace office::word
