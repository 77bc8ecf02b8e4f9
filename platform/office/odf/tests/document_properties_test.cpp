/*
 * Tests the two property collections that DocumentProperties::Create builds over one shared
 * office::Metadata: the custom one and the 30 built-in ones. Each collection is driven only
 * through its COM-style members (Count, Item, Add, Value, Name, Type, Let, Delete, For Each), and
 * each result is then checked against the Metadata itself. Every successful change calls the
 * collection's callback once. The tests count those calls through Fixture::changes, resetting it
 * to 0 before the steps they count.
 */
#include "office/document_properties.h"

#include <gtest/gtest.h>

#include "office/document_file.h"
#include "testing/error_of.h"
#include "win/casefold.h"

namespace {

using com::Object;
using com::Variant;
using office::DocumentProperties;
using office::kPropertyError;
using testing_support::ErrorOf;

// Both collections share one Metadata, so a write through either one shows in meta. The members
// are initialized in declaration order, so meta and changes exist before the lambdas that use
// them.
struct Fixture {
  std::shared_ptr<office::Metadata> meta = std::make_shared<office::Metadata>();
  int changes = 0;
  // The lambdas capture this, so a Fixture must stay where it was built: a copy's callbacks would
  // still count into the original.
  Object custom = DocumentProperties::Create(meta, DocumentProperties::Custom, [this] { ++changes; });
  Object builtIn = DocumentProperties::Create(meta, DocumentProperties::BuiltIn, [this] { ++changes; });
};

// Item takes either a 1-based position or a name.
Object ItemOf(const Object& collection, Variant index) { return collection.Get("Item", index).ToObject(); }

TEST(DocumentProperties, AddThenItemByPositionAndByNameIgnoringCase) {
  Fixture f;
  EXPECT_EQ(f.custom.Get("Count").ToLong(), 0);
  // The arguments are name, link-to-content, type and value; type 4 stores text.
  Object added = f.custom.Call("Add", "KZM_Product_Code", false, 4, "VRAX").ToObject();
  EXPECT_EQ(added.Get("Name").ToString(), "KZM_Product_Code");
  f.custom.Call("Add", "KZM_Template_Version", false, 4, "2004");
  // One callback per successful Add: two adds give 2.
  EXPECT_EQ(f.changes, 2);
  EXPECT_EQ(f.custom.Get("Count").ToLong(), 2);
  EXPECT_EQ(ItemOf(f.custom, 2).Get("Name").ToString(), "KZM_Template_Version");
  // The name lookup ignores case.
  EXPECT_EQ(ItemOf(f.custom, "kzm_product_code").Get("Value"), Variant("VRAX"));
  // The default members: properties(name) is Item, and a property's value is Value.
  Variant item = com::InvokeId(f.custom, com::DISPID_VALUE, com::DISPATCH_PROPERTYGET, {Variant("KZM_Template_Version")});
  EXPECT_EQ(item.ToString(), "2004");
  // For Each walks them in order.
  std::vector<std::string> names;
  for (const Variant& v : com::ForEach(f.custom)) names.push_back(v.ToObject().Get("Name").ToString());
  EXPECT_EQ(names, (std::vector<std::string>{"KZM_Product_Code", "KZM_Template_Version"}));
  // The data is the document's.
  EXPECT_EQ(f.meta->FindCustom("KZM_PRODUCT_CODE")->value, Variant("VRAX"));
}

// The type codes, as the cases show: 1 long, 2 boolean, 3 date, 4 text, 5 double. For example, -1
// given with type 2 is stored as true.
TEST(DocumentProperties, AddOfEachTypeConvertsTheValue) {
  struct Case {
    int type;
    Variant given;
    Variant stored;
  } cases[] = {
      {1, Variant("12"), Variant::Long(12)},
      {2, Variant(-1), Variant(true)},
      {3, Variant("5/1/2004"), Variant(com::Date::FromParts(2004, 5, 1))},
      {4, Variant(2004), Variant("2004")},
      {5, Variant("2.5"), Variant(2.5)},
  };
  Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Names P1 to P5 are distinct, so no case trips the duplicate-name error.
    std::string name = "P" + std::to_string(c.type);
    Object p = f.custom.Call("Add", name, false, c.type, c.given).ToObject();
    EXPECT_EQ(p.Get("Type").ToLong(), c.type);
    EXPECT_EQ(p.Get("Value"), c.stored);
  }
  // Without a type, the value's own.
  EXPECT_EQ(f.custom.Call("Add", "Typed", false, Variant::Missing(), 3.5).ToObject().Get("Type").ToLong(), 5);
  // Named arguments with Type left out: the text "x" gives type 4.
  EXPECT_EQ(f.custom.Call("Add", com::Named("Name", "Named"), com::Named("LinkToContent", false),
                          com::Named("Value", "x"))
                .ToObject()
                .Get("Type")
                .ToLong(),
            4);
}

TEST(DocumentProperties, ErrorsAsOfficeRaisesThem) {
  Fixture f;
  f.custom.Call("Add", "Existing", false, 4, "a");
  // Taken before the failures, so the check at the end shows they left its value "a".
  Object existing = ItemOf(f.custom, "Existing");
  struct Case {
    const char* what;
    std::function<void()> call;
    long number;
  } cases[] = {
      {"Add of an existing name, in another case", [&] { f.custom.Call("Add", "EXISTING", false, 4, "b"); },
       kPropertyError},
      {"Item of a missing name", [&] { ItemOf(f.custom, "Missing"); }, 5},
      {"Item 0", [&] { ItemOf(f.custom, 0); }, 5},
      {"Item past the end", [&] { ItemOf(f.custom, 2); }, 5},
      {"built-in Item of a missing name", [&] { ItemOf(f.builtIn, "Missing"); }, 5},
      {"Add with type 6", [&] { f.custom.Call("Add", "T6", false, 6, "x"); }, 5},
      {"Add without a value", [&] { f.custom.Call("Add", "NoValue", false, 4); }, 5},
      {"Add with an empty name", [&] { f.custom.Call("Add", "", false, 4, "x"); }, 5},
      {"Add of a number that is not one", [&] { f.custom.Call("Add", "N", false, 1, "abc"); }, 13},
      {"Add to the built-in ones", [&] { f.builtIn.Call("Add", "X", false, 4, "x"); }, kPropertyError},
      {"Delete of a built-in one", [&] { ItemOf(f.builtIn, 1).Call("Delete"); }, kPropertyError},
      {"rename of a built-in one", [&] { ItemOf(f.builtIn, 1).Let("Name", "X"); }, kPropertyError},
      {"a value of the wrong type", [&] { f.custom.Call("Add", "D", false, 3, "1/1/2000").ToObject().Let("Value", "x"); },
       13},
      {"an unset built-in date", [&] { ItemOf(f.builtIn, "Last Print Date").Get("Value"); }, kPropertyError},
      {"a required argument left out", [&] { f.custom.Call("Add", "OnlyName"); }, 449},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases run in order. "Item past the end" asks for 2 while only "Existing" is present,
    // before the "D" case adds a second property.
    EXPECT_EQ(ErrorOf(c.call), c.number);
  }
  // Nothing was added by the failures but the one "D" that was valid.
  EXPECT_EQ(f.custom.Get("Count").ToLong(), 2);
  EXPECT_EQ(existing.Get("Value"), Variant("a"));
}

TEST(DocumentProperties, ValueNameTypeLetAndDeleteChangeTheDocumentAndCallBack) {
  Fixture f;
  Object p = f.custom.Call("Add", "Version", false, 4, "2003").ToObject();
  // Reset after the Add so that only the lets below are counted.
  f.changes = 0;
  // A number let into a type-4 property is stored as the text "2004".
  p.Let("Value", 2004);
  EXPECT_EQ(f.meta->FindCustom("Version")->value, Variant("2004"));
  // The rename goes through another object found by a lower-case name, and p sees it, so both
  // objects stand for the same property.
  ItemOf(f.custom, "version").Let("Name", "KZM_Template_Version");
  EXPECT_EQ(p.Get("Name").ToString(), "KZM_Template_Version");
  // Changing Type to 1 converts the stored "2004" to Long 2004.
  p.Let("Type", 1);
  EXPECT_EQ(p.Get("Value"), Variant::Long(2004));
  EXPECT_EQ(f.changes, 3);
  f.custom.Call("Add", "Other", false, 4, "x");
  // "other" matches "Other" ignoring case, so the rename raises. The count went 3 to 4 only from
  // the Add above.
  EXPECT_EQ(ErrorOf([&] { p.Let("Name", "other"); }), kPropertyError);
  EXPECT_EQ(f.changes, 4);

  p.Call("Delete");
  EXPECT_EQ(f.changes, 5);
  EXPECT_EQ(f.custom.Get("Count").ToLong(), 1);
  EXPECT_EQ(f.meta->FindCustom("KZM_Template_Version"), nullptr);
  // The deleted one's object raises on every use.
  for (const char* member : {"Value", "Name", "Type"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(ErrorOf([&] { p.Get(member); }), kPropertyError);
  }
  // A second Delete raises and does not call back, so the count stays 5.
  EXPECT_EQ(ErrorOf([&] { p.Call("Delete"); }), kPropertyError);
  EXPECT_EQ(f.changes, 5);
}

// A let that leaves a property as it was is no change: a document opened and given its own values
// again stays saved.
TEST(DocumentProperties, ALetOfTheSameValueOrNameChangesNothing) {
  Fixture f;
  Object text = f.custom.Call("Add", "KZM_Template_Client_Name", false, 4, "Acme Corp").ToObject();
  Object number = f.custom.Call("Add", "Count", false, 1, 7).ToObject();
  ItemOf(f.builtIn, 1).Let("Value", "Plan");
  f.changes = 0;
  text.Let("Value", "Acme Corp");
  // "7" is converted to Long 7 first, equals the stored value, and so counts as no change.
  number.Let("Value", "7");  // converted to the property's type first
  text.Let("Name", "KZM_Template_Client_Name");
  // The same value that was set before changes was reset.
  ItemOf(f.builtIn, 1).Let("Value", "Plan");
  EXPECT_EQ(f.changes, 0);
  text.Let("Value", "Acme Corp.");
  // The no-change test compares names exactly, so a case-only respelling is a change. It is also
  // allowed, unlike a rename onto another property's name.
  text.Let("Name", "kzm_template_client_name");  // another spelling is a change
  ItemOf(f.builtIn, 1).Let("Value", "Plan 2");
  EXPECT_EQ(f.changes, 3);
}

TEST(DocumentProperties, BuiltInOnesByOfficeIndexWithTheTemplateAtSix) {
  Fixture f;
  EXPECT_EQ(f.builtIn.Get("Count").ToLong(), 30);
  f.meta->SetTemplatePath("C:\\Program Files\\Common Files\\KZM\\Templates\\Audit Program.dot");
  // The Template property reads only the last component of the template path.
  EXPECT_EQ(ItemOf(f.builtIn, 6).Get("Value"), Variant("Audit Program.dot"));
  EXPECT_EQ(ItemOf(f.builtIn, 6).Get("Name").ToString(), "Template");
  struct Case {
    int index;
    const char* name;
    int type;
  } cases[] = {{1, "Title", 4},         {3, "Author", 4},           {7, "Last Author", 4},
               {11, "Creation Date", 3}, {12, "last save time", 3},  {15, "Number of Words", 1},
               {18, "Category", 4},      {30, "Number of Characters (with spaces)", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object byName = ItemOf(f.builtIn, c.name);
    // Compared ignoring case because the cases spell some names, such as "last save time", in
    // another case.
    EXPECT_TRUE(win::NamesEqualNoCase(byName.Get("Name").ToString(), c.name));
    EXPECT_EQ(ItemOf(f.builtIn, c.index).Get("Name").ToString(), byName.Get("Name").ToString());
    EXPECT_EQ(byName.Get("Type").ToLong(), c.type);
  }
  // An unset text reads as empty; a set one as its value, in the document.
  EXPECT_EQ(ItemOf(f.builtIn, "Title").Get("Value"), Variant(""));
  f.changes = 0;
  ItemOf(f.builtIn, "Title").Let("Value", "Engagement Letter");
  // "17" is converted to Long 17, since Number of Words is type 1.
  ItemOf(f.builtIn, "Number of Words").Let("Value", "17");
  EXPECT_EQ(f.changes, 2);
  EXPECT_EQ(f.meta->BuiltIn(office::builtin::Title), Variant("Engagement Letter"));
  EXPECT_EQ(f.meta->BuiltIn(office::builtin::Words), Variant::Long(17));
  EXPECT_EQ(com::ForEach(f.builtIn).size(), 30u);
}

TEST(DocumentProperties, CollectionsOutliveTheirDocumentFile) {
  Object custom;
  {
    auto file = office::DocumentFile::New(office::DocumentKind::Text);
    // Create takes the metadata by shared pointer and no callback here, so the collection keeps
    // the data alive after the file is gone.
    custom = DocumentProperties::Create(file->metaPtr(), DocumentProperties::Custom);
    custom.Call("Add", "A", false, 4, "x");
    EXPECT_EQ(file->meta().custom().size(), 1u);
  }
  EXPECT_EQ(ItemOf(custom, "A").Get("Value"), Variant("x"));
}

}  // namespace
