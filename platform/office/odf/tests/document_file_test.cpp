#include "office/document_file.h"

#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "win/files.h"

namespace {

using office::DocumentFile;
using office::DocumentKind;
using office::Host;
using office::PropertyType;
namespace builtin = office::builtin;

TEST(DocumentFile, NewSavedAndLoadedKeepsKindPropertiesTemplateAndVariables) {
  testing_support::TempPrefix prefix;
  struct Case {
    DocumentKind kind;
    Host host;
    const char* path;
  } cases[] = {
      {DocumentKind::Text, Host::Word, "C:\\Letter.doc"},
      {DocumentKind::TextTemplate, Host::Word, "C:\\Letter.dot"},
      {DocumentKind::Spreadsheet, Host::Excel, "C:\\Book.xls"},
      {DocumentKind::SpreadsheetTemplate, Host::Excel, "C:\\Book.xlt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto f = DocumentFile::New(c.kind);
    auto& m = f->meta();
    m.SetBuiltIn(builtin::Title, "Engagement letter");
    m.SetBuiltIn(builtin::Author, "Ann");
    m.SetBuiltIn(builtin::Category, "Letters");
    m.SetBuiltIn(builtin::Words, 42);
    m.SetTemplatePath("C:\\Program Files\\KZM\\Templates\\Letter 2004.dot");
    m.SetCustom("KZM_Product_Code", PropertyType::String, "TOVN");
    m.SetCustom("Count", PropertyType::Number, 7);
    m.SetCustom("Rate", PropertyType::Float, 7.0);
    m.SetCustom("Flag", PropertyType::Boolean, true);
    m.SetCustom("When", PropertyType::Date, com::Date::FromParts(2004, 5, 1, 10, 20, 30));
    m.SetVariable("firm", "  ");
    m.SetVariable("ltrdate", "January 1, 1900");
    f->Save(c.path);

    auto g = DocumentFile::Load(c.path, c.host);
    EXPECT_EQ(g->kind(), c.kind);
    const auto& n = g->meta();
    EXPECT_EQ(n.BuiltIn(builtin::Title), com::Variant("Engagement letter"));
    EXPECT_EQ(n.BuiltIn(builtin::Author), com::Variant("Ann"));
    EXPECT_EQ(n.BuiltIn(builtin::Category), com::Variant("Letters"));
    EXPECT_EQ(n.BuiltIn(builtin::Words), com::Variant::Long(42));
    EXPECT_EQ(n.BuiltIn(builtin::Template), com::Variant("Letter 2004.dot"));
    EXPECT_EQ(n.templatePath(), "C:\\Program Files\\KZM\\Templates\\Letter 2004.dot");
    ASSERT_EQ(n.custom().size(), 5u);
    EXPECT_EQ(n.FindCustom("kzm_product_code")->value, com::Variant("TOVN"));
    EXPECT_EQ(n.FindCustom("Count")->value, com::Variant::Long(7));
    EXPECT_EQ(n.FindCustom("Count")->type, PropertyType::Number);
    EXPECT_EQ(n.FindCustom("Rate")->value, com::Variant(7.0));
    EXPECT_EQ(n.FindCustom("Rate")->type, PropertyType::Float);
    EXPECT_EQ(n.FindCustom("Flag")->value, com::Variant(true));
    EXPECT_EQ(n.FindCustom("When")->value, com::Variant(com::Date::FromParts(2004, 5, 1, 10, 20, 30)));
    EXPECT_EQ(n.GetVariable("FIRM"), std::optional<std::string>("  "));
    EXPECT_EQ(n.GetVariable("ltrdate"), std::optional<std::string>("January 1, 1900"));
    // Saved again, the bytes are the same.
    EXPECT_EQ(g->Serialize(), f->Serialize());
  }
}

}  // namespace
