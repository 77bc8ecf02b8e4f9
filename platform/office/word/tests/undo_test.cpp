// Undo and Redo: every kind of edit undone gives the document back as it was and redone as the edit
// left it, in a story of many chunks; Redo as Word has it; an edit copies only the chunks of the text
// it writes to, and Undo puts back the very chunks it took.
#include "edit_paths.h"
#include "testing/temp_prefix.h"

namespace office::word::testing {
namespace {

// The document as its file holds it, and its text; the revision switch left out (no undo record).
std::string Saved(WordDoc& d) {
  std::string file = SaveFlatOdf(d.content());
  for (const char* on : {" kz:track-revisions=\"true\"", " kz:track-revisions=\"false\""})
    if (std::size_t at = file.find(on); at != std::string::npos) file.erase(at, std::string(on).size());
  return file + "\n" + d.Text();
}

// "" when equal, else where the two first differ.
std::string Difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const std::size_t from = at > 80 ? at - 80 : 0;
  return "at " + std::to_string(at) + ": got ..." + got.substr(from, 200) + "\nwanted ..." + want.substr(from, 200);
}

const StoryText& MainText(const Content& c) { return c.state().stories.at(kMainStory).text; }

TEST(WordUndo, EveryEditUndoneAndRedone) {
  testing_support::TempPrefix prefix;
  ASSERT_TRUE(WriteBoxPicture());
  std::string tail;
  for (int i = 0; i < 400; ++i) tail += "A paragraph after the others (ab), number " + std::to_string(i) + ".\r";
  for (auto& c : EditPaths()) {
    SCOPED_TRACE(c.name);
    WordDoc d;
    EditPathDocument(d);
    d.doc.Get("Content").ToObject().Call("InsertAfter", tail);
    ASSERT_GT(MainText(d.content()).ChunkCount(), 10u);
    const std::string before = Saved(d);
    const std::size_t records = d.content().UndoCount();
    c.edit(d);
    const std::string after = Saved(d);
    ASSERT_NE(after, before);
    const int n = static_cast<int>(d.content().UndoCount() - records);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(d.doc.Call("Undo", n).ToBool());
    EXPECT_EQ(Difference(Saved(d), before), "");
    EXPECT_TRUE(d.doc.Call("Redo", n).ToBool());
    EXPECT_EQ(Difference(Saved(d), after), "");
    EXPECT_TRUE(d.doc.Call("Undo", n).ToBool());
    EXPECT_EQ(Difference(Saved(d), before), "");
  }
}

TEST(WordUndo, RedoTakesBackWhatUndoTookUntilTheNextEdit) {
  WordDoc d;
  d.Type("one");
  d.Type(" two");
  d.Type(" three");
  EXPECT_FALSE(d.doc.Call("Redo").ToBool());  // nothing undone yet
  EXPECT_TRUE(d.doc.Call("Undo", 2).ToBool());
  EXPECT_EQ(d.Text(), "one\r");
  EXPECT_EQ(d.content().RedoCount(), 2u);
  EXPECT_TRUE(d.doc.Call("Redo").ToBool());
  EXPECT_EQ(d.Text(), "one two\r");
  // more than there is: what there is comes back, and False
  EXPECT_FALSE(d.doc.Call("Redo", 5).ToBool());
  EXPECT_EQ(d.Text(), "one two three\r");
  EXPECT_EQ(d.content().UndoCount(), 3u);
  // moving the selection leaves the redo list; a new edit ends it
  EXPECT_TRUE(d.doc.Call("Undo").ToBool());
  d.sel.Call("HomeKey", 6);
  d.sel.Call("EndKey", 6);
  EXPECT_EQ(d.content().RedoCount(), 1u);
  const int changes = d.changes;
  d.Type("!");
  EXPECT_GT(d.changes, changes);
  EXPECT_FALSE(d.doc.Call("Redo").ToBool());
  EXPECT_EQ(d.Text(), "one two!\r");
  // UndoClear ends both lists
  EXPECT_TRUE(d.doc.Call("Undo").ToBool());
  d.doc.Call("UndoClear");
  EXPECT_FALSE(d.doc.Call("Redo").ToBool());
  EXPECT_FALSE(d.doc.Call("Undo").ToBool());
  EXPECT_EQ(d.Text(), "one two\r");
}

// A custom record: one record for all its edits, or none and both lists as they were when all it did
// was undone inside it; its Undo reaches only its own edits; starts and ends nest.
TEST(WordUndo, ACustomRecordIsOneRecordOrNoneWhenAllItDidIsUndone) {
  WordDoc d;
  d.Type("one");
  d.Type(" two");
  d.Type(" three");
  ASSERT_TRUE(d.doc.Call("Undo").ToBool());  // " three" waits on the redo list
  Content& c = d.content();
  // all undone inside it
  c.StartCustomRecord();
  d.Type(" x");
  d.Type(" y");
  EXPECT_TRUE(d.doc.Call("Undo", 2).ToBool());
  EXPECT_FALSE(d.doc.Call("Undo").ToBool()) << "the edits before the record are out of its reach";
  c.EndCustomRecord();
  EXPECT_EQ(c.CustomRecordLevel(), 0);
  EXPECT_EQ(d.Text(), "one two\r");
  EXPECT_EQ(c.UndoCount(), 2u);
  EXPECT_TRUE(d.doc.Call("Redo").ToBool());
  EXPECT_EQ(d.Text(), "one two three\r");
  // nested, with edits left: one record, and the redo list ends
  ASSERT_TRUE(d.doc.Call("Undo").ToBool());
  c.StartCustomRecord();
  c.StartCustomRecord();
  d.Type(" x");
  c.EndCustomRecord();
  EXPECT_EQ(c.CustomRecordLevel(), 1);
  d.Type(" y");
  c.EndCustomRecord();
  EXPECT_EQ(d.Text(), "one two x y\r");
  EXPECT_EQ(c.UndoCount(), 3u);
  EXPECT_FALSE(d.doc.Call("Redo").ToBool());
  EXPECT_TRUE(d.doc.Call("Undo").ToBool());
  EXPECT_EQ(d.Text(), "one two\r");
  EXPECT_TRUE(d.doc.Call("Redo").ToBool());
  EXPECT_EQ(d.Text(), "one two x y\r");
  // UndoClear inside one clears the lists outside it too
  c.StartCustomRecord();
  d.sel.Call("EndKey", 6);
  d.Type("!");
  d.doc.Call("UndoClear");
  c.EndCustomRecord();
  EXPECT_FALSE(d.doc.Call("Undo").ToBool());
  EXPECT_EQ(d.Text(), "one two x y!\r");
}

// Chunks of the main text that the edit did not take from the state before it.
std::size_t NewChunks(WordDoc& d, const State& before) {
  const StoryText& now = MainText(d.content());
  return now.ChunkCount() - now.SharedChunks(before.stories.at(kMainStory).text);
}

TEST(WordUndo, AnEditCopiesTheChunksItWritesToOnly) {
  WordDoc d;
  std::string text;
  for (int i = 0; i < 400; ++i) text += "Obtain the bank reconciliations and agree them to the ledger, step " + std::to_string(i) + ".\r";
  d.Type(text);
  const long middle = d.content().Length(kMainStory) / 2;
  struct Case {
    const char* name;
    std::function<void()> edit;
    std::size_t chunks;  // at most
  } cases[] = {
      {"a character typed", [&] { d.Range(middle, middle).Call("Select"); d.Type("x"); }, 1},
      {"a backspace", [&] { d.Range(middle, middle).Call("Select"); d.sel.Call("TypeBackspace"); }, 1},
      {"a word deleted", [&] { d.Range(middle, middle + 5).Call("Delete"); }, 2},
      {"a paragraph typed", [&] { d.Range(middle, middle).Call("Select"); d.sel.Call("TypeParagraph"); }, 1},
      {"a paragraph's style", [&] { d.Range(middle, middle).Let("Style", "Heading 1"); }, 2},
      {"a word made bold", [&] { d.Range(middle, middle + 4).Get("Font").ToObject().Let("Bold", true); }, 2},
      {"a bookmark added", [&] { d.doc.Get("Bookmarks").ToObject().Call("Add", "Here", d.Range(middle, middle + 3)); }, 0},
      {"a field added", [&] { d.doc.Get("Fields").ToObject().Call("Add", d.Range(middle, middle), 64, "Client"); }, 1},
  };
  ASSERT_GT(MainText(d.content()).ChunkCount(), 20u);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const State before = std::as_const(d.content()).state();
    const std::string saved = Saved(d);
    c.edit();
    EXPECT_LE(NewChunks(d, before), c.chunks);
    // the record held the chunks the edit replaced: Undo puts back the state's own
    EXPECT_TRUE(d.doc.Call("Undo").ToBool());
    EXPECT_EQ(NewChunks(d, before), 0u);
    EXPECT_EQ(Difference(Saved(d), saved), "");
  }
}

}  // namespace
}  // namespace office::word::testing
