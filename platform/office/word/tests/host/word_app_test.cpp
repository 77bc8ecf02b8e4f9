// The Word members of the Application in the installed host: the Save As dialog answered as the
// host's prompts are, the file search over stand-in documents, and the file-open folder (printing:
// word_print_test.cpp).
#include <gtest/gtest.h>

#include "win/shell.h"

#include "event_sink.h"
#include "host_machine.h"
#include "office/word/host.h"
#include "office/word/objects.h"
#include "testing/error_of.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace {

using office::Host;
using namespace office_test;

using WordApp = HostMachine;

bool Exists(const std::string& path) { return win::GetFileAttributes(path) != win::INVALID_FILE_ATTRIBUTES; }

TEST_F(WordApp, SaveAsDialogShowsZeroOnCancelAndMinusOneAfterItsSaveWhichRaisesBeforeSaveNested) {
  win::CreateDirectory("C:\\Work");
  com::Object app = com::CreateObject("Word.Application");
  EXPECT_EQ(4248, testing_support::ErrorOf([&] { app.Get("Dialogs").ToObject().Call("Item", 84); }));
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  auto sink = Follow(app, Host::Word);
  com::Object dialog = app.Call("Dialogs", 84).ToObject();
  EXPECT_EQ("Document1", dialog.Get("Name").ToString());
  dialog.Let("Name", "C:\\Work\\Cancelled");
  win::ScriptMsgBoxAnswer(win::vbCancel, "Cancelled");
  EXPECT_EQ(0, dialog.Call("Show").ToLong());
  EXPECT_FALSE(Exists("C:\\Work\\Cancelled.doc"));
  EXPECT_TRUE(sink->log.empty());

  // the dialog's save started inside a before-save handler raises it again, nested
  int depth = 0;
  long inner = 1;
  sink->actions["DocumentBeforeSave"] = [&](com::Args& a) {
    if (++depth > 1) return;
    com::Object d = a.Obj(0).Get("Application").ToObject().Call("Dialogs", 84).ToObject();
    d.Let("Name", "C:\\Work\\Inner.doc");
    inner = d.Call("Show").ToLong();
  };
  win::ScriptMsgBoxAnswer(win::vbOK, "Inner.doc");
  doc.Call("SaveAs", "C:\\Work\\Outer.doc");
  EXPECT_EQ(-1, inner);
  EXPECT_EQ((std::vector<std::string>{"DocumentBeforeSave(Document1,False,False)", "DocumentBeforeSave(Document1,False,False)"}),
            sink->log);
  EXPECT_TRUE(Exists("C:\\Work\\Inner.doc"));
  EXPECT_TRUE(Exists("C:\\Work\\Outer.doc"));
  EXPECT_EQ("C:\\Work\\Outer.doc", doc.Get("FullName").ToString());

  // a bare name goes to the document's folder, with ".doc" added
  sink->actions.clear();
  win::ScriptMsgBoxAnswer(win::vbOK, "Renamed");
  com::Object again = app.Call("Dialogs", 84).ToObject();
  EXPECT_EQ("Outer.doc", again.Get("Name").ToString());
  again.Let("Name", "Renamed");
  EXPECT_EQ(-1, again.Call("Show").ToLong());
  EXPECT_EQ("C:\\Work\\Renamed.doc", doc.Get("FullName").ToString());
  EXPECT_EQ(5941, testing_support::ErrorOf([&] { app.Call("Dialogs", 12345); }));

  // a document never saved goes to the host's current folder, which is at first the user's documents
  // folder, whatever folder started the host
  std::string documents;
  ASSERT_TRUE(win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents));
  com::Object fresh = app.Get("Documents").ToObject().Call("Add").ToObject();
  win::ScriptMsgBoxAnswer(win::vbOK, documents + "\\Document");
  EXPECT_EQ(-1, app.Call("Dialogs", 84).ToObject().Call("Show").ToLong());
  EXPECT_EQ(documents + "\\" + fresh.Get("Name").ToString(), fresh.Get("FullName").ToString());
}

// A stand-in document in the prefix holding the given text.
void WriteDocument(const std::string& path, const std::string& text) {
  office::word::Content c;
  c.InsertText(office::word::kMainStory, 0, text);
  ASSERT_TRUE(win::WriteFileBytes(path, office::word::SaveFlatOdf(c)));
}

TEST_F(WordApp, FileSearchFindsTheDocumentsHoldingEveryWordInFileNameOrder) {
  win::CreateDirectory("C:\\Library");
  win::CreateDirectory("C:\\Library\\Old");
  WriteDocument("C:\\Library\\c-lease.rdf", "Operating leases of the entity are disclosed.");
  WriteDocument("C:\\Library\\A-grey.rdf", "Grey accounting policies.\rLeases");
  WriteDocument("C:\\Library\\b-gray.rdf", "The gray account for revenue.");
  WriteDocument("C:\\Library\\notes.doc", "Leases and accounting");
  WriteDocument("C:\\Library\\Old\\d-lease.rdf", "Old leases");
  ASSERT_TRUE(win::WriteFileBytes("C:\\Library\\broken.rdf", "not a document about leases"));
  com::Object app = com::CreateObject("Word.Application");
  com::Object fs = app.Get("FileSearch").ToObject();
  struct Case {
    const char* text;
    bool exact, subFolders;
    std::vector<std::string> found;
  } cases[] = {
      {"leases", false, false, {"A-grey.rdf", "c-lease.rdf"}},
      {"LEASES entity", false, false, {"c-lease.rdf"}},
      {"entity leases", false, false, {"c-lease.rdf"}},
      {"gr?y", false, false, {"A-grey.rdf", "b-gray.rdf"}},
      {"account*", false, false, {"A-grey.rdf", "b-gray.rdf"}},
      {"accounting policies", true, false, {"A-grey.rdf"}},
      {"policies accounting", true, false, {}},
      {"lease", false, false, {}},
      {"leases", false, true, {"A-grey.rdf", "c-lease.rdf", "Old\\d-lease.rdf"}},
      {"", false, false, {"A-grey.rdf", "b-gray.rdf", "broken.rdf", "c-lease.rdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fs.Call("NewSearch");
    fs.Let("LookIn", "C:\\Library");
    fs.Let("SearchSubFolders", c.subFolders);
    fs.Let("TextOrProperty", c.text);
    fs.Let("MatchTextExactly", c.exact);
    fs.Let("FileName", "*.rdf");
    EXPECT_EQ(static_cast<long>(c.found.size()), fs.Call("Execute", 1, 1, true).ToLong());
    com::Object files = fs.Get("FoundFiles").ToObject();
    std::vector<std::string> found;
    for (long i = 1; i <= files.Get("Count").ToLong(); ++i) found.push_back(files.Call("Item", i).ToString().substr(11));
    EXPECT_EQ(c.found, found);
  }
  EXPECT_EQ(9, testing_support::ErrorOf([&] { fs.Get("FoundFiles").ToObject().Call("Item", 99); }));
}

// Execute's SortBy and SortOrder as the Office type library numbers them: 1 file name, 2 size,
// 3 file type, 4 last modified; order 1 ascending, 2 descending.
TEST_F(WordApp, FileSearchSortsByTheOrderAskedFor) {
  win::CreateDirectory("C:\\Sorted");
  // name order a, b, c; size order b, c, a; modified order c, a, b
  WriteDocument("C:\\Sorted\\a.rdf", "leases and a much longer text than the others have");
  WriteDocument("C:\\Sorted\\b.rdf", "leases");
  WriteDocument("C:\\Sorted\\c.rdf", "leases, longer");
  ASSERT_TRUE(win::SetFileTime("C:\\Sorted\\c.rdf", win::FileTimeFromUnix(1000000000)));
  ASSERT_TRUE(win::SetFileTime("C:\\Sorted\\a.rdf", win::FileTimeFromUnix(1100000000)));
  ASSERT_TRUE(win::SetFileTime("C:\\Sorted\\b.rdf", win::FileTimeFromUnix(1200000000)));
  com::Object app = com::CreateObject("Word.Application");
  com::Object fs = app.Get("FileSearch").ToObject();
  struct Case {
    int sortBy, sortOrder;
    std::vector<std::string> found;
  } cases[] = {
      {1, 1, {"a.rdf", "b.rdf", "c.rdf"}},
      {1, 2, {"c.rdf", "b.rdf", "a.rdf"}},
      {2, 1, {"b.rdf", "c.rdf", "a.rdf"}},
      {4, 1, {"c.rdf", "a.rdf", "b.rdf"}},
      {4, 2, {"b.rdf", "a.rdf", "c.rdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sortBy << " " << c.sortOrder);
    fs.Call("NewSearch");
    fs.Let("LookIn", "C:\\Sorted");
    fs.Let("TextOrProperty", "leases");
    fs.Let("FileName", "*.rdf");
    EXPECT_EQ(3, fs.Call("Execute", c.sortBy, c.sortOrder, true).ToLong());
    com::Object files = fs.Get("FoundFiles").ToObject();
    std::vector<std::string> found;
    for (long i = 1; i <= files.Get("Count").ToLong(); ++i) found.push_back(files.Call("Item", i).ToString().substr(10));
    EXPECT_EQ(c.found, found);
  }
}

TEST_F(WordApp, ChangeFileOpenDirectoryIsTheCurrentFolderThatBareNamesOpenIn) {
  win::CreateDirectory("C:\\Library");
  WriteDocument("C:\\Library\\Example.doc", "Example text");
  com::Object app = com::CreateObject("Word.Application");
  com::Object options = app.Get("Options").ToObject();
  std::string before = options.Get("DefaultFilePath", 14).ToString();
  app.Call("ChangeFileOpenDirectory", "C:\\Library");
  EXPECT_EQ("C:\\Library", options.Get("DefaultFilePath", 14).ToString());
  com::Object doc = app.Get("Documents").ToObject().Call("Open", "Example.doc").ToObject();
  EXPECT_EQ("C:\\Library\\Example.doc", doc.Get("FullName").ToString());
  EXPECT_EQ(5152, testing_support::ErrorOf([&] { app.Call("ChangeFileOpenDirectory", "C:\\Nowhere"); }));
  app.Call("ChangeFileOpenDirectory", before);
  EXPECT_EQ(before, options.Get("DefaultFilePath", 14).ToString());
  EXPECT_DOUBLE_EQ(36.0, app.Call("InchesToPoints", 0.5).ToDouble());
}

}  // namespace
