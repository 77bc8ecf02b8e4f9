// Constants of the Office library shared by both hosts (mso*), named and valued as the Office type
// library has them.
#pragma once

namespace office {

// MsoTriState
constexpr int msoTrue = -1;
constexpr int msoFalse = 0;
constexpr int msoCTrue = 1;
constexpr int msoTriStateMixed = -2;
constexpr int msoTriStateToggle = -3;

// MsoControlType
constexpr int msoControlButton = 1;
constexpr int msoControlEdit = 2;
constexpr int msoControlDropdown = 3;
constexpr int msoControlComboBox = 4;
constexpr int msoControlPopup = 10;

// MsoBarPosition (msoBarPopup for the bars of popups and shortcut menus)
constexpr int msoBarLeft = 0;
constexpr int msoBarTop = 1;
constexpr int msoBarRight = 2;
constexpr int msoBarBottom = 3;
constexpr int msoBarFloating = 4;
constexpr int msoBarPopup = 5;

// MsoBarProtection (flags)
constexpr int msoBarNoProtection = 0;
constexpr int msoBarNoCustomize = 1;
constexpr int msoBarNoResize = 2;
constexpr int msoBarNoMove = 4;
constexpr int msoBarNoChangeVisible = 8;
constexpr int msoBarNoChangeDock = 16;
constexpr int msoBarNoVerticalDock = 32;
constexpr int msoBarNoHorizontalDock = 64;

// MsoBarType
constexpr int msoBarTypeNormal = 0;
constexpr int msoBarTypeMenuBar = 1;
constexpr int msoBarTypePopup = 2;

// MsoButtonState
constexpr int msoButtonUp = 0;
constexpr int msoButtonDown = -1;
constexpr int msoButtonMixed = 2;

// MsoButtonStyle
constexpr int msoButtonAutomatic = 0;
constexpr int msoButtonIcon = 1;
constexpr int msoButtonCaption = 2;
constexpr int msoButtonIconAndCaption = 3;
constexpr int msoButtonIconAndWrapCaption = 7;
constexpr int msoButtonIconAndCaptionBelow = 11;
constexpr int msoButtonWrapCaption = 14;
constexpr int msoButtonIconAndWrapCaptionBelow = 15;

// MsoDocProperties (the Type of a document property)
constexpr int msoPropertyTypeNumber = 1;
constexpr int msoPropertyTypeBoolean = 2;
constexpr int msoPropertyTypeDate = 3;
constexpr int msoPropertyTypeString = 4;
constexpr int msoPropertyTypeFloat = 5;

// MsoSortBy and MsoSortOrder (FileSearch.Execute)
constexpr int msoSortByFileName = 1;
constexpr int msoSortBySize = 2;
constexpr int msoSortByFileType = 3;
constexpr int msoSortByLastModified = 4;
constexpr int msoSortByNone = 5;
constexpr int msoSortOrderAscending = 1;
constexpr int msoSortOrderDescending = 2;

// MsoShapeType
constexpr int msoPicture = 13;

}  // namespace office
