// The Word model in the installed host: a document made on a template, changed through the object
// model, saved and closed, then opened by a fresh host process with the same content and properties.
#include <gtest/gtest.h>

#include "host_machine.h"
#include "testing/error_of.h"
#include "win/files.h"

namespace {

using office::Host;
using namespace office_test;

using WordHost = HostMachine;

std::string TextOf(const com::Object& doc) { return doc.Get("Content").ToObject().Get("Text").ToString(); }

TEST_F(WordHost, ADocumentOnATemplateChangedThroughTheModelReopensInAFreshHost) {
  win::CreateDirectory("C:\\Templates");
  win::CreateDirectory("C:\\Work");
  {
    // the template, made by the host itself
    com::Object app = com::CreateObject("Word.Application");
    EXPECT_EQ(4248, testing_support::ErrorOf([&] { app.Get("Selection"); }));
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object sel = app.Get("Selection").ToObject();
    sel.Call("TypeText", "Audit program\rStep one");
    EXPECT_FALSE(doc.Get("Saved").ToBool());
    com::Object step = doc.Get("Styles").ToObject().Call("Add", "KZM Step").ToObject();
    step.Get("Font").ToObject().Let("Bold", true);
    doc.Call("Range", 0, 13).ToObject().Let("Style", "KZM Step");
    doc.Get("CustomDocumentProperties").ToObject().Call("Add", "KZM_Product_Code", false, 4, "VRAX");
    doc.Get("Variables").ToObject().Call("Add", "ClientName", "Placeholder");
    doc.Call("SaveAs", "C:\\Templates\\AP.dot", 1);
    doc.Call("Close");
    app.Call("Quit");
  }
  ASSERT_TRUE(WaitForHostCount(Host::Word, 0));

  com::Object app = com::CreateObject("Word.Application");
  EXPECT_EQ(72.0, app.Call("InchesToPoints", 1).ToDouble());
  com::Object doc = app.Get("Documents").ToObject().Call("Add", "C:\\Templates\\AP.dot").ToObject();
  EXPECT_EQ("Audit program\rStep one\r", TextOf(doc));
  EXPECT_TRUE(doc.Get("Saved").ToBool());
  EXPECT_EQ("AP.dot", doc.Get("AttachedTemplate").ToObject().Get("Name").ToString());
  // a change of view is no change of the document
  app.Get("ActiveWindow").ToObject().Get("View").ToObject().Let("ShowAll", true);
  EXPECT_TRUE(doc.Get("Saved").ToBool());
  com::Object sel = app.Get("Selection").ToObject();
  sel.Call("EndKey", 6);
  sel.Call("TypeParagraph");
  com::Object table = doc.Get("Tables").ToObject().Call("Add", sel.Get("Range"), 2, 2).ToObject();
  EXPECT_FALSE(doc.Get("Saved").ToBool());
  table.Call("Cell", 2, 2).ToObject().Get("Range").ToObject().Let("Text", "Signed off");
  doc.Get("Bookmarks").ToObject().Call("Add", "Heading", doc.Call("Range", 0, 5));
  doc.Get("Variables").ToObject().Call("Item", "ClientName").ToObject().Let("Value", "Ridgeway Partners");
  doc.Get("BuiltinDocumentProperties").ToObject().Call("Item", "Title").ToObject().Let("Value", "Program");
  const std::string text = TextOf(doc);
  doc.Call("SaveAs", "C:\\Work\\Program.doc");
  EXPECT_TRUE(doc.Get("Saved").ToBool());
  doc.Call("Close");
  app.Call("Quit");
  ASSERT_TRUE(WaitForHostCount(Host::Word, 0));

  com::Object fresh = com::CreateObject("Word.Application");
  com::Object opened = fresh.Get("Documents").ToObject().Call("Open", "C:\\Work\\Program.doc").ToObject();
  EXPECT_EQ(text, TextOf(opened));
  EXPECT_TRUE(opened.Get("Saved").ToBool());
  EXPECT_EQ("Signed off\r\a", opened.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Cell", 2, 2).ToObject()
                                   .Get("Range").ToObject().Get("Text").ToString());
  EXPECT_EQ("KZM Step", opened.Call("Range", 0, 1).ToObject().Get("Style").ToObject().Get("NameLocal").ToString());
  EXPECT_TRUE(opened.Get("Styles").ToObject().Call("Item", "KZM Step").ToObject().Get("Font").ToObject().Get("Bold").ToBool());
  EXPECT_EQ("Audit", opened.Get("Bookmarks").ToObject().Call("Item", "Heading").ToObject().Get("Range").ToObject()
                         .Get("Text").ToString());
  EXPECT_EQ("Ridgeway Partners", opened.Get("Variables").ToObject().Call("Item", "ClientName").ToObject().Get("Value").ToString());
  EXPECT_EQ("VRAX", opened.Get("CustomDocumentProperties").ToObject().Call("Item", "KZM_Product_Code").ToObject()
                        .Get("Value").ToString());
  EXPECT_EQ("Program", opened.Get("BuiltinDocumentProperties").ToObject().Call("Item", "Title").ToObject().Get("Value").ToString());
  EXPECT_EQ("AP.dot", opened.Get("AttachedTemplate").ToObject().Get("Name").ToString());
  // the model's selection is the window's and the application's
  fresh.Get("Selection").ToObject().Call("TypeText", "New ");
  EXPECT_FALSE(opened.Get("Saved").ToBool());
  EXPECT_EQ("New Audit", opened.Get("ActiveWindow").ToObject().Get("Selection").ToObject().Get("Document").ToObject()
                             .Call("Range", 0, 9).ToObject().Get("Text").ToString());
  opened.Call("Close", 0);
}

}  // namespace
