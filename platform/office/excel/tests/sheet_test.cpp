// Worksheets, chart sheets, names, protection and pictures through their COM members.
#include "fixture.h"

#include <cstring>

#include "testing/temp_prefix.h"
#include "win/picture.h"

using namespace excel_test;
using com::Named;

namespace {

// A 24-bit bitmap of w x h pixels.
std::string Bitmap(int w, int h) {
  int stride = (w * 3 + 3) & ~3;
  std::string px(static_cast<std::size_t>(stride * h), '\x80');
  std::string f(54, '\0');
  auto put = [&](int at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  f[0] = 'B';
  f[1] = 'M';
  put(2, static_cast<std::uint32_t>(54 + px.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(w), 4);
  put(22, static_cast<std::uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<std::uint32_t>(px.size()), 4);
  return f + px;
}

TEST(Sheets, ChartSheetsAreAddedByTypeAndThroughCharts) {
  Workbook w;
  std::vector<std::string> activated;
  w.objects->sheetActivated = [&](office::excel::Sheet* s) { activated.push_back(s->name()); };
  Object chartAdded = w.wb.Get("Sheets").ToObject().Call("Add", com::Named("Type", -4109)).ToObject();
  EXPECT_EQ(chartAdded->TypeName(), "Chart");
  EXPECT_EQ(chartAdded.Get("Name").ToString(), "Chart1");
  EXPECT_EQ(w.wb.Get("Charts").ToObject().Call("Add").ToObject().Get("Name").ToString(), "Chart2");
  EXPECT_EQ(w.wb.Get("Charts").ToObject().Get("Count").ToLong(), 2);
  EXPECT_EQ(w.wb.Get("Worksheets").ToObject().Get("Count").ToLong(), 3);
  EXPECT_EQ(w.wb.Get("Sheets").ToObject().Get("Count").ToLong(), 5);
  EXPECT_TRUE(w.wb.Get("Charts", "Chart1").ToObject().Is(chartAdded));
  EXPECT_EQ(ErrorOf([&] { w.wb.Get("Charts", "Sheet1"); }), 9);
  EXPECT_EQ(ErrorOf([&] { w.wb.Get("Sheets").ToObject().Call("Add", com::Named("Type", 5)); }), 1004);
  EXPECT_EQ(activated, (std::vector<std::string>{"Chart1", "Chart2"}));
  EXPECT_TRUE(w.app.Get("ActiveCell").IsNothing());
}

TEST(Sheets, CollectionsVisibilityAndCharts) {
  Workbook w;
  w.book().addSheet("Chart1", office::excel::Sheet::Chart);
  Object ws = w.wb.Get("Worksheets").ToObject();
  EXPECT_EQ(ws.Get("Count").ToLong(), 3);
  EXPECT_EQ(w.wb.Get("Sheets").ToObject().Get("Count").ToLong(), 4);
  EXPECT_EQ(ErrorOf([&] { ws.Get("Item", "Chart1"); }), 9);
  EXPECT_EQ(ErrorOf([&] { ws.Get("Item", 4); }), 9);
  EXPECT_TRUE(ws.Get("Item", "sheet2").ToObject().Is(w.Sheet(2)));
  std::vector<std::string> names;
  for (auto& v : com::ForEach(ws)) names.push_back(v.ToObject().Get("Name").ToString());
  EXPECT_EQ(names, (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
  Object s1 = w.Sheet(1);
  EXPECT_EQ(s1.Get("Type").ToLong(), office::excel::xlWorksheet);
  EXPECT_EQ(s1->TypeName(), "Worksheet");
  // A chart sheet is active: ActiveSheet is a Chart and there is no ActiveCell.
  Object chart = w.wb.Get("Sheets", "Chart1").ToObject();
  std::vector<std::string> activated;
  w.objects->sheetActivated = [&](office::excel::Sheet* s) { activated.push_back(s->name()); };
  chart.Call("Activate");
  EXPECT_EQ(w.wb.Get("ActiveSheet").ToObject()->TypeName(), "Chart");
  EXPECT_TRUE(w.app.Get("ActiveCell").IsNothing());
  s1.Call("Activate");
  s1.Call("Activate");  // already active: no second event
  EXPECT_EQ(activated, (std::vector<std::string>{"Chart1", "Sheet1"}));
  // Visible -1, 0, 2; the last visible sheet cannot be hidden.
  struct Step {
    int sheet;
    Variant value;
    long error;
  } steps[] = {
      {2, Variant(office::excel::xlSheetVeryHidden), 0}, {3, Variant(false), 0}, {1, Variant(0), 0},  // Chart1 still shows
      {4, Variant(0), 1004}, {1, Variant(true), 0}, {4, Variant(2), 0}, {1, Variant(0), 1004}, {1, Variant(7), 1004},
  };
  Object sheets = w.wb.Get("Sheets").ToObject();
  for (auto& s : steps) {
    Object sh = sheets.Get("Item", s.sheet).ToObject();
    EXPECT_EQ(ErrorOf([&] { sh.Let("Visible", s.value); }), s.error) << s.sheet << " " << s.value.ToString();
  }
  EXPECT_EQ(w.Sheet(2).Get("Visible").ToLong(), 2);
  EXPECT_EQ(w.Sheet(3).Get("Visible").ToLong(), 0);
  // Add and names.
  Object added = ws.Call("Add", Named("After", w.Sheet(3))).ToObject();
  EXPECT_EQ(added.Get("Name").ToString(), "Sheet4");
  EXPECT_EQ(added.Get("Index").ToLong(), 4);
  EXPECT_TRUE(w.wb.Get("ActiveSheet").ToObject().Is(added));
  for (const char* bad : {"Sheet1", "sheet1", "a/b", "", "[x]", "0123456789012345678901234567890123"}) {
    EXPECT_EQ(ErrorOf([&] { added.Let("Name", bad); }), 1004) << bad;
  }
  added.Let("Name", "My Sheet");
  EXPECT_EQ(w.wb.Get("Worksheets", "my sheet").ToObject().Get("Index").ToLong(), 4);
  // Structure protection keeps sheets as they are.
  w.wb.Call("Protect", "pw", true, true);
  EXPECT_TRUE(w.wb.Get("ProtectWindows").ToBool());
  EXPECT_EQ(ErrorOf([&] { ws.Call("Add"); }), 1004);
  EXPECT_EQ(ErrorOf([&] { w.wb.Call("Unprotect", "nope"); }), 1004);
  w.wb.Call("Unprotect", "pw");
  EXPECT_FALSE(w.wb.Get("ProtectWindows").ToBool());
}

TEST(Names, AddItemRefersToAndVisibility) {
  Workbook w({"Sheet1", "My Sheet"});
  Object names = w.wb.Get("Names").ToObject();
  names.Call("Add", "Checkoff", "=Sheet1!$B$3:$B$7");
  names.Call("Add", Named("Name", "PCs"), Named("RefersTo", "=Sheet1!$A$5:$D$9,'My Sheet'!$A$20:$D$24"),
             Named("Visible", false));
  // A sheet-level name through the sheet's Names.
  Object sheet2 = w.Sheet(2);
  sheet2.Get("Names").ToObject().Call("Add", Named("Name", "KZMTickLgnd_"), Named("RefersTo", "='My Sheet'!$C$3:$C$5"),
                                      Named("Visible", false));
  struct Case {
    const char* item;
    const char* name;
    const char* refersTo;
    const char* r1c1;
    bool visible;
  } cases[] = {
      {"checkoff", "Checkoff", "=Sheet1!$B$3:$B$7", "=Sheet1!R3C2:R7C2", true},
      {"PCS", "PCs", "=Sheet1!$A$5:$D$9,'My Sheet'!$A$20:$D$24", "=Sheet1!R5C1:R9C4,'My Sheet'!R20C1:R24C4", false},
      {"'My Sheet'!KZMTickLgnd_", "'My Sheet'!KZMTickLgnd_", "='My Sheet'!$C$3:$C$5", "='My Sheet'!R3C3:R5C3", false},
  };
  for (auto& c : cases) {
    Object n = names.Get("Item", c.item).ToObject();
    EXPECT_EQ(n.Get("Name").ToString(), c.name);
    EXPECT_EQ(n.Get("RefersTo").ToString(), c.refersTo);
    EXPECT_EQ(n.Get("RefersToR1C1").ToString(), c.r1c1);
    EXPECT_EQ(n.Get("Visible").ToBool(), c.visible);
  }
  EXPECT_EQ(names.Get("Count").ToLong(), 3);
  EXPECT_EQ(sheet2.Get("Names").ToObject().Get("Count").ToLong(), 1);
  EXPECT_EQ(ErrorOf([&] { names.Get("Item", "nosuch"); }), 1004);
  // RefersToRange; several sheets give no range.
  Object rr = names.Get("Item", "Checkoff").ToObject().Get("RefersToRange").ToObject();
  EXPECT_EQ(rr.Get("Address").ToString(), "$B$3:$B$7");
  EXPECT_EQ(ErrorOf([&] { names.Get("Item", "PCs").ToObject().Get("RefersToRange"); }), 1004);
  // Names that Excel refuses: 1004 and nothing added.
  struct Bad {
    const char* name;
    const char* refersTo;
  } bad[] = {{"My Sheet!X", "=$A$1"}, {"A1", "=$A$1"}, {"R1C1", "=$A$1"}, {"1x", "=$A$1"}, {"has space", "=$A$1"},
             {"Good", "=My Sheet!$B$3"}, {"Good", "=Sheet1!$B$3:"}, {"Good", "=Nosheet!A1"}};
  for (auto& b : bad) EXPECT_EQ(ErrorOf([&] { names.Call("Add", b.name, b.refersTo); }), 1004) << b.name << " " << b.refersTo;
  EXPECT_EQ(names.Get("Count").ToLong(), 3);
  // A RefersTo without a sheet is the active sheet's; a Range object works too.
  names.Call("Add", "Here", "=$A$1");
  EXPECT_EQ(names.Get("Item", "Here").ToObject().Get("RefersTo").ToString(), "=Sheet1!$A$1");
  names.Call("Add", "FromRange", w.Range("C2:D3", 2));
  EXPECT_EQ(names.Get("Item", "FromRange").ToObject().Get("RefersTo").ToString(), "='My Sheet'!$C$2:$D$3");
  // Add of an existing name replaces its reference.
  names.Call("Add", "here", "=Sheet1!$B$2");
  EXPECT_EQ(names.Get("Item", "Here").ToObject().Get("RefersTo").ToString(), "=Sheet1!$B$2");
  // A name in a formula; the worksheet's Range of a name's RefersTo.
  w.Range("B3").Let("Value", 2);
  w.Range("B4").Let("Value", 3);
  w.Range("E1").Let("Formula", "=SUM(Checkoff)");
  EXPECT_EQ(w.Range("E1").Get("Value").ToLong(), 5);
  Object legend = sheet2.Get("Range", names.Get("Item", "'My Sheet'!KZMTickLgnd_").ToObject().Get("RefersTo")).ToObject();
  EXPECT_EQ(legend.Get("Address").ToString(), "$C$3:$C$5");
  // For Each while deleting.
  for (auto& v : com::ForEach(names)) v.ToObject().Call("Delete");
  EXPECT_EQ(names.Get("Count").ToLong(), 0);
  EXPECT_EQ(w.Range("E1").Get("Text").ToString(), "#NAME?");
}

TEST(Protection, PasswordsFlagsAndLockedCells) {
  Workbook w;
  Object sheet = w.Sheet(1);
  w.Range("B2").Let("Locked", false);
  struct Step {
    const char* what;
    std::function<void()> call;
    long error;
  } steps[] = {
      {"protect with a password alone", [&] { sheet.Call("Protect", "secret"); }, 0},
      {"write a locked cell", [&] { w.Range("A1").Let("Value", 1); }, 1004},
      {"write an unlocked cell", [&] { w.Range("B2").Let("Value", 1); }, 0},
      {"clear a block with a locked cell", [&] { w.Range("A2:B2").Call("ClearContents"); }, 1004},
      {"format", [&] { w.Range("B2").Get("Font").ToObject().Let("Bold", true); }, 1004},
      {"unlock", [&] { w.Range("A1").Let("Locked", false); }, 1004},
      {"delete a row", [&] { w.Range("5:5").Call("Delete"); }, 1004},
      {"protect again with another password", [&] { sheet.Call("Protect", "other"); }, 1004},
      {"unprotect with a wrong password", [&] { sheet.Call("Unprotect", "Secret"); }, 1004},
      {"unprotect without one", [&] { sheet.Call("Unprotect"); }, 1004},
      {"unprotect", [&] { sheet.Call("Unprotect", "secret"); }, 0},
      {"write after unprotecting", [&] { w.Range("A1").Let("Value", 2); }, 0},
      {"protect without a password", [&] { sheet.Call("Protect", Named("DrawingObjects", false)); }, 0},
      {"unprotect ignores the password given", [&] { sheet.Call("Unprotect", "anything"); }, 0},
      {"unprotect an unprotected sheet", [&] { sheet.Call("Unprotect", "anything"); }, 0},
      {"automation passes user-interface-only protection",
       [&] {
         sheet.Call("Protect", "", Named("UserInterfaceOnly", true));
         w.Range("A1").Let("Value", 3);
       },
       0},
  };
  for (auto& s : steps) EXPECT_EQ(ErrorOf(s.call), s.error) << s.what;
  EXPECT_EQ(w.Range("A1").Get("Value").ToLong(), 3);
  sheet.Call("Unprotect");
  // Flags: the password alone gives the defaults and replaces the earlier ones.
  struct Flags {
    std::vector<com::Arg> args;
    bool contents, drawing;
  } flags[] = {
      {{"pw", Named("DrawingObjects", false), Named("Contents", true)}, true, false},
      {{"pw"}, true, true},
      {{"pw", Named("Contents", false)}, false, true},
  };
  for (auto& f : flags) {
    com::Invoke(sheet, "Protect", com::DISPATCH_METHOD, f.args);
    EXPECT_EQ(sheet.Get("ProtectContents").ToBool(), f.contents);
    EXPECT_EQ(sheet.Get("ProtectDrawingObjects").ToBool(), f.drawing);
  }
  sheet.Call("Unprotect", "pw");
  EXPECT_FALSE(sheet.Get("ProtectContents").ToBool());
  // The password is never kept in the clear.
  sheet.Call("Protect", "secret");
  EXPECT_EQ(w.book().sheets[0]->protection.digest.find("secret"), std::string::npos);
  EXPECT_FALSE(w.book().sheets[0]->protection.digest.empty());
}

TEST(Shapes, PicturesInPointsAndProtection) {
  testing_support::TempPrefix prefix;
  prefix.writeHostFile(prefix.host("C:\\pics\\tick.bmp"), Bitmap(16, 8));
  Workbook w;
  Object sheet = w.Sheet(1);
  Object shapes = sheet.Get("Shapes").ToObject();
  Object cell = w.Range("C4");
  Object pic = shapes.Call("AddPicture", "C:\\pics\\tick.bmp", 0, -1, cell.Get("Left"), cell.Get("Top"), 12, 6).ToObject();
  pic.Let("Name", "KZMTickmark_1234-56-78-9ABCDEF0");
  pic.Let("Locked", false);
  EXPECT_DOUBLE_EQ(pic.Get("Left").ToDouble(), 96);
  EXPECT_DOUBLE_EQ(pic.Get("Top").ToDouble(), 38.25);
  EXPECT_DOUBLE_EQ(pic.Get("Width").ToDouble(), 12);
  // Natural size: HIMETRIC of the file to points.
  Object natural = shapes.Call("AddPicture", "C:\\pics\\tick.bmp", 0, -1, 0, 0).ToObject();
  win::StdPicture p;
  ASSERT_EQ(win::OleLoadPictureFile("C:\\pics\\tick.bmp", &p), 0);
  EXPECT_NEAR(natural.Get("Width").ToDouble(), p.Width() * 72.0 / 2540, 1e-4);
  EXPECT_NEAR(natural.Get("Height").ToDouble(), 6, 0.01);
  EXPECT_EQ(shapes.Get("Count").ToLong(), 2);
  EXPECT_EQ(shapes.Get("Item", "kzmtickmark_1234-56-78-9abcdef0").ToObject().Get("Width").ToDouble(), 12);
  EXPECT_EQ(ErrorOf([&] { shapes.Call("AddPicture", "C:\\pics\\missing.bmp", 0, -1, 0, 0); }), 1004);
  // Drawing objects protected: no new picture, a locked one stays, an unlocked one can go.
  sheet.Call("Protect", "pw");
  EXPECT_EQ(ErrorOf([&] { shapes.Call("AddPicture", "C:\\pics\\tick.bmp", 0, -1, 0, 0); }), 1004);
  EXPECT_EQ(ErrorOf([&] { natural.Call("Delete"); }), 1004);
  // For Each while deleting.
  for (auto& v : com::ForEach(shapes)) {
    Object s = v.ToObject();
    if (s.Get("Name").ToString().rfind("KZMTickmark_", 0) == 0) s.Call("Delete");
  }
  EXPECT_EQ(shapes.Get("Count").ToLong(), 1);
  EXPECT_NE(ErrorOf([&] { pic.Get("Name"); }), 0);
}

}  // namespace
