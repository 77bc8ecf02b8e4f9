// User actions through the hosts' automation interface (Application.KitraUserActions): windows,
// saves, closes with the prompt, prints, clicks, command-bar controls with their OnAction macros,
// the user's changes to bars, cell edit mode, and command-bar settings in the next session.
#include <gtest/gtest.h>

#include "event_sink.h"
#include "host_machine.h"
#include "office/macros.h"
#include "testing/error_of.h"
#include "testing/pdf.h"
#include "ui/automation.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/shell.h"

namespace {

using office::Host;
using namespace office_test;

using UserActions = HostMachine;

TEST_F(UserActions, WindowsSavesClosesPrintsAndClicksRaiseTheHostsEvents) {
  win::CreateDirectory("C:\\Work");
  com::Object app = com::CreateObject("Word.Application");
  com::Object user = app.Get("KitraUserActions").ToObject();
  com::Object docs = app.Get("Documents").ToObject();
  docs.Call("Add");
  docs.Call("Add");
  auto sink = Follow(app, Host::Word);
  sink->actions["WindowBeforeRightClick"] = [](com::Args& a) { a[1] = true; };
  struct Step {
    const char* what;
    std::function<com::Variant()> act;
    std::vector<std::string> events;
    com::Variant result;
  };
  Step steps[] = {
      {"activate a window", [&] { return user.Call("ActivateWindow", "Document1"); },
       {"WindowDeactivate(Document2,[Document2 - Microsoft Word])", "WindowActivate(Document1,[Document1 - Microsoft Word])"},
       com::Variant()},
      {"save with the Save As dialog", [&] { return user.Call("SaveAs", "Document1", "C:\\Work\\Memo.doc"); },
       {"DocumentBeforeSave(Document1,True,False)"}, com::Variant(true)},
      {"print: OK in the Print dialog",
       [&] {
         ui::automation::ScriptDialogs(true);
         ui::automation::ScriptDialog("frmPrint", ui::automation::DialogScript().Press("cmdOK"));
         com::Variant printed = user.Call("Print", "Memo.doc");
         ui::automation::ScriptDialogs(false);
         return printed;
       },
       {"DocumentBeforePrint(Memo.doc,False)"}, com::Variant(true)},
      {"select", [&] { return user.Call("Select", "Memo.doc"); }, {"WindowSelectionChange(<Selection>)"}, com::Variant()},
      {"a right-click or a selection in a window not activated: refused, nothing raised or activated",
       [&] {
         for (const char* action : {"RightClick", "Select"})
           EXPECT_EQ(5, testing_support::ErrorOf([&] { user.Call(action, "Document2"); })) << action;
         EXPECT_EQ("Memo.doc", app.Get("ActiveDocument").ToObject().Get("Name").ToString());
         return com::Variant();
       },
       {}, com::Variant()},
      {"right-click, cancelled by a handler", [&] { return user.Call("RightClick", "Memo.doc"); },
       {"WindowBeforeRightClick(<Selection>,False)"}, com::Variant(true)},
      {"close a changed window never saved, Yes at the prompt: Save As, cancelled there keeps it open",
       [&] {
         docs.Call("Item", "Document2").ToObject().Let("Saved", false);
         win::ScriptMsgBoxAnswer(win::vbYes, "Document2");
         ui::automation::ScriptDialogs(true);
         ui::automation::ScriptDialog("frmFileDialog", ui::automation::DialogScript().Press("cmdCancel"));
         com::Variant closed = user.Call("Close", "Document2");
         EXPECT_EQ(0u, ui::automation::PendingDialogScripts()) << "the Save As dialog was shown";
         ui::automation::ScriptDialogs(false);
         return closed;
       },
       {"DocumentBeforeClose(Document2,False)", "DocumentBeforeSave(Document2,True,False)"}, com::Variant(false)},
      {"close it again, not saved at the prompt",
       [&] {
         win::ScriptMsgBoxAnswer(win::vbNo, "Document2");
         return user.Call("Close", "Document2");
       },
       {"DocumentBeforeClose(Document2,False)"}, com::Variant(true)},
  };
  for (Step& s : steps) {
    SCOPED_TRACE(s.what);
    sink->log.clear();
    com::Variant r = s.act();
    EXPECT_EQ(s.events, sink->log);
    if (!s.result.IsEmpty()) {
      EXPECT_EQ(s.result.ToString(), r.ToString());
    }
  }
  EXPECT_EQ(1, docs.Get("Count").ToLong());
  EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes("C:\\Work\\Memo.doc"));
  std::string documents;
  win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
  EXPECT_EQ(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(documents + "\\Document2.doc"));
  ASSERT_EQ(2u, win::ReadMsgBoxTranscript().size());
  EXPECT_EQ(win::vbYes, win::ReadMsgBoxTranscript()[0].answer);
  EXPECT_EQ(win::vbNo, win::ReadMsgBoxTranscript()[1].answer);
  EXPECT_EQ(std::vector<std::string>{PdfFolder() + "/Memo.pdf"}, testing_support::PdfFiles(PdfFolder()));
}

TEST_F(UserActions, AControlsOnActionMacroRunsOnAClickAndAPopupsWhenOpened) {
  m.prefix().writeHostFile(m.prefix().host("C:\\Macros\\Menus.dot"),
                           "<kz:macros xmlns:kz=\"urn:kitra:office\"><kz:macro name=\"KZM_MainMenuOnClick\"/>"
                           "<kz:macro name=\"KZMTOVSaveDoc\"/></kz:macros>");
  com::Object app = com::CreateObject("Word.Application");
  com::Object user = app.Get("KitraUserActions").ToObject();
  app.Get("AddIns").ToObject().Call("Add", "C:\\Macros\\Menus.dot");
  com::Object normal = app.Get("NormalTemplate").ToObject();
  EXPECT_TRUE(normal.Get("Saved").ToBool());
  com::Object bar = app.Get("CommandBars").ToObject().Call("Add", "Kitra Toolbar", 1, false, true).ToObject();
  EXPECT_FALSE(normal.Get("Saved").ToBool());  // every change marks Normal unsaved
  com::Object button = bar.Get("Controls").ToObject().Call("Add", 1).ToObject();
  button.Let("Caption", "&Save Doc");
  button.Let("OnAction", "KZMTOVSaveDoc");
  com::Object popup = bar.Get("Controls").ToObject().Call("Add", 10).ToObject();
  popup.Let("Caption", "KZM");
  popup.Let("OnAction", "KZM_MainMenuOnClick");
  bar.Let("Visible", true);
  EXPECT_TRUE(user.Call("ClickControl", "Kitra Toolbar", "Save Doc").ToBool());
  EXPECT_TRUE(user.Call("OpenPopup", "Kitra Toolbar", "KZM").ToBool());
  std::vector<std::string> macros;
  for (const office::MacroCall& c : office::ReadMacroCalls(Host::Word)) macros.push_back(c.file + "!" + c.macro);
  EXPECT_EQ((std::vector<std::string>{"Menus.dot!KZMTOVSaveDoc", "Menus.dot!KZM_MainMenuOnClick"}), macros);

  // the user deletes the bar: it is gone, and the add-in's references to it raise
  EXPECT_TRUE(user.Call("DeleteBar", "Kitra Toolbar").ToBool());
  EXPECT_EQ(5, testing_support::ErrorOf([&] { app.Get("CommandBars").ToObject().Call("Item", "Kitra Toolbar"); }));
  EXPECT_EQ(-2147467259, testing_support::ErrorOf([&] { bar.Get("Name"); }));
}

TEST_F(UserActions, CellEditModeDisablesSortAndZoomAndADisabledBuiltInStaysDisabledNextSession) {
  {
    com::Object app = com::CreateObject("Excel.Application");
    com::Object user = app.Get("KitraUserActions").ToObject();
    com::Object bars = app.Get("CommandBars").ToObject();
    app.Get("Workbooks").ToObject().Call("Add");
    user.Call("EnterCellEditMode");
    for (int id : {210, 1733})
      EXPECT_FALSE(bars.Call("FindControl", com::Variant::Missing(), id).ToObject().Get("Enabled").ToBool()) << id;
    user.Call("LeaveCellEditMode");
    for (int id : {210, 1733})
      EXPECT_TRUE(bars.Call("FindControl", com::Variant::Missing(), id).ToObject().Get("Enabled").ToBool()) << id;

    auto sink = Follow(app, Host::Excel);
    sink->actions["SheetBeforeDoubleClick"] = [](com::Args& a) { a[2] = true; };
    EXPECT_TRUE(user.Call("DoubleClick", "Book1", "$B$3").ToBool());
    EXPECT_EQ((std::vector<std::string>{"SheetSelectionChange(Sheet1,$B$3)", "SheetBeforeDoubleClick(Sheet1,$B$3,False)"}), sink->log);

    bars.Call("Item", "cell").ToObject().Get("Controls").ToObject().Call("Item", "Cut").ToObject().Let("Enabled", false);
    app.Call("Quit");
  }
  ASSERT_TRUE(WaitForHostCount(Host::Excel, 0));
  com::Object app = com::CreateObject("Excel.Application");
  com::Object cut = app.Get("CommandBars").ToObject().Call("Item", "cell").ToObject().Get("Controls").ToObject().Call("Item", "Cut").ToObject();
  EXPECT_FALSE(cut.Get("Enabled").ToBool());
}


// File > Save As with its dialog answered raises the before-save events once, with SaveAsUI True;
// a handler that cancels leaves no file.
TEST_F(UserActions, SaveAsRaisesTheBeforeSaveEventsOnce) {
  win::CreateDirectory("C:\\Work");
  const struct {
    Host host;
    const char* collection;
    const char* event;
    const char* file;
  } cases[] = {{Host::Word, "Documents", "DocumentBeforeSave", "C:\\Work\\Once.doc"},
               {Host::Excel, "Workbooks", "WorkbookBeforeSave", "C:\\Work\\Once.xls"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    com::Object app = com::CreateObject(office::Describe(c.host).progId);
    com::Object user = app.Get("KitraUserActions").ToObject();
    std::string name = app.Get(c.collection).ToObject().Call("Add").ToObject().Get("Name").ToString();
    auto sink = Follow(app, c.host);
    bool cancel = true;
    sink->actions[c.event] = [&cancel](com::Args& a) { a[2] = cancel; };
    EXPECT_FALSE(user.Call("SaveAs", name, c.file).ToBool());
    EXPECT_EQ(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(c.file));
    cancel = false;
    EXPECT_TRUE(user.Call("SaveAs", name, c.file).ToBool());
    EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(c.file));
    const std::string once = std::string(c.event) + "(" + name + ",True,False)";
    EXPECT_EQ((std::vector<std::string>{once, once}), sink->log);
    app.Call("Quit");
  }
}

// The hosts' own File commands clicked on their menu bars run their built-in actions.
TEST_F(UserActions, BuiltInFileCommandsRunWhenClicked) {
  const struct {
    Host host;
    const char* collection;
    const char* menuBar;
  } cases[] = {{Host::Word, "Documents", "Menu Bar"}, {Host::Excel, "Workbooks", "Worksheet Menu Bar"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menuBar);
    com::Object app = com::CreateObject(office::Describe(c.host).progId);
    com::Object user = app.Get("KitraUserActions").ToObject();
    com::Object docs = app.Get(c.collection).ToObject();
    com::Object first = docs.Call("Add").ToObject();
    const std::string name = first.Get("Name").ToString();
    auto sink = Follow(app, c.host);
    // File > Save of a document never saved asks where in the Save As dialog; Cancel saves nothing
    const std::string file = std::string("C:\\Work\\Saved") + (c.host == Host::Word ? ".doc" : ".xls");
    win::CreateDirectory("C:\\Work");
    ui::automation::ScriptDialogs(true);
    ui::automation::ScriptDialog("frmFileDialog", ui::automation::DialogScript().Press("cmdCancel"));
    ui::automation::ScriptDialog("frmFileDialog",
                                 ui::automation::DialogScript().SetText("txtFileName", file).Press("cmdOK"));
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Save").ToBool());
    EXPECT_EQ("", first.Get("Path").ToString());
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Save").ToBool());
    ui::automation::ScriptDialogs(false);
    EXPECT_EQ(1, docs.Get("Count").ToLong());
    EXPECT_EQ(file, first.Get("FullName").ToString());
    EXPECT_TRUE(first.Get("Saved").ToBool());
    ui::automation::ScriptDialogs(true);
    ui::automation::ScriptDialog("frmPrint", ui::automation::DialogScript().Press("cmdOK"));
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Print...").ToBool());
    ui::automation::ScriptDialogs(false);
    EXPECT_EQ(0u, ui::automation::PendingDialogScripts());
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "New...").ToBool());
    EXPECT_EQ(2, docs.Get("Count").ToLong());
    // File > Close of a changed document never saved, Yes at the prompt: the Save As dialog asks
    // where (Cancel there keeps it open); a name typed without its extension gets the file type's
    const std::string closed = "C:\\Work\\Closed";
    const std::string closedFile = closed + (c.host == Host::Word ? ".doc" : ".xls");
    docs.Call("Item", 2).ToObject().Let("Saved", false);
    win::ScriptMsgBoxAnswer(win::vbYes, "save the changes");
    win::ScriptMsgBoxAnswer(win::vbYes, "save the changes");
    ui::automation::ScriptDialogs(true);
    ui::automation::ScriptDialog("frmFileDialog", ui::automation::DialogScript().Press("cmdCancel"));
    ui::automation::ScriptDialog("frmFileDialog",
                                 ui::automation::DialogScript().SetText("txtFileName", closed).Press("cmdOK"));
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Close").ToBool());
    EXPECT_EQ(2, docs.Get("Count").ToLong()) << "Cancel in the Save As dialog keeps the document open";
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Close").ToBool());
    ui::automation::ScriptDialogs(false);
    EXPECT_EQ(1, docs.Get("Count").ToLong());
    EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(closedFile));
    // File > Open: the chosen file in the Open dialog; Cancel opens nothing
    const std::string saved = docs.Call("Item", 1).ToObject().Get("FullName").ToString();
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Close").ToBool());
    ui::automation::ScriptDialogs(true);
    ui::automation::ScriptDialog("frmFileDialog", ui::automation::DialogScript().Press("cmdCancel"));
    ui::automation::ScriptDialog("frmFileDialog",
                                 ui::automation::DialogScript().SetText("txtFileName", saved).Press("cmdOK"));
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Open...").ToBool());
    EXPECT_EQ(0, docs.Get("Count").ToLong());
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Open...").ToBool());
    ui::automation::ScriptDialogs(false);
    ASSERT_EQ(1, docs.Get("Count").ToLong());
    EXPECT_EQ(saved, docs.Call("Item", 1).ToObject().Get("FullName").ToString());
    // File > Exit closes each document as the user's close does: the unchanged one without a
    // prompt; Yes on a changed one never saved shows the Save As dialog, and Cancel there ends the
    // Exit with that document open and the host running; No closes it unsaved, and the host ends
    const std::string ext = c.host == Host::Word ? ".doc" : ".xls";
    const std::string named = docs.Call("Add").ToObject().Get("Name").ToString();
    const std::string unnamed = docs.Call("Add").ToObject().Get("Name").ToString();
    for (const std::string& d : {named, unnamed}) docs.Call("Item", d).ToObject().Let("Saved", false);
    win::ScriptMsgBoxAnswer(win::vbYes, named);
    win::ScriptMsgBoxAnswer(win::vbYes, unnamed);
    ui::automation::ScriptDialogs(true);
    ui::automation::ScriptDialog("frmFileDialog",
                                 ui::automation::DialogScript().SetText("txtFileName", "C:\\Work\\Exited").Press("cmdOK"));
    ui::automation::ScriptDialog("frmFileDialog", ui::automation::DialogScript().Press("cmdCancel"));
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Exit").ToBool());
    EXPECT_EQ(0u, ui::automation::PendingDialogScripts()) << "a Save As dialog for each";
    ui::automation::ScriptDialogs(false);
    EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes("C:\\Work\\Exited" + ext));
    ASSERT_EQ(1, docs.Get("Count").ToLong());
    EXPECT_EQ(unnamed, docs.Call("Item", 1).ToObject().Get("Name").ToString());
    win::ScriptMsgBoxAnswer(win::vbNo, unnamed);
    const std::size_t prompts = win::ReadMsgBoxTranscript().size();
    EXPECT_TRUE(user.Call("ClickControl", c.menuBar, "File", "Exit").ToBool());
    EXPECT_EQ(prompts + 1, win::ReadMsgBoxTranscript().size()) << "the host that stayed asks about the document";
    EXPECT_TRUE(WaitForHostCount(c.host, 0));
    std::string documents;
    win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
    for (const std::string& d : {named, unnamed})
      for (const std::string& folder : {documents, std::string("C:\\Work")})
        EXPECT_EQ(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(folder + "\\" + d + ext)) << folder;
    const char* save = c.host == Host::Word ? "DocumentBeforeSave" : "WorkbookBeforeSave";
    const char* print = c.host == Host::Word ? "DocumentBeforePrint" : "WorkbookBeforePrint";
    const std::string asked = std::string(save) + "(" + name + ",True,False)";
    EXPECT_EQ(2, std::count(sink->log.begin(), sink->log.end(), asked)) << "the cancelled save and the one made";
    EXPECT_EQ(6, std::count_if(sink->log.begin(), sink->log.end(), [&](const std::string& l) { return l.rfind(save, 0) == 0; }))
        << "and the two saves of the close, and the two of the Exit";
    EXPECT_EQ(1, std::count(sink->log.begin(), sink->log.end(), std::string(save) + "(" + unnamed + ",True,False)"));
    EXPECT_EQ(1, std::count_if(sink->log.begin(), sink->log.end(), [&](const std::string& l) { return l.rfind(print, 0) == 0; }));
  }
}

}  // namespace
