// Generic documents and workbooks in the installed hosts: names and paths, saving into drive C and
// opening in a second host process, refused files, the event orders (as tables) and the host's
// prompts in the message-box transcript.
#include <gtest/gtest.h>

#include "event_sink.h"
#include "host_machine.h"
#include "office/addins.h"
#include "testing/error_of.h"
#include "testing/pdf.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

using office::Host;
using namespace office_test;

using Documents = HostMachine;

std::vector<std::string> Prompts() {
  std::vector<std::string> out;
  for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript())
    out.push_back(r.title + ": " + r.text + " -> " + win::ResultName(r.answer));
  return out;
}

TEST_F(Documents, AreNamedUntilSavedAndASavedFileOpensInASecondHost) {
  const struct {
    Host host;
    const char* collection;
    const char* first;
    const char* target;
  } cases[] = {{Host::Word, "Documents", "Document1", "C:\\Work\\Letter.doc"},
               {Host::Excel, "Workbooks", "Book1", "C:\\Work\\Ledger.xls"}};
  win::CreateDirectory("C:\\Work");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collection);
    com::Object app = com::CreateObject(office::Describe(c.host).progId);
    com::Object docs = app.Get(c.collection).ToObject();
    com::Object doc = docs.Call("Add").ToObject();
    EXPECT_EQ(c.first, doc.Get("Name").ToString());
    EXPECT_EQ(c.first, doc.Get("FullName").ToString());
    EXPECT_EQ("", doc.Get("Path").ToString());
    EXPECT_TRUE(doc.Get("Saved").ToBool());
    doc.Get("CustomDocumentProperties").ToObject().Call("Add", "KZM_Product_Code", false, 4, "VRAX");
    EXPECT_FALSE(doc.Get("Saved").ToBool());
    doc.Call("SaveAs", c.target);
    EXPECT_TRUE(doc.Get("Saved").ToBool());
    EXPECT_EQ(c.target, doc.Get("FullName").ToString());
    EXPECT_EQ("C:\\Work", doc.Get("Path").ToString());
    EXPECT_EQ(std::string(c.target).substr(8), doc.Get("Name").ToString());

    com::Object second = com::CreateObject(office::Describe(c.host).progId);
    com::Object opened = second.Get(c.collection).ToObject().Call("Open", c.target).ToObject();
    EXPECT_EQ("VRAX", opened.Get("CustomDocumentProperties").ToObject().Call("Item", "KZM_Product_Code").ToObject().Get("Value").ToString());
    EXPECT_TRUE(opened.Get("Saved").ToBool());
    EXPECT_TRUE(opened.Get("ReadOnly").ToBool());  // the first host still holds it
    EXPECT_EQ(1, second.Get(c.collection).ToObject().Get("Count").ToLong());
    EXPECT_EQ(std::string(c.target).substr(8), second.Get(c.host == Host::Word ? "ActiveDocument" : "ActiveWorkbook").ToObject().Get("Name").ToString());
    EXPECT_EQ(2u, Pids(c.host).size());
  }
}

TEST_F(Documents, AFileHeldByAnotherHostOpensAsAReadOnlyCopy) {
  const struct {
    Host host;
    const char* collection;
    const char* target;
    const char* copyCaption;
    long saveError, saveAsError;
  } cases[] = {{Host::Word, "Documents", "C:\\Work\\Letter.doc", "Letter.doc (Read-Only) - Microsoft Word", 4198, 5356},
               {Host::Excel, "Workbooks", "C:\\Work\\Ledger.xls", "Ledger.xls  [Read-Only]", 1004, 1004}};
  win::CreateDirectory("C:\\Work");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collection);
    const char* progId = office::Describe(c.host).progId;
    com::Object first = com::CreateObject(progId), second = com::CreateObject(progId);
    com::Object held = first.Get(c.collection).ToObject().Call("Add").ToObject();
    held.Call("SaveAs", c.target);

    com::Object docs = second.Get(c.collection).ToObject();
    com::Object copy = docs.Call("Open", c.target).ToObject();
    EXPECT_TRUE(copy.Get("ReadOnly").ToBool());
    EXPECT_EQ(c.copyCaption, copy.Call("Windows", 1).ToObject().Get("Caption").ToString());
    EXPECT_EQ(c.saveError, testing_support::ErrorOf([&] { copy.Call("Save"); }));
    com::Object other = docs.Call("Add").ToObject();
    EXPECT_EQ(c.saveAsError, testing_support::ErrorOf([&] { other.Call("SaveAs", c.target); }));
    copy.Call("Close", c.host == Host::Word ? com::Variant::Long(0) : com::Variant(false));

    // once the first host lets go, the file opens for editing; ReadOnly:=True does not take it
    held.Call("Close");
    com::Object mine = docs.Call("Open", c.target, com::Named("ReadOnly", true)).ToObject();
    EXPECT_TRUE(mine.Get("ReadOnly").ToBool());
    com::Object again = first.Get(c.collection).ToObject().Call("Open", c.target).ToObject();
    EXPECT_FALSE(again.Get("ReadOnly").ToBool());
    again.Let("Saved", false);
    again.Call("Save");
    EXPECT_TRUE(again.Get("Saved").ToBool());
    // still held after its save (the save wrote a new file)
    mine.Call("Close");
    EXPECT_TRUE(docs.Call("Open", c.target).ToObject().Get("ReadOnly").ToBool());
  }
}

TEST_F(Documents, ACorruptOrForeignFileIsRefusedWithTheHostsErrorAndLeftUnchanged) {
  const struct {
    Host host;
    const char* content;
    long error;
  } cases[] = {{Host::Word, "<?xml version=\"1.0\"?><html/>", 5792},
               {Host::Word, "PK\x03\x04 zipped", 5792},
               {Host::Excel, "<?xml version=\"1.0\"?><truncated", 1004}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    m.prefix().writeHostFile(m.prefix().host("C:\\Bad.doc"), c.content);
    com::Object app = com::CreateObject(office::Describe(c.host).progId);
    com::Object docs = app.Get(c.host == Host::Word ? "Documents" : "Workbooks").ToObject();
    EXPECT_EQ(c.error, testing_support::ErrorOf([&] { docs.Call("Open", "C:\\Bad.doc"); }));
    EXPECT_EQ(0, docs.Get("Count").ToLong());
    std::string data;
    ASSERT_TRUE(win::ReadFileBytes("C:\\Bad.doc", &data));
    EXPECT_EQ(c.content, data);
  }
}

// A name with a character Windows does not take in file names is not valid to Word, whether opened
// or saved, and nothing is written.
TEST_F(Documents, WordRefusesAFileNameWindowsDoesNotTake) {
  win::CreateDirectory("C:\\Work");
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  for (const char* name : {"C:\\Work\\Memo?.doc", "C:\\Work\\a|b.doc", "C:\\Work\\Memo: draft.doc", "C:\\Work\\<x>.doc"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(5152, testing_support::ErrorOf([&] { doc.Call("SaveAs", name); }));
    EXPECT_EQ(5152, testing_support::ErrorOf([&] { app.Get("Documents").ToObject().Call("Open", name); }));
  }
  EXPECT_TRUE(win::FindFiles("C:\\Work\\*.doc").empty());
  doc.Call("SaveAs", "C:\\Work\\Memo (draft).doc");
  EXPECT_EQ("Memo (draft).doc", doc.Get("Name").ToString());
}

TEST_F(Documents, WordEventsComeInTheirOrder) {
  com::Object app = com::CreateObject("Word.Application");
  auto sink = Follow(app, Host::Word);
  com::Object docs = app.Get("Documents").ToObject();
  const char* w1 = "[Document1 - Microsoft Word]";
  const char* w2 = "[Document2 - Microsoft Word]";
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> events;
  };
  win::ScriptMsgBoxAnswer(win::vbCancel, "Document2");
  win::ScriptMsgBoxAnswer(win::vbYes, "Document2");
  Step steps[] = {
      {"new", [&] { docs.Call("Add"); }, {"NewDocument(Document1)", std::string("WindowActivate(Document1,") + w1 + ")"}},
      {"second new",
       [&] { docs.Call("Add"); },
       {"NewDocument(Document2)", std::string("WindowDeactivate(Document1,") + w1 + ")",
        std::string("WindowActivate(Document2,") + w2 + ")"}},
      {"activate", [&] { docs.Call("Item", 1).ToObject().Call("Activate"); },
       {std::string("WindowDeactivate(Document2,") + w2 + ")", std::string("WindowActivate(Document1,") + w1 + ")"}},
      {"print", [&] { docs.Call("Item", "Document1").ToObject().Call("PrintOut"); }, {"DocumentBeforePrint(Document1,False)"}},
      {"activate the other", [&] { docs.Call("Item", "Document2").ToObject().Call("Activate"); },
       {std::string("WindowDeactivate(Document1,") + w1 + ")", std::string("WindowActivate(Document2,") + w2 + ")"}},
      {"close of a changed document, cancelled at the prompt",
       [&] {
         com::Object d = docs.Call("Item", "Document2").ToObject();
         d.Let("Saved", false);
         d.Call("Close");
       },
       {"DocumentBeforeClose(Document2,False)"}},
      {"close of a changed document, saved at the prompt",
       [&] { docs.Call("Item", "Document2").ToObject().Call("Close"); },
       {"DocumentBeforeClose(Document2,False)", "DocumentBeforeSave(Document2,True,False)",
        "WindowDeactivate(Document2.doc,[Document2.doc - Microsoft Word])",
        std::string("WindowActivate(Document1,") + w1 + ")"}},
      {"close of a saved document", [&] { docs.Call("Item", 1).ToObject().Call("Close"); },
       {"DocumentBeforeClose(Document1,False)", std::string("WindowDeactivate(Document1,") + w1 + ")"}},
  };
  for (Step& s : steps) {
    SCOPED_TRACE(s.what);
    sink->log.clear();
    s.act();
    EXPECT_EQ(s.events, sink->log);
  }
  EXPECT_EQ(0, docs.Get("Count").ToLong());
  EXPECT_EQ((std::vector<std::string>{"Microsoft Word: Do you want to save the changes to Document2? -> Cancel",
                                      "Microsoft Word: Do you want to save the changes to Document2? -> Yes"}),
            Prompts());
}

TEST_F(Documents, WordCountsTheClosingDocumentAtItsDeactivationAndActivatesTheNextAfter) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object docs = app.Get("Documents").ToObject();
  docs.Call("Add");
  docs.Call("Add");
  auto sink = Follow(app, Host::Word);
  std::vector<long> counts;
  sink->actions["WindowDeactivate"] = [&](com::Args&) { counts.push_back(docs.Get("Count").ToLong()); };
  sink->actions["WindowActivate"] = [&](com::Args&) { counts.push_back(docs.Get("Count").ToLong()); };
  docs.Call("Item", 2).ToObject().Call("Close", 0);
  EXPECT_EQ((std::vector<std::string>{"DocumentBeforeClose(Document2,False)",
                                      "WindowDeactivate(Document2,[Document2 - Microsoft Word])",
                                      "WindowActivate(Document1,[Document1 - Microsoft Word])"}),
            sink->log);
  EXPECT_EQ((std::vector<long>{2, 1}), counts);
}

// A handler of a new or opened document finds it active (ActiveDocument, ActiveWorkbook); the
// deactivation of the document active before comes after, with that one active again.
TEST_F(Documents, TheNewOrOpenedDocumentIsActiveInItsOwnEvents) {
  const struct {
    Host host;
    const char* collection;
    const char* active;
    const char* newEvent;
    const char* openEvent;
    const char* file;
  } cases[] = {{Host::Word, "Documents", "ActiveDocument", "NewDocument", "DocumentOpen", "C:\\Work\\Memo.doc"},
               {Host::Excel, "Workbooks", "ActiveWorkbook", "NewWorkbook", "WorkbookOpen", "C:\\Work\\Memo.xls"}};
  win::CreateDirectory("C:\\Work");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collection);
    com::Object app = com::CreateObject(office::Describe(c.host).progId);
    com::Object docs = app.Get(c.collection).ToObject();
    com::Object first = docs.Call("Add").ToObject();
    first.Call("SaveAs", c.file);
    first.Call("Close");
    const std::string before = docs.Call("Add").ToObject().Get("Name").ToString();
    auto sink = Follow(app, c.host);
    std::vector<std::string> seen;
    auto note = [&](com::Args&) { seen.push_back(app.Get(c.active).ToObject().Get("Name").ToString()); };
    sink->actions[c.newEvent] = note;
    sink->actions[c.openEvent] = note;
    sink->actions["WindowDeactivate"] = note;
    const std::string added = docs.Call("Add").ToObject().Get("Name").ToString();
    const std::string opened = docs.Call("Open", c.file).ToObject().Get("Name").ToString();
    EXPECT_EQ((std::vector<std::string>{added, before, opened, added}), seen);
    app.Call("Quit");
  }
}

TEST_F(Documents, AWindowIsVisibleUntilHiddenAndTheActivationPassesItsWindow) {
  for (Host host : {Host::Word, Host::Excel}) {
    SCOPED_TRACE(office::Describe(host).progId);
    com::Object app = com::CreateObject(office::Describe(host).progId);
    auto sink = Follow(app, host);
    std::vector<bool> seen;
    sink->actions["WindowActivate"] = [&](com::Args& a) { seen.push_back(a.Obj(1).Get("Visible").ToBool()); };
    com::Object docs = app.Get(host == Host::Word ? "Documents" : "Workbooks").ToObject();
    com::Object first = docs.Call("Add").ToObject();
    com::Object window = first.Call("Windows", 1).ToObject();
    window.Let("Visible", false);
    EXPECT_FALSE(window.Get("Visible").ToBool());
    docs.Call("Add");
    window.Call("Activate");
    EXPECT_EQ((std::vector<bool>{true, true, false}), seen);
    app.Call("Quit", 0);
  }
}

TEST_F(Documents, ASaveInsideBeforeSaveRaisesItAgainAndACancelStopsTheSave) {
  win::CreateDirectory("C:\\Work");
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  auto sink = Follow(app, Host::Word);
  int depth = 0;
  sink->actions["DocumentBeforeSave"] = [&](com::Args& a) {
    if (++depth == 1) a.Obj(0).Call("SaveAs", "C:\\Work\\Inner.doc");
    else a[2] = true;  // the nested one is cancelled
  };
  doc.Call("SaveAs", "C:\\Work\\Outer.doc");
  EXPECT_EQ((std::vector<std::string>{"DocumentBeforeSave(Document1,False,False)", "DocumentBeforeSave(Document1,False,False)"}),
            sink->log);
  EXPECT_EQ("C:\\Work\\Outer.doc", doc.Get("FullName").ToString());
  EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes("C:\\Work\\Outer.doc"));
  EXPECT_EQ(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes("C:\\Work\\Inner.doc"));
}

TEST_F(Documents, ExcelEventsComeInTheirOrderAndNoneWhileEventsAreOff) {
  com::Object app = com::CreateObject("Excel.Application");
  auto sink = Follow(app, Host::Excel);
  com::Object books = app.Get("Workbooks").ToObject();
  books.Call("Add");
  books.Call("Add");
  EXPECT_EQ((std::vector<std::string>{"NewWorkbook(Book1)", "WorkbookActivate(Book1)", "WindowActivate(Book1,[Book1])",
                                      "NewWorkbook(Book2)", "WindowDeactivate(Book1,[Book1])", "WorkbookDeactivate(Book1)",
                                      "WorkbookActivate(Book2)", "WindowActivate(Book2,[Book2])"}),
            sink->log);
  sink->log.clear();
  win::ScriptMsgBoxAnswer(win::vbNo, "Book2");
  com::Object b2 = books.Call("Item", "Book2").ToObject();
  b2.Let("Saved", false);
  std::vector<long> counts;
  sink->actions["WindowDeactivate"] = [&](com::Args&) { counts.push_back(books.Get("Count").ToLong()); };
  b2.Call("Close");
  EXPECT_EQ((std::vector<std::string>{"WorkbookBeforeClose(Book2,False)", "WindowDeactivate(Book2,[Book2])",
                                      "WorkbookDeactivate(Book2)", "WorkbookActivate(Book1)", "WindowActivate(Book1,[Book1])"}),
            sink->log);
  EXPECT_EQ((std::vector<long>{2}), counts);
  EXPECT_EQ((std::vector<std::string>{"Microsoft Excel: Do you want to save the changes you made to 'Book2'? -> No"}), Prompts());

  // alerts off: a changed workbook closes unasked and unsaved; events off: nothing raised
  sink->log.clear();
  app.Let("DisplayAlerts", false);
  app.Let("EnableEvents", false);
  com::Object b1 = books.Call("Item", 1).ToObject();
  b1.Let("Saved", false);
  b1.Call("Close");
  EXPECT_TRUE(sink->log.empty());
  EXPECT_EQ(1u, Prompts().size());
  EXPECT_EQ(0, books.Get("Count").ToLong());
}

TEST_F(Documents, AnExcelWorkbookRaisesItsOwnEventsBeforeTheApplicationsAndPassesCancelOn) {
  win::CreateDirectory("C:\\Work");
  com::Object app = com::CreateObject("Excel.Application");
  com::Object user = app.Get("KitraUserActions").ToObject();
  com::Object books = app.Get("Workbooks").ToObject();
  com::Object b1 = books.Call("Add").ToObject();
  com::Object b2 = books.Call("Add").ToObject();
  b2.Get("ActiveSheet").ToObject().Call("Range", "A1").ToObject().Let("Value", "Printed");
  b2.Let("Saved", true);
  std::vector<std::string> log;
  auto appSink = Follow(app, Host::Excel);
  auto wb1 = FollowWorkbook(b1), wb2 = FollowWorkbook(b2);
  for (auto* s : {appSink.get(), wb1.get(), wb2.get()}) s->shared = &log;
  appSink->prefix = "App.";
  wb1->prefix = "Wb1.";
  wb2->prefix = "Wb2.";
  auto cancel = [](std::size_t at) { return [at](com::Args& a) { a[at] = true; }; };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> events;
    bool namesOnly = false;  // the sheet events' Sh and Target are the model's
  };
  Step steps[] = {
      {"activate the other workbook", [&] { b1.Call("Activate"); },
       {"Wb2.WindowDeactivate([Book2])", "App.WindowDeactivate(Book2,[Book2])", "Wb2.Deactivate()",
        "App.WorkbookDeactivate(Book2)", "Wb1.Activate()", "App.WorkbookActivate(Book1)", "Wb1.WindowActivate([Book1])",
        "App.WindowActivate(Book1,[Book1])"}},
      {"print, cancelled by the workbook's sink",
       [&] {
         wb1->actions["BeforePrint"] = cancel(0);
         b1.Call("PrintOut");
       },
       {"Wb1.BeforePrint(False)", "App.WorkbookBeforePrint(Book1,True)"}},
      {"save as", [&] { b1.Call("SaveAs", "C:\\Work\\Ledger.xls"); },
       {"Wb1.BeforeSave(False,False)", "App.WorkbookBeforeSave(Book1,False,False)"}},
      {"right-click a cell", [&] { user.Call("RightClick", "Ledger.xls", "$B$3"); },
       {"Wb1.SheetSelectionChange", "App.SheetSelectionChange", "Wb1.SheetBeforeRightClick", "App.SheetBeforeRightClick"}, true},
      {"close, cancelled by the workbook's sink",
       [&] {
         wb1->actions["BeforeClose"] = cancel(0);
         b1.Call("Close");
       },
       {"Wb1.BeforeClose(False)", "App.WorkbookBeforeClose(Ledger.xls,True)"}},
      {"events off",
       [&] {
         app.Let("EnableEvents", false);
         b2.Call("Activate");
         b2.Call("PrintOut");
         app.Let("EnableEvents", true);
       },
       {}},
      {"close of the active workbook",
       [&] { b2.Call("Close"); },
       {"Wb2.BeforeClose(False)", "App.WorkbookBeforeClose(Book2,False)", "Wb2.WindowDeactivate([Book2])",
        "App.WindowDeactivate(Book2,[Book2])", "Wb2.Deactivate()", "App.WorkbookDeactivate(Book2)", "Wb1.Activate()",
        "App.WorkbookActivate(Ledger.xls)", "Wb1.WindowActivate([Ledger.xls])", "App.WindowActivate(Ledger.xls,[Ledger.xls])"}},
  };
  for (Step& s : steps) {
    SCOPED_TRACE(s.what);
    log.clear();
    s.act();
    if (s.namesOnly)
      for (std::string& line : log) line = line.substr(0, line.find('('));
    EXPECT_EQ(s.events, log);
  }
  EXPECT_EQ(1, books.Get("Count").ToLong());
  // the print with events off went to the PDF printer; the cancelled one did not
  EXPECT_EQ(std::vector<std::string>{PdfFolder() + "/Book2.pdf"}, testing_support::PdfFiles(PdfFolder()));
}

TEST_F(Documents, AnUnansweredHostPromptFailsTheCallWithItsText) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  doc.Let("Saved", false);
  try {
    doc.Call("Close");
    ADD_FAILURE() << "no error";
  } catch (const vb::Error& e) {
    EXPECT_NE(std::string::npos, e.description().find("Do you want to save the changes to Document1?")) << e.description();
  }
  ASSERT_EQ(1u, win::ReadMsgBoxTranscript().size());
  EXPECT_EQ(0, win::ReadMsgBoxTranscript()[0].answer);
}

TEST_F(Documents, QuitAsksAboutChangedDocumentsAndADirtiedNormalTemplate) {
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  doc.Let("Saved", false);
  // a command-bar change dirties Normal
  app.Get("CommandBars").ToObject().Call("Add", "Kitra Toolbar", 1, false, true);
  EXPECT_FALSE(app.Get("NormalTemplate").ToObject().Get("Saved").ToBool());
  win::ScriptMsgBoxAnswer(win::vbNo, "Document1");
  win::ScriptMsgBoxAnswer(win::vbCancel, "Normal.dot");
  app.Call("Quit");  // cancelled at the template's prompt: still running
  EXPECT_EQ(1u, Pids(Host::Word).size());
  EXPECT_EQ(0, app.Get("Documents").ToObject().Get("Count").ToLong());
  win::ScriptMsgBoxAnswer(win::vbYes, "Normal.dot");
  app.Call("Quit");
  EXPECT_TRUE(WaitForHostCount(Host::Word, 0));
  const std::string normalPrompt =
      "Microsoft Word: Changes have been made that affect the global template, Normal.dot. Do you want to save those changes?";
  EXPECT_EQ((std::vector<std::string>{"Microsoft Word: Do you want to save the changes to Document1? -> No",
                                      normalPrompt + " -> Cancel", normalPrompt + " -> Yes"}),
            Prompts());
  EXPECT_NE(win::INVALID_FILE_ATTRIBUTES, win::GetFileAttributes(office::NormalTemplatePath()));
}

}  // namespace
