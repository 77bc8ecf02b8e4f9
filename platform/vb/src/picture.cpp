/*
 * Loads a picture file into a StdPicture, returning an empty picture for an empty path. A failing
 * HRESULT becomes runtime error 53, 76 or 481, with "LoadPicture" as the source.
 */
#include "vb/picture.h"

#include "vb/error.h"

namespace vb {

win::StdPicture LoadPicture(std::string_view path) {
  if (path.empty()) return win::StdPicture();
  win::StdPicture picture;
  win::HRESULT hr = win::OleLoadPictureFile(path, &picture);
  if (hr != win::S_OK) RaiseLoadPictureError(hr);
  return picture;
}

void RaiseLoadPictureError(win::HRESULT hr) {
  switch (hr) {
    case win::CTL_E_FILENOTFOUND: Raise(53, "LoadPicture");
    case win::CTL_E_PATHNOTFOUND: Raise(76, "LoadPicture");
    default: Raise(481, "LoadPicture");
  }
}

}  // namespace vb
