// OLE pictures (StdPicture): a bitmap or an icon with its size in HIMETRIC (0.01 mm), loaded from a
// .bmp, .gif, .jpg or .ico file (also .cur and .png) or made from a bitmap handle.
//
// Copies of a StdPicture share one picture; the picture owns its handle and deletes it when the last
// copy goes. Sizes convert from pixels at 96 pixels per inch: HIMETRIC = pixels * 2540 / 96, rounded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "win/drawing.h"

namespace win {

using OLE_HANDLE = std::int32_t;

constexpr short PICTYPE_NONE = 0;
constexpr short PICTYPE_BITMAP = 1;
constexpr short PICTYPE_METAFILE = 2;
constexpr short PICTYPE_ICON = 3;

// OleLoadPicture failures, as VB reports them (53, 76, 481).
constexpr HRESULT CTL_E_FILENOTFOUND = static_cast<HRESULT>(0x800A0035u);
constexpr HRESULT CTL_E_PATHNOTFOUND = static_cast<HRESULT>(0x800A004Cu);
constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1u);

class StdPicture {
 public:
  StdPicture() = default;  // Nothing
  bool IsNothing() const { return !d_; }
  explicit operator bool() const { return static_cast<bool>(d_); }
  friend bool operator==(const StdPicture& a, const StdPicture& b) { return a.d_ == b.d_; }

  short Type() const;         // PICTYPE_*; PICTYPE_NONE for Nothing
  OLE_HANDLE Handle() const;  // the HBITMAP or HICON; 0 for Nothing
  OLE_HANDLE hPal() const;    // the palette, 0 when none
  void SethPal(OLE_HANDLE palette);
  LONG Width() const;         // HIMETRIC
  LONG Height() const;
  int PixelWidth() const;
  int PixelHeight() const;
  // The file it was loaded from (Windows form), "" when made from a handle.
  const std::string& Path() const;

  struct Impl;
  explicit StdPicture(std::shared_ptr<Impl> d) : d_(std::move(d)) {}

 private:
  std::shared_ptr<Impl> d_;
};

// HIMETRIC of a pixel count at 96 pixels per inch, and back.
LONG PixelsToHimetric(long long pixels);
int HimetricToPixels(long long himetric);

// Loads a picture file (the format is read from the content). CTL_E_FILENOTFOUND for a missing
// file, CTL_E_PATHNOTFOUND for a path that cannot be mapped, CTL_E_INVALIDPICTURE for a file that is
// no picture of a known format.
HRESULT OleLoadPictureFile(std::string_view path, StdPicture* out);
// OleCreatePictureIndirect for a bitmap (with its palette, 0 for none) or an icon; own: the picture
// deletes the handle at its end. Nothing when the handle is no bitmap (icon).
StdPicture CreatePictureFromBitmap(HBITMAP bitmap, HPALETTE palette, bool own);
StdPicture CreatePictureFromIcon(HICON icon, bool own);

}  // namespace win
