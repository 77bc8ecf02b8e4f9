// The screen-wide mouse pointer (VB's Screen.MousePointer): one value per process that overrides
// the pointer of every window of the process while it is not vbDefault.
#pragma once

#include <Qt>

namespace ui {

constexpr int vbDefault = 0;
constexpr int vbArrow = 1;
constexpr int vbCrosshair = 2;
constexpr int vbIbeam = 3;
constexpr int vbIconPointer = 4;
constexpr int vbSizePointer = 5;
constexpr int vbSizeNESW = 6;
constexpr int vbSizeNS = 7;
constexpr int vbSizeNWSE = 8;
constexpr int vbSizeWE = 9;
constexpr int vbUpArrow = 10;
constexpr int vbHourglass = 11;
constexpr int vbNoDrop = 12;
constexpr int vbArrowHourglass = 13;
constexpr int vbArrowQuestion = 14;
constexpr int vbSizeAll = 15;
constexpr int vbCustom = 99;

// Values 0 to 15 and 99; others raise error 380 (Invalid property value).
int ScreenMousePointer();
void SetScreenMousePointer(int pointer);

// The Qt cursor of a VB mouse-pointer value (the arrow for vbDefault, vbArrow and unknown values).
Qt::CursorShape CursorShapeOf(int pointer);

}  // namespace ui
