// AP200, the sample's audit program in Word, as a person makes it from the main window's tree, and
// the Word it opens in: the desktop cases that work in it share these.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "com/com.h"
#include "desktop/desk.h"
#include "vb/error.h"

namespace desktop {

inline const std::string kProduct = "{5A1E0008-0000-4000-8000-000000000008}";  // KZM's Audit Workpapers 2007
inline const std::string kFieldwork = "{5A1E000C-0000-4000-8000-00000000000C}";
inline const std::string kAP200 = "{5A1E000D-0000-4000-8000-00000000000D}";  // Cash Audit Program (Word)
inline const std::string kAP210 = "{5A1E000E-0000-4000-8000-00000000000E}";  // Receivables Lead Sheet (Excel)

// A template of the sample's fieldwork folder made from the main window's tree with its New button;
// the host's window once it shows it.
inline std::optional<XWindow> FromTheTree(Desk& desk, FormDriver& main, const std::string& key, const std::string& program) {
  desk.ExpandNode(main, "TreeView1", kProduct, kFieldwork);
  desk.ExpandNode(main, "TreeView1", kFieldwork, key);
  desk.Click(main, "TreeView1", key);
  desk.Click(main, "tbMain", "ID_New");
  return desk.screen().WaitForWindow(
      [&](const XWindow& w) {
        std::vector<int> pids = desk.Pids(program);
        return std::find(pids.begin(), pids.end(), w.pid) != pids.end();
      },
      120000);
}

// AP200 made from the main window's tree; Word's window once it shows it.
inline std::optional<XWindow> NewAuditProgram(Desk& desk, FormDriver& main) { return FromTheTree(desk, main, kAP200, kWord); }

// The running Word once it holds the document.
inline com::Object RunningWord() {
  com::Object app;
  e2e::WaitUntil([&] {
    try {
      app = com::GetObject("", "Word.Application");
      return app.Get("Documents").ToObject().Get("Count").ToLong() == 1;
    } catch (const vb::Error&) {
      return false;
    }
  });
  return app;
}

// A command-bar control of the host by its bar's name and captions ("#n" the n-th control); where
// it is drawn (a menu that is opening too), waited for.
inline Box ControlBox(const com::Object& app, const std::vector<std::string>& path) {
  Box b;
  e2e::WaitUntil([&] {
    try {
      com::Object c = app.Get("CommandBars").ToObject().Call("Item", path[0]).ToObject();
      for (std::size_t i = 1; i < path.size(); ++i) {
        com::Object controls = c.Get("Controls").ToObject();
        c = path[i][0] == '#' ? controls.Call("Item", std::stoi(path[i].substr(1))).ToObject()
                              : controls.Call("Item", path[i]).ToObject();
      }
      b = {static_cast<int>(c.Get("Left").ToLong()), static_cast<int>(c.Get("Top").ToLong()),
           static_cast<int>(c.Get("Width").ToLong()), static_cast<int>(c.Get("Height").ToLong())};
      return !b.Empty();
    } catch (const vb::Error&) {
      return false;
    }
  });
  return b;
}

// A cell of a Word document's first table, its text without the end-of-cell mark, and where its
// window draws it (Window.GetPoint).
inline com::Object Cell(const com::Object& doc, int r, int c) {
  return doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Cell", r, c).ToObject();
}
inline std::string CellText(const com::Object& doc, int r, int c) {
  std::string t = Cell(doc, r, c).Get("Range").ToObject().Get("Text").ToString();
  return t.size() >= 2 ? t.substr(0, t.size() - 2) : t;
}
inline Box CellBox(const com::Object& doc, int r, int c) {
  com::Variant left, top, width, height;
  doc.Get("ActiveWindow").ToObject().Call("GetPoint", com::ByRef(left), com::ByRef(top), com::ByRef(width),
                                          com::ByRef(height), Cell(doc, r, c).Get("Range"));
  return {static_cast<int>(left.ToLong()), static_cast<int>(top.ToLong()), static_cast<int>(width.ToLong()),
          static_cast<int>(height.ToLong())};
}

// A click into a cell's text (button 3: the right-click menu opens there), waited on until the
// host's selection is in it.
inline void ClickIntoStep(Desk& desk, const com::Object& app, const com::Object& doc, int r, int c, int button = 1) {
  const Box b = CellBox(doc, r, c);
  desk.screen().Click({b.x + 10, b.y + std::min(b.h / 2, 10)}, button);
  EXPECT_TRUE(e2e::WaitUntil([&] {
    com::Object sel = app.Get("Selection").ToObject();
    return sel.Call("Information", 13).ToLong() == r && sel.Call("Information", 16).ToLong() == c;
  })) << "the caret is in cell " << r << "," << c;
}

}  // namespace desktop
