// Button faces pasted from the clipboard.
#include "model.h"
#include "win/clipboard.h"
#include "win/oldfile.h"

namespace office::detail {
namespace {
bool ReadFormat(win::UINT format, std::string* out) {
  win::HCLIPDATA h = format ? win::GetClipboardData(format) : nullptr;
  if (!h) return false;
  std::size_t size = win::GlobalSize(h);
  const void* p = win::GlobalLock(h);
  if (!p) return false;
  out->assign(static_cast<const char*>(p), size);
  win::GlobalUnlock(h);
  return true;
}
}  // namespace

bool ReadButtonFace(std::string* face, std::string* mask) {
  if (!win::OpenClipboardPatiently(0)) return false;
  std::string f, m;
  // the registered face and mask; a plain bitmap serves as a face without a mask
  bool ok = ReadFormat(win::RegisterClipboardFormat("Toolbar Button Face"), &f) || ReadFormat(win::CF_DIB, &f);
  if (ok) ReadFormat(win::RegisterClipboardFormat("Toolbar Button Mask"), &m);
  win::CloseClipboard();
  if (!ok) return false;
  *face = std::move(f);
  *mask = std::move(m);
  return true;
}

}  // namespace office::detail
