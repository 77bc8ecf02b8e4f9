// VB's Clipboard object over the machine's clipboard (win/clipboard.h).
//
// Formats: vbCFText, vbCFBitmap, vbCFMetafile, vbCFDIB, vbCFPalette (and the registered formats'
// numbers for GetFormat). The clipboard is opened for each call only. Errors as VB raises them: 521
// when another program holds the clipboard open, 460 for a format the call does not take, 481 for a
// picture that is not a bitmap where one is needed.
#pragma once
#include <string>
#include <string_view>

#include "win/picture.h"

namespace vb {

constexpr int vbCFText = 1;
constexpr int vbCFBitmap = 2;
constexpr int vbCFMetafile = 3;
constexpr int vbCFDIB = 8;
constexpr int vbCFPalette = 9;

class ClipboardObject {
 public:
  // Empties the clipboard.
  void Clear();
  // Whether data of the format is on the clipboard (a bitmap serves both vbCFBitmap and vbCFDIB).
  bool GetFormat(int format);
  // The picture of a picture format (0: the first of bitmap and DIB there); Nothing when there is none.
  win::StdPicture GetData(int format = 0);
  // Puts a copy of the picture's bitmap on the clipboard, beside what it holds (0: as vbCFBitmap).
  void SetData(const win::StdPicture& picture, int format = 0);
  // Text (vbCFText), "" when there is none.
  std::string GetText(int format = vbCFText);
  void SetText(std::string_view text, int format = vbCFText);
};

// The one Clipboard object of the process.
ClipboardObject& Clipboard();

}  // namespace vb
