// LibreOffice opens the files (skipped where it is not installed): each is converted to its flat form
// by soffice, and what it wrote is read back here.
#include <gtest/gtest.h>

#include "office/document_file.h"
#include "testing/libreoffice.h"
#include "testing/temp_prefix.h"
#include "win/files.h"

namespace {

using office::DocumentFile;
using office::DocumentKind;
using office::Host;
using office::PropertyType;
namespace builtin = office::builtin;

// Builds a text template and a spreadsheet with built-in and custom properties and variables,
// saves them, has soffice convert each to flat form, then loads the output and checks what
// survived.
TEST(DocumentFileLibreOffice, OpensTheTextAndSpreadsheetFilesWithTheirPropertiesAndVariables) {
  // Skips the test when LibreOffice is missing.
  KITRA_REQUIRE_LIBREOFFICE();
  testing_support::TempPrefix prefix;
  // DocumentFile works on C: paths under the prefix, while soffice is handed their prefix.host
  // forms.
  ASSERT_TRUE(win::CreateDirectory("C:\\lo"));

  auto text = DocumentFile::New(DocumentKind::TextTemplate);
  text->meta().SetBuiltIn(builtin::Title, "Engagement Letter");
  text->meta().SetCustom("KZM_Product_Code", PropertyType::String, "TOVN");
  // Stored as a Number, but only its text is checked on read-back.
  text->meta().SetCustom("KZM_Template_Version", PropertyType::Number, 2004);
  // Only the file name, "Letter.dot", is expected back as the Template property.
  text->meta().SetTemplatePath("C:\\Templates\\Letter.dot");
  text->meta().SetVariable("firm", "Kitra & Co");
  // A field that shows the variable, as the letters have.
  xmlNodePtr p = xmlNewTextChild(text->Content(), text->Ns(office::ns::kText), BAD_CAST "p", BAD_CAST "Dear ");
  xmlNodePtr field = xmlNewTextChild(p, text->Ns(office::ns::kText), BAD_CAST "user-field-get", BAD_CAST "Kitra & Co");
  xmlSetNsProp(field, text->Ns(office::ns::kText), BAD_CAST "name", BAD_CAST "firm");
  text->Save("C:\\lo\\Letter.dot");

  auto sheet = DocumentFile::New(DocumentKind::Spreadsheet);
  sheet->meta().SetCustom("KZM_Product_Code", PropertyType::String, "VRAX");
  sheet->meta().SetCustom("Accepted", PropertyType::Boolean, true);
  sheet->meta().SetVariable("client", "Smith");
  sheet->Save("C:\\lo\\Book.xls");

  std::string out = prefix.host("C:\\lo\\out");
  testing_support::LibreOffice lo(prefix.dir());
  // Each conversion writes into out, under the input's name with the new extension, which is what
  // the loads below open. On failure, soffice's output is printed.
  ASSERT_TRUE(lo.Convert(prefix.host("C:\\lo\\Letter.dot"), "fodt", out)) << lo.LastOutput();
  ASSERT_TRUE(lo.Convert(prefix.host("C:\\lo\\Book.xls"), "fods", out)) << lo.LastOutput();

  auto t = DocumentFile::Load("C:\\lo\\out\\Letter.fodt", Host::Word);
  EXPECT_EQ(t->meta().BuiltIn(builtin::Title), com::Variant("Engagement Letter"));
  ASSERT_NE(t->meta().FindCustom("KZM_Product_Code"), nullptr);
  EXPECT_EQ(t->meta().FindCustom("KZM_Product_Code")->value, com::Variant("TOVN"));
  ASSERT_NE(t->meta().FindCustom("KZM_Template_Version"), nullptr);
  // Compared as text, so the check holds whatever numeric Variant the read-back yields.
  EXPECT_EQ(t->meta().FindCustom("KZM_Template_Version")->value.ToString(), "2004");
  EXPECT_EQ(t->meta().BuiltIn(builtin::Template), com::Variant("Letter.dot"));
  EXPECT_EQ(t->meta().GetVariable("firm"), std::optional<std::string>("Kitra & Co"));

  auto s = DocumentFile::Load("C:\\lo\\out\\Book.fods", Host::Excel);
  ASSERT_NE(s->meta().FindCustom("KZM_Product_Code"), nullptr);
  EXPECT_EQ(s->meta().FindCustom("KZM_Product_Code")->value, com::Variant("VRAX"));
  ASSERT_NE(s->meta().FindCustom("Accepted"), nullptr);
  // The boolean custom property must come back as true, not as text.
  EXPECT_EQ(s->meta().FindCustom("Accepted")->value, com::Variant(true));
  EXPECT_EQ(s->meta().GetVariable("client"), std::optional<std::string>("Smith"));
}

}  // namespace
