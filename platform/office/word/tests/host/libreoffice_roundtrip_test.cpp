// The other way round: a document the Word host saved, opened and saved again by LibreOffice as flat
// ODF, opens in a fresh Word host with what LibreOffice keeps of it. LibreOffice keeps the text, the
// table, the paragraph styles with their parents, the custom properties, the title and the
// variables (user fields); it drops what ODF has no element for and the host keeps in its own
// namespace (the attached template's record, document-level settings of its own).
#include <gtest/gtest.h>


#include "com/com.h"
#include "com/dispatch.h"
#include "host_machine.h"
#include "testing/libreoffice.h"
#include "win/files.h"

namespace {

using office_test::HostMachine;
using WordThroughLibreOffice = HostMachine;

com::Object Item(const com::Object& collection, const com::Variant& index) {
  return collection.Call("Item", index).ToObject();
}

TEST_F(WordThroughLibreOffice, ADocumentSavedAgainByLibreOfficeOpensWithItsTextTablesStylesPropertiesAndVariables) {
  KITRA_REQUIRE_LIBREOFFICE();
  ASSERT_TRUE(win::CreateDirectory("C:\\peer"));
  {
    com::Object app = com::CreateObject("Word.Application");
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object styles = doc.Get("Styles").ToObject();
    com::Object heading = styles.Call("Add", "Peer Heading", 1L).ToObject();
    heading.Let("BaseStyle", "Normal");
    com::Object sel = app.Get("Selection").ToObject();
    sel.Call("TypeText", "Engagement of Ridgeway Partners");
    sel.Let("Style", "Peer Heading");
    sel.Call("TypeParagraph");
    sel.Let("Style", "Normal");
    sel.Call("TypeText", "Scope of the work");
    sel.Call("TypeParagraph");
    com::Object table = doc.Get("Tables").ToObject().Call("Add", sel.Get("Range"), 2L, 2L).ToObject();
    table.Call("Cell", 1L, 1L).ToObject().Get("Range").ToObject().Let("Text", "Step");
    table.Call("Cell", 2L, 2L).ToObject().Get("Range").ToObject().Let("Text", "Done");
    doc.Get("CustomDocumentProperties").ToObject().Call("Add", "KZM_Template_Client_Name", false, 4L,
                                                        "Ridgeway Partners");
    Item(doc.Get("BuiltInDocumentProperties").ToObject(), "Title").Let("Value", "Peer letter");
    doc.Get("Variables").ToObject().Call("Add", "clientname", "Ridgeway Partners");
    doc.Call("SaveAs", "C:\\peer\\Letter.doc");
    doc.Call("Close", 0L);
    app.Call("Quit", 0L);
  }
  ASSERT_TRUE(WaitForHostCount(office::Host::Word, 0));

  testing_support::LibreOffice lo(m.dir());
  ASSERT_TRUE(lo.SaveAgain(m.prefix().host("C:\\peer\\Letter.doc"), "fodt", m.prefix().host("C:\\peer\\Back.doc")))
      << lo.LastOutput();

  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Open", "C:\\peer\\Back.doc").ToObject();
  std::string text = doc.Get("Content").ToObject().Get("Text").ToString();
  EXPECT_NE(std::string::npos, text.find("Engagement of Ridgeway Partners")) << text;
  EXPECT_NE(std::string::npos, text.find("Scope of the work")) << text;
  ASSERT_EQ(1, doc.Get("Tables").ToObject().Get("Count").ToLong());
  com::Object table = Item(doc.Get("Tables").ToObject(), 1L);
  EXPECT_EQ(2, table.Get("Rows").ToObject().Get("Count").ToLong());
  EXPECT_EQ(2, table.Get("Columns").ToObject().Get("Count").ToLong());
  EXPECT_EQ(0u, table.Call("Cell", 1L, 1L).ToObject().Get("Range").ToObject().Get("Text").ToString().rfind("Step", 0));
  EXPECT_EQ(0u, table.Call("Cell", 2L, 2L).ToObject().Get("Range").ToObject().Get("Text").ToString().rfind("Done", 0));
  com::Object heading = Item(doc.Get("Styles").ToObject(), "Peer Heading");
  EXPECT_EQ("Normal", heading.Get("BaseStyle").ToString());
  com::Object first = Item(doc.Get("Paragraphs").ToObject(), 1L);
  EXPECT_EQ("Peer Heading", first.Get("Style").ToString());
  EXPECT_EQ("Ridgeway Partners",
            Item(doc.Get("CustomDocumentProperties").ToObject(), "KZM_Template_Client_Name").Get("Value").ToString());
  EXPECT_EQ("Peer letter", Item(doc.Get("BuiltInDocumentProperties").ToObject(), "Title").Get("Value").ToString());
  EXPECT_EQ("Ridgeway Partners", Item(doc.Get("Variables").ToObject(), "clientname").Get("Value").ToString());
  doc.Call("Close", 0L);
  app.Call("Quit", 0L);
}

}  // namespace
