// Tickmarks and legends placed by clicking the bar in real Word and Excel processes, the clipboard
// around each click, and the removal members called from outside as template macros call them.
#include <gtest/gtest.h>

#include "tickmark_machine.h"
#include "ui/automation.h"

namespace {

using office::Host;
using namespace tickmarks_test;
using ui::automation::DialogScript;

class Placement : public TickmarkMachine {
 protected:
  // Dialog scripting stays on for the whole fixture and is turned off in the destructor.
  Placement() { ui::automation::ScriptDialogs(true); }
  ~Placement() override { ui::automation::ScriptDialogs(false); }
  // Every use of Click asserts that it returned true.
  static bool Click(const com::Object& app, const std::string& caption) {
    return app.Get("KitraUserActions").ToObject().Call("ClickControl", "Kitra Tickmarks", caption).ToBool();
  }
  static com::Object Toolbar(const com::Object& app, const char* progId) {
    return AddInObject(app, progId).Get(Connection::CTickmarkToolbar.name).ToObject();
  }
  static std::vector<std::string> Names(const com::Object& owner) {
    std::vector<std::string> out;
    for (const com::Variant& v : com::ForEach(owner.Get("Shapes").ToObject())) out.push_back(v.ToObject().Get("Name").ToString());
    return out;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& r : m.Transcript()) out.push_back(r.text);
    return out;
  }
  // rfind with a start position of 0 tests only the beginning of the name, so this counts names
  // that start with the prefix.
  static std::size_t Prefixed(const std::vector<std::string>& names, const std::string& prefix) {
    return std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
  }
};

TEST_F(Placement, ExcelPlacesTickmarksOnTheActiveSheetAndKeepsItsProtection) {
  com::Object excel = App(Host::Excel);
  Toolbar(excel, kExcelProgId).Let("Visible", true);
  // no workbook: M1
  ASSERT_TRUE(Click(excel, "Footed"));
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_EQ(0u, Boxes()[0].find("Kitra Tickmarks and the Tickmark Legend can only be inserted into standard Excel"));

  com::Object book = excel.Get("Workbooks").ToObject().Call("Add").ToObject();
  com::Object sheet = excel.Get("ActiveSheet").ToObject();
  excel.Call("Range", "C4").ToObject().Call("Select");
  // The 12 bytes are the text plus its terminating NUL.
  PutOnClipboard(win::CF_TEXT, std::string("user's text\0", 12));
  const auto clipboard = ClipboardContent();
  ASSERT_TRUE(Click(excel, "Footed"));
  ASSERT_TRUE(Click(excel, "Footed"));
  // Two clicks leave the user's clipboard content unchanged.
  EXPECT_EQ(clipboard, ClipboardContent());
  std::vector<std::string> names = Names(sheet);
  ASSERT_EQ(2u, names.size());
  EXPECT_EQ(2u, Prefixed(names, "KZMTickmark_"));
  EXPECT_NE(names[0], names[1]);
  com::Object shape = sheet.Get("Shapes").ToObject().Call("Item", 1).ToObject();
  // The first picture sits at the top of C4, the selected cell.
  EXPECT_NEAR(excel.Call("Range", "C4").ToObject().Get("Top").ToDouble(), shape.Get("Top").ToDouble(), 0.01);

  // the suite's password: placed and protected again with it; another password: M3, nothing placed
  sheet.Call("Protect", "gandroviel");
  // With the suite's password the picture is placed and the sheet is protected again.
  ASSERT_TRUE(Click(excel, "Footed"));
  EXPECT_EQ(3u, Names(sheet).size());
  EXPECT_TRUE(sheet.Get("ProtectContents").ToBool());
  sheet.Call("Unprotect", "gandroviel");
  sheet.Call("Protect", "another");
  ASSERT_TRUE(Click(excel, "Footed"));
  EXPECT_EQ(3u, Names(sheet).size());
  // back() is used because earlier boxes stay in the transcript.
  EXPECT_NE(std::string::npos, Boxes().back().find("into a protected sheet. Please unprotect the worksheet"));
  sheet.Call("Unprotect", "another");

  // removal from outside: the tickmarks, then with the roll-forward flag the legend too
  ui::automation::ScriptDialog("frmInsertLegend", DialogScript().Press("cmdOK"));
  excel.Call("Range", "F2").ToObject().Call("Select");
  ASSERT_TRUE(Click(excel, "Insert Legend"));
  EXPECT_EQ("Tickmark Legend", excel.Call("Range", "F2").ToObject().Get("FormulaR1C1").ToString());
  // There are 8 legend pictures, one per defined tickmark.
  EXPECT_EQ(8u, Prefixed(Names(sheet), "KZMTickLgnd_"));
  com::Object toolbar = Toolbar(excel, kExcelProgId);
  // Without the flag only the tickmarks are removed.
  toolbar.Call("RemoveKZMTickmarks", excel);
  EXPECT_EQ(0u, Prefixed(Names(sheet), "KZMTickmark_"));
  EXPECT_EQ(8u, Prefixed(Names(sheet), "KZMTickLgnd_"));
  // With the flag set to true the legend pictures go too and the title cell is cleared.
  toolbar.Call("RemoveKZMTickmarks", excel, true);
  EXPECT_TRUE(Names(sheet).empty());
  EXPECT_EQ("", excel.Call("Range", "F2").ToObject().Get("FormulaR1C1").ToString());
  book.Call("Close", false);
}

TEST_F(Placement, WordPlacesFloatingTickmarksAtTheSelectionAndInsertsTheLegendTable) {
  com::Object word = App(Host::Word);
  Toolbar(word, kWordProgId).Let("Visible", true);
  // There is no document yet, so the click gives the Word refusal message.
  ASSERT_TRUE(Click(word, "Recomputed"));  // no document: W1
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_EQ(0u, Boxes()[0].find("Kitra Tickmarks and the Tickmark Legend can only be inserted into active Word"));

  com::Object doc = word.Get("Documents").ToObject().Call("Add").ToObject();
  word.Get("Selection").ToObject().Call("TypeText", "Cash at bank");
  com::Object view = word.Get("ActiveWindow").ToObject().Get("View").ToObject();
  // Before the click the view Type is 1 with field codes shown. After it, Type is 3, field codes
  // are off and page boundaries are on.
  view.Let("Type", 1);
  view.Let("ShowFieldCodes", true);
  PutOnClipboard(win::CF_TEXT, std::string("user's text\0", 12));
  const auto clipboard = ClipboardContent();
  ASSERT_TRUE(Click(word, "Recomputed"));
  EXPECT_EQ(clipboard, ClipboardContent());
  EXPECT_EQ(3, view.Get("Type").ToLong());
  EXPECT_FALSE(view.Get("ShowFieldCodes").ToBool());
  EXPECT_TRUE(view.Get("DisplayPageBoundaries").ToBool());
  std::vector<std::string> names = Names(doc);
  ASSERT_EQ(1u, names.size());
  EXPECT_EQ(0u, names[0].find("KZMTickmark_"));
  EXPECT_EQ(3, doc.Get("Shapes").ToObject().Call("Item", 1).ToObject().Get("WrapFormat").ToObject().Get("Type").ToLong());
  // Screen updating is back on after the click.
  EXPECT_TRUE(word.Get("ScreenUpdating").ToBool());

  // the legend: a table at the end with a row per ticked tickmark, its pictures floating
  ui::automation::ScriptDialog("frmInsertLegend", DialogScript().Press("cmdOK"));
  ASSERT_TRUE(Click(word, "Insert Legend"));
  com::Object tables = doc.Get("Tables").ToObject();
  ASSERT_EQ(1, tables.Get("Count").ToLong());
  com::Object table = tables.Call("Item", 1).ToObject();
  // The table has 9 rows: the title plus one row for each of the 8 ticked tickmarks.
  EXPECT_EQ(9, table.Get("Rows").ToObject().Get("Count").ToLong());
  const std::string text = table.Get("Range").ToObject().Get("Text").ToString();
  // The title comes before the first caption.
  EXPECT_LT(text.find("Tickmark Legend"), text.find("Agreed to Trial Balance"));
  EXPECT_NE(std::string::npos, table.Call("Cell", 2, 2).ToObject().Get("Range").ToObject().Get("Text").ToString().find("Agreed to Trial Balance"));
  EXPECT_TRUE(doc.Get("Bookmarks").ToObject().Call("Exists", "KZMTickLgnd_").ToBool());
  EXPECT_EQ(8u, Prefixed(Names(doc), "KZMTickLgnd_"));
  // the title is the merged first row's cell, the bookmark at its start, which is the table's
  com::Object title = table.Call("Cell", 1, 1).ToObject().Get("Range").ToObject();
  // The cell text ends with Word's end-of-cell mark, \r\a.
  EXPECT_EQ("Tickmark Legend\r\a", title.Get("Text").ToString());
  EXPECT_EQ(1, table.Get("Rows").ToObject().Call("Item", 1).ToObject().Get("Cells").ToObject().Get("Count").ToLong());
  com::Object mark = doc.Get("Bookmarks").ToObject().Call("Item", "KZMTickLgnd_").ToObject().Get("Range").ToObject();
  // The bookmark starts at the merged title cell, which is also where the table starts.
  EXPECT_EQ(title.Get("Start").ToLong(), mark.Get("Start").ToLong());
  EXPECT_EQ(table.Get("Range").ToObject().Get("Start").ToLong(), mark.Get("Start").ToLong());
  // a new legend replaces the table and the pictures floating in it
  ui::automation::ScriptDialog("frmInsertLegend", DialogScript().Press("cmdOK"));
  ASSERT_TRUE(Click(word, "Insert Legend"));
  // There is still one table, so the old table was replaced, not added to.
  EXPECT_EQ(1, tables.Get("Count").ToLong());
  EXPECT_EQ(8u, Prefixed(Names(doc), "KZMTickLgnd_"));

  // removal from outside as a template macro calls it
  com::Object toolbar = Toolbar(word, kWordProgId);
  // With the flag set to true, removal also deletes the legend table, its pictures and its
  // bookmark.
  toolbar.Call("RemoveKZMTickmarks", word, true);
  EXPECT_TRUE(Names(doc).empty());
  EXPECT_EQ(0, doc.Get("Tables").ToObject().Get("Count").ToLong());
  EXPECT_FALSE(doc.Get("Bookmarks").ToObject().Call("Exists", "KZMTickLgnd_").ToBool());

  // a protected document: W2, nothing placed
  doc.Call("Protect", 2);
  // A protected document gives the W2 message and no picture.
  ASSERT_TRUE(Click(word, "Recomputed"));
  EXPECT_NE(std::string::npos, Boxes().back().find("into a protected document, even if only certain sections"));
  EXPECT_TRUE(Names(doc).empty());
  doc.Call("Close", 0);
}

}  // namespace
