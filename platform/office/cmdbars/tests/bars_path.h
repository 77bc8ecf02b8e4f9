// The command-bar tests' way to a control through the COM objects, and the clipboard's button face.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "win/clipboard.h"
#include "win/oldfile.h"

// Follows a path: the bar's name, then control captions (popups' Controls in between).
inline com::Object At(const com::Object& bars, const std::vector<std::string>& path) {
  com::Object o = bars.Call("Item", path[0]).ToObject();
  for (std::size_t i = 1; i < path.size(); ++i) o = o.Get("Controls").ToObject().Call("Item", path[i]).ToObject();
  return o;
}

// A face and a mask on the clipboard, as the tickmark add-in puts them there ("" leaves one out).
inline void PutFace(const std::string& face, const std::string& mask) {
  ASSERT_TRUE(win::OpenClipboard(0));
  win::EmptyClipboard();
  auto put = [](const char* format, const std::string& bytes) {
    win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE, bytes.size());
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(win::GlobalLock(h)));
    win::GlobalUnlock(h);
    win::SetClipboardData(win::RegisterClipboardFormat(format), h);
  };
  if (!face.empty()) put("Toolbar Button Face", face);
  if (!mask.empty()) put("Toolbar Button Mask", mask);
  win::CloseClipboard();
}
