// VB's LoadPicture, over the OLE pictures of win/picture.h.
#pragma once
#include <string_view>

#include "win/picture.h"

namespace vb {

// .bmp, .gif, .jpg and .ico files (also .cur and .png). An empty path gives Nothing. Raises 53 for a
// missing file, 76 for a path that cannot be reached, 481 (Invalid picture) for a file that is no
// picture.
win::StdPicture LoadPicture(std::string_view path = {});
// Raises LoadPicture's error for a failure of win::OleLoadPictureFile.
[[noreturn]] void RaiseLoadPictureError(win::HRESULT hr);

}  // namespace vb
