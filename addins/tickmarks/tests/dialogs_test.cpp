// The options and define dialogs opened from the bar in real host processes, answered by dialog
// scripts: what they write into the configuration file and how the bar is rebuilt.
#include <gtest/gtest.h>

#include "tickmark_machine.h"
#include "ui/automation.h"

namespace {

using office::Host;
using namespace tickmarks_test;
using ui::automation::DialogScript;

// Dialog scripting is on for exactly the fixture's lifetime, so no other test finds dialogs
// answered by script.
class Dialogs : public TickmarkMachine {
 protected:
  Dialogs() { ui::automation::ScriptDialogs(true); }
  ~Dialogs() override { ui::automation::ScriptDialogs(false); }
  // The control is clicked by its caption on the Kitra Tickmarks bar. The function returns false
  // if no control was clicked.
  static bool Click(const com::Object& app, const std::string& caption) {
    return app.Get("KitraUserActions").ToObject().Call("ClickControl", "Kitra Tickmarks", caption).ToBool();
  }
  static com::Object Control(const com::Object& app, long index) {
    return Bar(app).Get("Controls").ToObject().Call("Item", index).ToObject();
  }
  // The toolbar object is reached through the connection object's CTickmarkToolbar property.
  static com::Object Toolbar(const com::Object& app, const char* progId) {
    return AddInObject(app, progId).Get(Connection::CTickmarkToolbar.name).ToObject();
  }
};

TEST_F(Dialogs, OptionsAreWrittenUnderTheCompanysNamesAndRebuildTheBar) {
  com::Object excel = App(Host::Excel);
  Toolbar(excel, kExcelProgId).Let("Visible", true);
  // Control 7 is a tickmark with an empty caption. It is hidden while ShowUndefined is off.
  EXPECT_FALSE(Control(excel, 7).Get("Visible").ToBool());  // undefined, hidden

  // Cancel writes nothing
  const std::string before = Read(ConfigPath());
  // A script must be registered before the click that opens its dialog.
  ui::automation::ScriptDialog("frmOptions", DialogScript().Set("optAlignRight", "Value", true).Press("cmdCancel"));
  ASSERT_TRUE(Click(excel, "Options"));
  EXPECT_EQ(before, Read(ConfigPath()));

  ui::automation::ScriptDialog("frmOptions", DialogScript()
                                                 .Set("optAlignRight", "Value", true)
                                                 .Set("chkShowUndefined", "Value", 1)
                                                 .Press("cmdOK"));
  ASSERT_TRUE(Click(excel, "Options"));
  std::string after = Read(ConfigPath());
  EXPECT_NE(std::string::npos, after.find("AlignOnEmptyCell=\"Right\"")) << after;
  EXPECT_NE(std::string::npos, after.find("ShowUndefined=\"True\""));
  // ShowUndefined now shows control 7, and the bar is rebuilt with 32 controls.
  EXPECT_TRUE(Control(excel, 7).Get("Visible").ToBool());
  EXPECT_EQ(32, Bar(excel).Get("Controls").ToObject().Get("Count").ToLong());

  // the sister brand keeps its own options beside them
  AddInObject(excel, kExcelProgId).Call("SetCompanyID", "ZMR");
  ui::automation::ScriptDialog("frmOptions", DialogScript().Set("optAlignLeft", "Value", true).Press("cmdOK"));
  ASSERT_TRUE(Click(excel, "Options"));
  after = Read(ConfigPath());
  EXPECT_NE(std::string::npos, after.find("ZMRAlignOnEmptyCell=\"Left\""));
  EXPECT_NE(std::string::npos, after.find("ZMRShowUndefined=\"False\""));
  // The leading space makes this match the unprefixed attribute, not ZMRAlignOnEmptyCell, so the
  // default company's Right is kept.
  EXPECT_NE(std::string::npos, after.find(" AlignOnEmptyCell=\"Right\""));
  // ZMR's ShowUndefined is False, so control 7 is hidden again. The bar follows the current
  // company's options.
  EXPECT_FALSE(Control(excel, 7).Get("Visible").ToBool());

  std::vector<std::string> outcomes;
  for (const auto& r : ui::automation::ReadDialogTranscript()) outcomes.push_back(r.name + " " + r.outcome);
  // The cancelled dialog counts too, so three dialogs were answered.
  EXPECT_EQ((std::vector<std::string>{"frmOptions answered", "frmOptions answered", "frmOptions answered"}), outcomes);
}

TEST_F(Dialogs, DefineWritesTheChangedCaptionsWhateverTheirFileNamesHold) {
  // a tickmark whose picture file name has an apostrophe
  std::string config = Read(ConfigPath());
  // The file may not exist yet. Starting and quitting Word writes it.
  if (config.empty()) {
    com::Object first = App(Host::Word);
    Quit(first, Host::Word);
    config = Read(ConfigPath());
  }
  ASSERT_FALSE(config.empty());
  Write(ImagesFolder() + "O'Brien.gif", Read(ImagesFolder() + "Tickmark8.gif"));
  // 13 is the length of "Tickmark8.gif". Only the first occurrence, tickmark 8's Tick, is
  // replaced.
  config.replace(config.find("Tickmark8.gif"), 13, "O'Brien.gif");
  Write(ConfigPath(), config);

  com::Object word = App(Host::Word);
  com::Object excel = App(Host::Excel);
  Toolbar(word, kWordProgId).Let("Visible", true);
  ui::automation::ScriptDialog("frmDefineTickmarks", DialogScript()
                                                         .SetText("txtTickmark(7)", "Seen by the partner")
                                                         .SetText("txtTickmark(8)", "Vouched")
                                                         .Press("cmdOK"));
  ASSERT_TRUE(Click(word, "Define Tickmarks"));
  std::string after = Read(ConfigPath());
  EXPECT_NE(std::string::npos, after.find("Seen by the partner"));
  EXPECT_NE(std::string::npos, after.find("Vouched"));
  // A caption the dialog did not change is still in the file.
  EXPECT_NE(std::string::npos, after.find("Agreed to Trial Balance"));
  EXPECT_EQ("Seen by the partner", Control(word, 7).Get("Caption").ToString());
  // Giving tickmark 7 a caption makes its control visible.
  EXPECT_TRUE(Control(word, 7).Get("Visible").ToBool());
  EXPECT_EQ("Vouched", Control(word, 8).Get("Caption").ToString());

  // the other host's define dialog keeps these captions: it writes only what its user changed
  Toolbar(excel, kExcelProgId).Let("Visible", true);
  ui::automation::ScriptDialog("frmDefineTickmarks",
                               DialogScript().SetText("txtTickmark(1)", "Agreed to TB").Press("cmdOK"));
  ASSERT_TRUE(Click(excel, "Define Tickmarks"));
  after = Read(ConfigPath());
  EXPECT_NE(std::string::npos, after.find("Agreed to TB"));
  EXPECT_NE(std::string::npos, after.find("Seen by the partner"));
  EXPECT_NE(std::string::npos, after.find("Vouched"));

  // Cancel writes nothing
  ui::automation::ScriptDialog("frmDefineTickmarks", DialogScript().Press("cmdCancel"));
  ASSERT_TRUE(Click(word, "Define Tickmarks"));
  // Cancel must leave the file byte for byte unchanged.
  EXPECT_EQ(after, Read(ConfigPath()));
}

}  // namespace

namespace {

// A dialog that cannot be made (a missing picture) reports it and is left unloaded: once the picture
// is back, the next click shows the dialog.
TEST_F(Dialogs, ADialogThatFailedToLoadOpensOnTheNextClick) {
  const struct {
    const char* caption;
    const char* form;
    const char* report;
  } cases[] = {
      {"Define Tickmarks", "frmDefineTickmarks", "There was an error creating the Define Tickmarks dialog."},
      {"Insert Legend", "frmInsertLegend", "There was an error creating the Insert Legend dialog."},
  };
  com::Object excel = App(Host::Excel);
  excel.Get("Workbooks").ToObject().Call("Add");
  Toolbar(excel, kExcelProgId).Let("Visible", true);
  const std::string picture = ImagesFolder() + "Tickmark8.gif", saved = Read(picture);
  ASSERT_FALSE(saved.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    // With the picture deleted, the dialog cannot be created.
    ASSERT_TRUE(win::DeleteFile(picture));
    std::size_t boxes = m.Transcript().size();
    ASSERT_TRUE(Click(excel, c.caption));
    auto transcript = m.Transcript();
    // Exactly one new message box appears, and it holds this dialog's report.
    ASSERT_EQ(boxes + 1, transcript.size());
    EXPECT_NE(std::string::npos, transcript.back().text.find(c.report)) << transcript.back().text;
    // The picture is put back before the second click.
    Write(picture, saved);
    std::size_t answered = ui::automation::ReadDialogTranscript().size();
    ui::automation::ScriptDialog(c.form, DialogScript().Press("cmdCancel"));
    // This second click must open the dialog, which the script then cancels.
    ASSERT_TRUE(Click(excel, c.caption));
    auto dialogs = ui::automation::ReadDialogTranscript();
    ASSERT_EQ(answered + 1, dialogs.size());
    EXPECT_EQ(std::string(c.form) + " answered", dialogs.back().name + " " + dialogs.back().outcome);
    // The second click adds no message box.
    EXPECT_EQ(boxes + 1, m.Transcript().size()) << m.Transcript().back().text;  // no "Object already loaded"
  }
}

}  // namespace
