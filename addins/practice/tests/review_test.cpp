// The review dialog of tracked changes on the real Word model in process: what it preselects and
// what each choice does to the document.
#include <gtest/gtest.h>

#include "practice/frmCompare.h"
#include "testing/temp_prefix.h"
#include "ui/automation.h"
#include "win/msgbox.h"
#include "word_app.h"

namespace {

using practice_test::WordApp;

class Review : public ::testing::Test {
 protected:
  // The first text is typed before tracking starts, so it is not a revision. The second is typed
  // with tracking on and display and printing off, so every test begins with revisions hidden.
  Review() {
    w.d.Type("Original text. ");
    doc().Let("TrackRevisions", true);
    doc().Let("ShowRevisions", false);
    doc().Let("PrintRevisions", false);
    w.d.Type("Added while tracked.");
  }
  com::Object doc() { return w.d.doc; }
  long Revisions() { return doc().Get("Revisions").ToObject().Get("Count").ToLong(); }
  std::string Accepted() {
    std::string v;
    try {
      v = doc().Get("CustomDocumentProperties").ToObject().Call("Item", "KZM_Template_Accepted").ToObject().Get(
          "Value").ToString();
    } catch (const vb::Error&) {
      v = "<none>";
    }
    return v;
  }
  // Opens the dialog, notes which option it preselected, then chooses one and presses a button.
  std::string Run(const char* choice, const char* button) {
    std::string preselected;
    // The script must be registered before ShowReviewChanges opens the dialog. The preselection
    // string joins the names of the options that are set, in the order sho, hidechg, accept.
    ui::automation::WhenShown("frmCompare", [&](ui::automation::FormDriver& f) {
      EXPECT_EQ("Review Audit Program Changes", f.Caption());
      EXPECT_EQ(" Warning ", f.Caption("fraInstructions"));
      for (const char* o : {"sho", "hidechg", "accept"})
        if (f.Get(o, "Value").ToBool()) preselected += o;
      if (choice) f.Set(choice, "Value", true);
      f.Press(button);
    });
    basReview::ShowReviewChanges(w.app);
    // The script was used up and the form unloaded by the time the call returns.
    EXPECT_EQ(0u, ui::automation::PendingScripts());
    EXPECT_TRUE(ui::Form::LoadedForms().empty());
    return preselected;
  }
  testing_support::TempPrefix p;
  WordApp w;
};

// The preselection follows ShowRevisions: hidden gives "hidechg", and after showing it gives
// "sho". Tracking stays on throughout.
TEST_F(Review, ShowAndHideSwitchTheRevisionDisplayAndPrintingAndArePreselectedFromIt) {
  ASSERT_GT(Revisions(), 0);
  EXPECT_EQ("hidechg", Run("sho", "ok"));
  EXPECT_TRUE(doc().Get("TrackRevisions").ToBool());
  EXPECT_TRUE(doc().Get("ShowRevisions").ToBool());
  EXPECT_TRUE(doc().Get("PrintRevisions").ToBool());
  EXPECT_EQ("sho", Run("hidechg", "ok"));
  EXPECT_TRUE(doc().Get("TrackRevisions").ToBool());
  EXPECT_FALSE(doc().Get("ShowRevisions").ToBool());
  EXPECT_FALSE(doc().Get("PrintRevisions").ToBool());
  EXPECT_EQ("<none>", Accepted());
}

// The tracked text remains after accepting, so the revisions were accepted rather than rejected.
TEST_F(Review, AcceptingTakesEveryRevisionAndMarksTheProgramAcceptedLeavingTheSwitches) {
  EXPECT_EQ("hidechg", Run("accept", "ok"));
  EXPECT_EQ(0, Revisions());
  EXPECT_EQ("true", Accepted());
  EXPECT_TRUE(doc().Get("TrackRevisions").ToBool());
  EXPECT_FALSE(doc().Get("ShowRevisions").ToBool());
  EXPECT_NE(std::string::npos, w.d.Text().find("Added while tracked."));
}

// Both a display choice and accepting are tried, and neither leaves any trace after cancel.
TEST_F(Review, CancelAfterAChoiceChangesNothing) {
  long before = Revisions();
  for (const char* choice : {"sho", "accept"}) {
    Run(choice, "cancel");
    EXPECT_EQ(before, Revisions());
    EXPECT_FALSE(doc().Get("ShowRevisions").ToBool());
    EXPECT_EQ("<none>", Accepted());
  }
}

TEST_F(Review, AnErrorWhileApplyingIsShownAndTheDialogStillCloses) {
  doc().Call("Protect", 0);  // tracked changes: the tracking switch is locked
  Run("hidechg", "ok");
  Run("accept", "ok");
  // The transcript is not cleared between the two runs, so it holds the boxes from both.
  std::vector<win::MsgBoxRecord> boxes = win::ReadMsgBoxTranscript();
  ASSERT_FALSE(boxes.empty());
  for (const auto& b : boxes) EXPECT_EQ("Kitra", b.title) << b.text;
  EXPECT_GT(Revisions(), 0);
  EXPECT_EQ("<none>", Accepted());
}

}  // namespace
