// Word's before-save processing with a stand-in Word whose saves raise the before-save again, as
// the menu add-in relays it: the plain save, the Save As, and the one-shot flags.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "practice/Connect.h"
#include "practice/basVLMR.h"
#include "testing/temp_prefix.h"

namespace {

using practice_test::Fake;
using practice_test::MakeDocument;
using practice_test::MakeFake;

class WordSaving : public ::testing::Test {
 protected:
  WordSaving() {
    normal = MakeFake("Template");
    normal->Value("Name", "Normal.dot").Value("Saved", true);
    dialog = MakeFake("Dialog");
    dialog->Value("Name", "").Method("Show", [this](com::Args&) {
      ++dialogShows;
      // the dialog's own save raises the before-save again (SaveAsUI), then saves under its name
      com::Object doc = com::Object(app).Get("ActiveDocument").ToObject();
      if (!Relay(doc, true, false)) SaveUnder(doc, "C:\\Clients\\" + (*dialog)["Name"].ToString());
      return com::Variant(-1);
    });
    app = MakeFake("Application");
    app->Value("Visible", true)
        .Value("Version", "11.0")
        .Value("NormalTemplate", com::Object(normal))
        .Value("ActiveDocument", com::Variant::Nothing())
        .Method("Dialogs", [this](com::Args&) { return com::Variant(com::Object(dialog)); });
    connect = std::make_shared<Connect>();
    connect->SetWordApp(com::Object(app));
    basVLMR::bSuppressSaveAs.Clear();
    basVLMR::bSaveFlag.Clear();
  }

  std::shared_ptr<Fake> Document(const std::string& name, const std::string& path, const std::string& code = "VRAX") {
    auto doc = MakeDocument({{"KZM_Product_Code", code}, {"KZM_Template_Version", "2007"}}, name, path);
    auto attached = MakeFake("Template");
    attached->Value("Name", "AP100.dot").Value("Saved", false);
    auto template6 = MakeFake("DocumentProperty");
    template6->Value("Value", "Ap100.dot");
    auto builtIn = MakeFake("DocumentProperties");
    builtIn->Method("Item", [template6](com::Args&) { return com::Variant(com::Object(template6)); });
    auto fields = MakeFake("Fields");
    fields->Value("Count", 0);
    fields->SetEnumerator([] { return std::vector<com::Variant>{}; });
    std::weak_ptr<Fake> weak = doc;
    doc->Value("Application", com::Object(app))
        .Value("AttachedTemplate", com::Object(attached))
        .Value("BuiltInDocumentProperties", com::Object(builtIn))
        .Value("Fields", com::Object(fields))
        .Method("Save", [this, weak](com::Args&) {
          com::Object d(weak.lock());
          // Word raises the before-save for the add-in's own save too; a runaway is cut off here
          if (++depth > 4) throw vb::Error(28, "test", "the before-save recursed");
          if (!Relay(d, false, false)) ++plainSaves;
          --depth;
          return com::Variant();
        });
    return doc;
  }
  void Activate(const std::shared_ptr<Fake>& doc) { (*app)["ActiveDocument"] = com::Variant(com::Object(doc)); }
  // The menu add-in's relay of Word's before-save: the result is the event's Cancel.
  bool Relay(const com::Object& doc, bool saveAsUI, bool closing) {
    ++relays;
    return connect->DocumentBeforeSave(doc, saveAsUI, closing);
  }
  void SaveUnder(const com::Object& doc, const std::string& path) {
    ++saveAsSaves;
    std::size_t cut = path.rfind('\\');
    doc.Let("Path", path.substr(0, cut));
    doc.Let("Name", path.substr(cut + 1));
  }

  testing_support::TempPrefix prefix;
  std::shared_ptr<Fake> normal, dialog, app;
  std::shared_ptr<Connect> connect;
  int depth = 0, relays = 0, plainSaves = 0, saveAsSaves = 0, dialogShows = 0;
};

TEST_F(WordSaving, ThePlainSaveOfAFlaggedDocumentSavesOnceAndCancelsWordsOwn) {
  auto doc = Document("Audit.doc", "C:\\Clients");
  Activate(doc);
  com::Object(connect).Call("SetSaveFlag");
  bool saveAsUI = false;
  EXPECT_TRUE(Relay(com::Object(doc), saveAsUI, false));
  EXPECT_EQ(1, plainSaves);
  EXPECT_EQ(2, relays);  // the add-in's save raised one nested before-save, which let it through
  EXPECT_TRUE((*app)["Visible"].ToBool());
  EXPECT_TRUE(com::Object(doc).Get("AttachedTemplate").ToObject().Get("Saved").ToBool());
  // the flag was used up: the next save is not the add-in's
  EXPECT_FALSE(connect->DocumentBeforeSave(com::Object(doc), saveAsUI, false));
  EXPECT_EQ(1, plainSaves);
}

TEST_F(WordSaving, AFirstSaveGoesThroughWordsSaveAsWithTheTemplatesNameInCapitals) {
  auto doc = Document("Document1", "");
  Activate(doc);
  bool saveAsUI = true;
  EXPECT_TRUE(Relay(com::Object(doc), saveAsUI, true));  // Word's own save is cancelled
  EXPECT_EQ(1, dialogShows);
  EXPECT_EQ("AP100.DOC", (*dialog)["Name"].ToString());
  EXPECT_EQ(1, saveAsSaves);
  EXPECT_EQ("C:\\Clients", com::Object(doc).Get("Path").ToString());
  EXPECT_TRUE(com::Object(doc).Get("Saved").ToBool());
  EXPECT_FALSE(basVLMR::bSuppressSaveAs.IsSet());
}

TEST_F(WordSaving, TheMainApplicationsSaveAsInAHiddenWordGoesAheadAndUsesUpEveryFlag) {
  (*app)["Visible"] = false;
  auto doc = Document("Document1", "");
  Activate(doc);
  for (const char* member : {"SuppressSaveAs", "SetSaveFlag", "SetForceShareFlag"}) com::Object(connect).Call(member);
  bool saveAsUI = true;
  EXPECT_FALSE(Relay(com::Object(doc), saveAsUI, false));
  EXPECT_EQ(0, dialogShows);
  EXPECT_FALSE(basVLMR::bSuppressSaveAs.IsSet());
  EXPECT_FALSE(basVLMR::bSaveFlag.IsSet());
  // nothing is left for the next save of the document: it is not processed
  (*app)["Visible"] = true;
  com::Object(doc).Let("Path", "C:\\Clients");
  saveAsUI = false;
  EXPECT_FALSE(Relay(com::Object(doc), saveAsUI, false));
  EXPECT_EQ(0, plainSaves);
}

TEST_F(WordSaving, FlagsSetForOneDocumentNeitherServeNorLeakIntoAnothersSave) {
  auto created = Document("Letter.doc", "", "OTHR");  // no practice aid: the menu add-in never relays its save
  auto userDoc = Document("Document2", "");
  Activate(created);
  com::Object(connect).Call("SuppressSaveAs");
  com::Object(connect).Call("SetSaveFlag");
  // the user closes the never-saved practice aid: it gets the add-in's Save As all the same
  Activate(userDoc);
  bool saveAsUI = false;
  EXPECT_TRUE(Relay(com::Object(userDoc), saveAsUI, true));
  EXPECT_EQ(1, dialogShows);
  EXPECT_EQ(1, saveAsSaves);
  EXPECT_TRUE(basVLMR::bSaveFlag.For(com::Object(created)));
  EXPECT_FALSE(basVLMR::bSaveFlag.For(com::Object(userDoc)));
}

TEST_F(WordSaving, AClosingSaveUsesUpItsFlagsSoTheUsersNextSaveIsPlain) {
  auto doc = Document("Audit.doc", "C:\\Clients");
  Activate(doc);
  com::Object(connect).Call("SetSaveFlag");
  com::Object(connect).Call("SuppressSaveAs");
  bool saveAsUI = false;
  EXPECT_FALSE(Relay(com::Object(doc), saveAsUI, true));  // Word's own save goes ahead
  EXPECT_EQ(0, plainSaves);
  EXPECT_FALSE(basVLMR::bSaveFlag.IsSet());
  EXPECT_FALSE(basVLMR::bSuppressSaveAs.IsSet());
  EXPECT_FALSE(Relay(com::Object(doc), saveAsUI, false));
  EXPECT_EQ(0, plainSaves);
}

TEST_F(WordSaving, DoingVersionsSkipsTheProcessingOnce) {
  auto doc = Document("Audit.doc", "C:\\Clients");
  Activate(doc);
  com::Object(connect).Call("SetDoingVersions");
  bool saveAsUI = false;
  EXPECT_FALSE(Relay(com::Object(doc), saveAsUI, true));
  EXPECT_FALSE(Relay(com::Object(doc), saveAsUI, true));  // the closing road, flags as they were
  EXPECT_EQ(0, plainSaves);
}

}  // namespace
