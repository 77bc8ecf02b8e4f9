// Printing without headers and footers, with a stand-in Word whose stories keep their text and
// whose undo list holds one record per deletion that changed a story, inside a custom record.
#include <gtest/gtest.h>

#include <map>

#include "fake_host.h"
#include "practice/basPrint.h"
#include "testing/temp_prefix.h"

namespace {

using practice_test::Fake;
using practice_test::MakeFake;

class PrintWithout : public ::testing::Test {
 protected:
  PrintWithout() {
    view = MakeFake("View");
    view->Value("SplitSpecial", 0).Value("Type", 1).Value("SeekView", 0);
    pane = MakeFake("Pane");
    pane->Value("View", com::Object(view));
    window = MakeFake("Window");
    window->Value("View", com::Object(view)).Value("ActivePane", com::Object(pane));
    selection = MakeFake("Selection");
    selection
        ->Method("WholeStory", [](com::Args&) { return com::Variant(); })
        .Method("Text", [this](com::Args&) { return com::Variant(StoryText()); })
        .Method("Delete", [this](com::Args&) {
          std::string& text = stories.at(Seek());
          if (!text.empty()) {
            undo.push_back({Seek(), text});
            text.clear();
            (*doc)["Saved"] = false;
          }
          return com::Variant();
        });
    doc = MakeFake("Document");
    doc->Value("Saved", true).Method("PrintOut", [this](com::Args&) {
         printed.push_back(Printed());
         if (printFails) throw vb::Error(4198, "Word", "Command failed");
         return com::Variant();
       }).Method("Undo", [this](com::Args& a) {
      for (long i = 0; i < a.Long(0) && !undo.empty(); ++i) {
        stories[undo.back().first] = undo.back().second;
        undo.pop_back();
      }
      return com::Variant();
    });
    // the undo list's length at each start and end of a custom record
    undoRecord = MakeFake("UndoRecord");
    undoRecord
        ->Method("StartCustomRecord",
                 [this](com::Args&) {
                   records.push_back("start " + std::to_string(undo.size()));
                   return com::Variant();
                 })
        .Method("EndCustomRecord", [this](com::Args&) {
          records.push_back("end " + std::to_string(undo.size()));
          return com::Variant();
        });
    app = MakeFake("Application");
    app->Value("UndoRecord", com::Object(undoRecord))
        .Value("ActiveWindow", com::Object(window))
        .Value("ActiveDocument", com::Object(doc))
        .Value("Selection", com::Object(selection));
  }
  long Seek() { return (*view)["SeekView"].ToLong(); }
  std::string StoryText() {
    auto it = stories.find(Seek());
    if (it == stories.end()) throw vb::Error(4605, "Word", "This command is not available.");
    return it->second;
  }
  std::string Printed() {
    std::string out;
    for (const auto& [story, text] : stories) out += std::to_string(story) + "=" + text + ";";
    return out;
  }

  testing_support::TempPrefix p;
  std::shared_ptr<Fake> view, pane, window, selection, doc, undoRecord, app;
  std::vector<std::string> records;
  std::map<long, std::string> stories;  // seek view -> text (0 the main story)
  std::vector<std::pair<long, std::string>> undo;
  std::vector<std::string> printed;
  bool printFails = false;
};

TEST_F(PrintWithout, PrintsWithTheStoriesEmptiedAndBringsBackExactlyThoseAndSavedEvenWhenPrintingFails) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "printing fails" : "printing works");
    printFails = fails;
    printed.clear();
    records.clear();
    // the user's own last change is on the undo list; an empty primary footer makes no record
    undo = {{0, "before the user's edit"}};
    stories = {{0, "Main text"}, {1, "Primary header"}, {4, ""}};
    (*view)["Type"] = 1;
    (*doc)["Saved"] = true;
    long err = 0;
    try {
      basPrint::PrintWithoutHeadersFooters(com::Object(app), false);
    } catch (const vb::Error& e) {
      err = e.number();
    }
    EXPECT_EQ(fails ? 4198 : 0, err);
    EXPECT_EQ((std::vector<std::string>{"0=Main text;1=;4=;"}), printed);
    EXPECT_EQ("Primary header", stories[1]);
    EXPECT_EQ("Main text", stories[0]);
    ASSERT_EQ(1u, undo.size());  // the user's change is still there to undo
    // one custom record around the steps, ended once the deletions are undone inside it
    EXPECT_EQ((std::vector<std::string>{"start 1", "end 1"}), records);
    EXPECT_EQ(0, Seek());
    EXPECT_EQ(3, (*view)["Type"].ToLong());  // print layout, and it stays
    EXPECT_TRUE((*doc)["Saved"].ToBool()) << "saved before, and nothing changed";
  }
}

}  // namespace
