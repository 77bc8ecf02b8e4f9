// Tickmarks, their removal and the legend on an Excel worksheet (the Excel model in process).
#include <gtest/gtest.h>

#include <cmath>

#include "excel_world.h"
#include "frmInsertLegend.h"
#include "testing/error_of.h"
#include "ui/automation.h"

namespace {

using namespace tickmarks_test;
using namespace TickmarkMessages;

constexpr double kPicturePoints = 423 * 72.0 / 2540;  // 16 pixels

class ExcelTickmarks : public ExcelWorld {
 protected:
  com::Object LastShape() {
    com::Object shapes = Sheet().Get("Shapes").ToObject();
    return shapes.Call("Item", shapes.Get("Count").ToLong()).ToObject();
  }
  void SetOption(const std::string& align) {
    g_objConfig().Call("selectSingleNode", "//Options").ToObject().Call("setAttribute", "AlignOnEmptyCell", align);
  }
  static com::Object g_objConfig() { return modSharedCode::g_objConfig; }
};

// The eight placement cases use rows 2 to 9 of column B, one row each, so no case's content or
// picture meets another's; IV1 is handled separately below.
TEST_F(ExcelTickmarks, ThePictureGoesBesideTheCellAwayFromItsContent) {
  const struct {
    const char* name;
    std::function<void(const com::Object& cell)> prepare;
    const char* option;
    bool atRight;  // the picture ends at the cell's right border
  } cases[] = {
      {"empty, no option", [](const com::Object&) {}, nullptr, false},
      {"empty, Left", [](const com::Object&) {}, "Left", false},
      {"empty, Right", [](const com::Object&) {}, "Right", true},
      {"empty, right in lower case", [](const com::Object&) {}, "right", false},
      {"a number", [](const com::Object& c) { c.Let("FormulaR1C1", "125"); }, nullptr, false},
      {"text aligned right",
       [](const com::Object& c) {
         c.Let("FormulaR1C1", "abc");
         // -4152 is the horizontal alignment that the case name calls right. Text aligned right
         // puts the picture at the left, like a number does.
         c.Let("HorizontalAlignment", -4152);
       },
       nullptr, false},
      {"text, general alignment", [](const com::Object& c) { c.Let("FormulaR1C1", "abc"); }, nullptr, true},
      {"a formula whatever its result", [](const com::Object& c) { c.Let("FormulaR1C1", "=1+1"); }, nullptr, true},
  };
  int row = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    com::Object cell = Cell("B" + std::to_string(row++));
    c.prepare(cell);
    // The attribute is removed before every case so an option set by an earlier case does not
    // carry over. With no attribute an empty cell gets the left placement, and "right" in lower
    // case also stays left, so only the exact "Right" moves it.
    g_objConfig().Call("selectSingleNode", "//Options").ToObject().Call("removeAttribute", "AlignOnEmptyCell");
    if (c.option) SetOption(c.option);
    cell.Call("Select");
    Button()->InsertTickmarkExcel("Tickmark1.gif");
    com::Object shape = LastShape();
    double left = shape.Get("Left").ToDouble();
    // A right placement makes the picture end on the border shared with the next column, so its
    // expected Left is the neighbour's Left minus the picture width. For example, a neighbour at
    // 100 points gives about 88.01.
    double expected = c.atRight ? cell.Call("Offset", 0, 1).ToObject().Get("Left").ToDouble() - kPicturePoints
                                : cell.Get("Left").ToDouble();
    EXPECT_NEAR(expected, left, 0.01);
    EXPECT_NEAR(cell.Get("Top").ToDouble(), shape.Get("Top").ToDouble(), 0.01);
    EXPECT_NEAR(kPicturePoints, shape.Get("Width").ToDouble(), 0.01);
    EXPECT_NEAR(kPicturePoints, shape.Get("Height").ToDouble(), 0.01);
    // The name must start with the prefix and be 31 characters long, which leaves 19 characters
    // after the 12-character prefix.
    EXPECT_EQ(0u, shape.Get("Name").ToString().find("KZMTickmark_"));
    EXPECT_EQ(31u, shape.Get("Name").ToString().size());
    // The picture is left unlocked, so it stays editable once the sheet is protected.
    EXPECT_FALSE(shape.Get("Locked").ToBool());
  }
  // Sorting puts equal names next to each other, so adjacent_find returning end shows that all
  // eight pictures got distinct names.
  std::vector<std::string> names = ShapeNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
  // No message box may appear in any of the eight cases.
  EXPECT_TRUE(Boxes().empty());

  // the last column has no neighbour: the picture ends at the cell's own right border
  com::Object last = Cell("IV1");
  last.Let("FormulaR1C1", "abc");
  last.Call("Select");
  Button()->InsertTickmarkExcel("Tickmark1.gif");
  // IV is the last column and has no Offset neighbour, so the right edge comes from the cell's own
  // Left plus Width.
  EXPECT_NEAR(last.Get("Left").ToDouble() + last.Get("Width").ToDouble() - kPicturePoints,
              LastShape().Get("Left").ToDouble(), 0.01);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ExcelTickmarks, AProtectedSheetIsProtectedAgainAsItWasOnEveryPath) {
  const std::string suite = modSharedCode::WorksheetPassword();
  // This pins the value of the suite's password that the second case protects with.
  EXPECT_EQ("gandroviel", suite);
  const struct {
    const char* name;
    std::function<void(const com::Object& sheet)> protect;
    const char* file;
    bool placed;
    const char* box;
    std::string password;  // the one that unprotects it afterwards
    bool drawing;
  } cases[] = {
      {"no password, contents only", [](const com::Object& s) { s.Call("Protect", com::Named("DrawingObjects", false)); },
       "Tickmark1.gif", true, nullptr, "", false},
      {"the suite's password", [&](const com::Object& s) { s.Call("Protect", suite); }, "Tickmark1.gif", true, nullptr,
       suite, true},
      {"another password", [](const com::Object& s) { s.Call("Protect", "secret"); }, "Tickmark1.gif", false, M3,
       "secret", true},
      {"no password and a missing picture", [](const com::Object& s) { s.Call("Protect"); }, "Missing.gif", false,
       "There was an error inserting a Kitra tickmark.", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::ClearMsgBoxTranscript();
    com::Object sheet = Sheet();
    c.protect(sheet);
    std::size_t before = ShapeNames().size();
    Button()->InsertTickmarkExcel(c.file);
    // Exactly one shape is added when the case expects placement, and none otherwise.
    EXPECT_EQ(before + (c.placed ? 1 : 0), ShapeNames().size());
    std::vector<std::string> boxes = Boxes();
    if (c.box) {
      ASSERT_EQ(1u, boxes.size());
      // find returning 0 only requires the box text to start with the expected message.
      EXPECT_EQ(0u, boxes[0].find(c.box));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_TRUE(sheet.Get("ProtectContents").ToBool());
    // The first case protects contents only. Insertion must re-protect without turning
    // drawing-object protection on.
    EXPECT_EQ(c.drawing, sheet.Get("ProtectDrawingObjects").ToBool());
    if (!c.password.empty()) {
      // For password cases, an empty-password Unprotect must fail with error 1004. This shows the
      // password was put back and not dropped.
      EXPECT_EQ(1004, testing_support::ErrorOf([&] { sheet.Call("Unprotect", ""); }));
    }
    // Unprotecting with the case's own password leaves the next case an unprotected sheet. The
    // following check confirms that password was the right one.
    sheet.Call("Unprotect", c.password);
    EXPECT_FALSE(sheet.Get("ProtectContents").ToBool());
  }
}

TEST_F(ExcelTickmarks, NoWorksheetOrCellEditingIsRefused) {
  // This button is built with an empty sheet object, which leads to the first refusal, M1, and no
  // picture.
  auto button = std::make_shared<CTickmark>();
  button->InitExcel(App(), com::Object(workbook), com::Object(), bar, toolbar);
  button->InsertTickmarkExcel("Tickmark1.gif");
  // While the command bars are in cell edit mode the regular button is refused with M2. Leaving
  // the mode afterwards keeps later steps unaffected.
  bars->EnterCellEditMode();
  Button()->InsertTickmarkExcel("Tickmark1.gif");
  bars->LeaveCellEditMode();
  // Both refusals appear in order, and the sheet stays without any shape.
  EXPECT_EQ((std::vector<std::string>{M1, M2}), Boxes());
  EXPECT_TRUE(ShapeNames().empty());
}

TEST_F(ExcelTickmarks, RemovalDeletesOnlyThePrefixedPicturesNeighboursIncluded) {
  // Three pictures are inserted at the same selected cell.
  for (int i = 0; i < 3; ++i) Button()->InsertTickmarkExcel("Tickmark1.gif");
  com::Object shapes = Sheet().Get("Shapes").ToObject();
  const std::string path = modSharedCode::g_sImagesFolder + "Tickmark2.gif";
  // The lower-case copy of the prefix is expected to survive, so prefix matching is
  // case-sensitive.
  shapes.Call("AddPicture", path, 0, -1, 1, 1, 10, 10).ToObject().Let("Name", "kzmtickmark_1");
  shapes.Call("AddPicture", path, 0, -1, 1, 1, 10, 10);  // the host's own name
  shapes.Call("AddPicture", path, 0, -1, 1, 1, 10, 10).ToObject().Let("Name", "KZMTickLgnd_1");
  // Removal with false keeps the three foreign shapes in their order: the lower-case one, the
  // host-named one, and the legend one last.
  toolbar->RemoveTickmarks(Sheet(), false);
  std::vector<std::string> left = ShapeNames();
  ASSERT_EQ(3u, left.size());
  EXPECT_EQ("kzmtickmark_1", left[0]);
  EXPECT_EQ("KZMTickLgnd_1", left[2]);
  // With the flag set to true the legend picture goes as well, leaving two shapes.
  toolbar->RemoveKZMTickmarks(App(), true);
  EXPECT_EQ(2u, ShapeNames().size());
}

class ExcelLegend : public ExcelTickmarks {
 protected:
  // The legend dialog with rows 1 to n ticked as given, OK pressed.
  void InsertLegend(const std::vector<bool>& ticked) {
    frmInsertLegend& form = frmInsertLegend::Instance();
    // Rows are numbered from 1, and the file and caption names come from the row number. The
    // trailing numbers are passed as they stand.
    for (std::size_t i = 0; i < ticked.size(); ++i)
      form.AddRow(int(i) + 1, "Tickmark" + std::to_string(i + 1) + ".gif", "Mark " + std::to_string(i + 1),
                  ticked[i], 480, 120, 270 + 400 * int(i));
    form.SetExcelContext(App(), com::Object(workbook), Sheet());
    // The form is shown modeless so the driver can press OK while it is open.
    form.Show(ui::vbModeless);
    ui::automation::FormDriver(form).Press("cmdOK");
  }
};

TEST_F(ExcelLegend, TheLegendSkipsHiddenRowsAndItsNameCoversOnlyItsOwnCells) {
  Sheet().Let("Name", "My Sheet");
  // Rows 4 and 5 are hidden, and B4 holds text that removal must leave in place.
  book->book().active()->setRowHidden(4, true);
  book->book().active()->setRowHidden(5, true);
  Cell("B4").Let("FormulaR1C1", "kept in a hidden row");
  Cell("B3").Call("Select");
  // Rows 1 and 3 are ticked. The title goes at B3, and the entries skip the hidden rows and the
  // unticked mark, so Mark 1 lands at B6 and Mark 3 at B7.
  InsertLegend({true, false, true});
  EXPECT_EQ("Tickmark Legend", Cell("B3").Get("FormulaR1C1").ToString());
  EXPECT_TRUE(Cell("B3").Get("Font").ToObject().Get("Bold").ToBool());
  EXPECT_EQ("     - Mark 1", Cell("B6").Get("FormulaR1C1").ToString());
  EXPECT_EQ("     - Mark 3", Cell("B7").Get("FormulaR1C1").ToString());
  EXPECT_EQ(-4160, Cell("B7").Get("VerticalAlignment").ToLong());
  std::vector<std::string> shapes = ShapeNames();
  // There is one legend picture per ticked entry, two in all.
  ASSERT_EQ(2u, shapes.size());
  EXPECT_EQ(0u, shapes[0].find("KZMTickLgnd_"));
  com::Object name = Sheet().Get("Names").ToObject().Call("Item", "KZMTickLgnd_").ToObject();
  // The sheet name is quoted because it contains a space. The reference lists only the title cell
  // and B6:B7, leaving out the hidden B4:B5.
  EXPECT_EQ("='My Sheet'!$B$3,'My Sheet'!$B$6:$B$7", name.Get("RefersTo").ToString());
  EXPECT_FALSE(name.Get("Visible").ToBool());
  EXPECT_TRUE(Boxes().empty());

  // a second legend replaces the first; removal clears the legend's own cells only
  Cell("D10").Call("Select");
  // A legend at D10 with one ticked row clears the old title and entry cells and leaves a single
  // picture.
  InsertLegend({true});
  EXPECT_EQ("", Cell("B3").Get("FormulaR1C1").ToString());
  EXPECT_EQ("", Cell("B7").Get("FormulaR1C1").ToString());
  EXPECT_EQ("Tickmark Legend", Cell("D10").Get("FormulaR1C1").ToString());
  EXPECT_EQ(1u, ShapeNames().size());
  // Removal clears the legend cells and deletes the name, but B4 keeps its text.
  toolbar->RemoveKZMTickmarksLegend(App());
  EXPECT_EQ("", Cell("D10").Get("FormulaR1C1").ToString());
  EXPECT_EQ("kept in a hidden row", Cell("B4").Get("FormulaR1C1").ToString());
  EXPECT_TRUE(ShapeNames().empty());
  EXPECT_EQ(0, Sheet().Get("Names").ToObject().Get("Count").ToLong());
}

TEST_F(ExcelLegend, NoRoomOrAForeignPasswordLeavesTheSheetAsItWas) {
  const struct {
    const char* name;
    const char* address;
    std::function<void(const com::Object& sheet)> protect;
    const char* box;
  } cases[] = {
      {"row 65,531 with three ticked", "B65531", [](const com::Object&) {}, "At the current location, there is not enough room"},
      {"column 255", "IU2", [](const com::Object&) {}, "At the current location, there is not enough room"},
      {"another password", "B2", [](const com::Object& s) { s.Call("Protect", "secret"); },
       "The tickmarks legend cannot be inserted into a protected sheet."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::ClearMsgBoxTranscript();
    c.protect(Sheet());
    Cell(c.address).Call("Select");
    // Three ticked rows need the title row plus three entry rows below it.
    InsertLegend({true, true, true});
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(0u, Boxes()[0].find(c.box));
    // Nothing is partly written: the selected cell stays empty and no picture is added.
    EXPECT_EQ("", Cell(c.address).Get("FormulaR1C1").ToString());
    EXPECT_TRUE(ShapeNames().empty());
  }
  // row 65,530 still fits
  win::ClearMsgBoxTranscript();
  // This lifts the protection the last case set.
  Sheet().Call("Unprotect", "secret");
  Cell("B65530").Call("Select");
  // From B65530 the entries reach B65531 to B65533. From B65531 the third entry would need row
  // 65534, which is refused.
  InsertLegend({true, true, true});
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ("     - Mark 3", Cell("B65533").Get("FormulaR1C1").ToString());
}

TEST_F(ExcelLegend, OnASheetProtectedWithoutAPasswordItStaysWithoutOne) {
  // The sheet is protected without a password and with scenario protection off.
  Sheet().Call("Protect", com::Named("Scenarios", false));
  Cell("C3").Call("Select");
  InsertLegend({true});
  EXPECT_EQ("Tickmark Legend", Cell("C3").Get("FormulaR1C1").ToString());
  // The legend cells are unlocked so they stay editable on the protected sheet.
  EXPECT_FALSE(Cell("C3").Get("Locked").ToBool());
  EXPECT_FALSE(Cell("C4").Get("Locked").ToBool());
  EXPECT_TRUE(Sheet().Get("ProtectContents").ToBool());
  // Protection is put back with its settings as they were, so scenarios stay unprotected.
  EXPECT_FALSE(Sheet().Get("ProtectScenarios").ToBool());
  Sheet().Call("Unprotect", "");  // no password: the user is not locked out
  EXPECT_FALSE(Sheet().Get("ProtectContents").ToBool());
}

}  // namespace
