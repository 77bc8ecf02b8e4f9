// The COM collections CustomDocumentProperties and BuiltInDocumentProperties over a document's
// Metadata, and their DocumentProperty items.
//
//   auto custom = office::DocumentProperties::Create(file->metaPtr(), office::DocumentProperties::Custom,
//                                                    [doc] { doc->SetSaved(false); }, docObject);
//   custom.Call("Add", "KZM_Product_Code", false, 4, "VRAX");
//   custom.Get("Item", "kzm_product_code").ToObject().Get("Value");   // "VRAX"
//
// DocumentProperties: Count, Item(Index) (default member; a number is the 1-based position, a text
// the name ignoring case), For Each, Add(Name, LinkToContent, [Type], [Value], [LinkSource]) returning
// the new DocumentProperty, Parent, Application.
// DocumentProperty: Name (let for custom ones), Value (default member; get and let, converted to the
// type), Type (msoPropertyType 1 number, 2 Boolean, 3 date, 4 string, 5 float; let for custom ones),
// LinkToContent, LinkSource, Delete, Parent (the collection), Application.
//
// Errors (vb::Error):
//   5            Item of a missing name or of a position out of range; Add with a Type outside 1..5, an
//                empty name, or neither a value nor LinkToContent
//   13           a value that does not convert to the property's type
//   -2147467259  Add of a name that exists; Add to, Delete of or a rename among the built-in ones; a
//                rename to an existing name; any use of a deleted property; the Value of a built-in
//                date or number that was never set (as Office raises for an unset Last Print Date)
// Every change (Add, Delete, Value/Name/Type let) calls the changed callback afterwards.
#pragma once
#include <functional>
#include <memory>

#include "com/dispatch.h"
#include "office/metadata.h"

namespace office {

class DocumentProperties : public com::DispatchBase {
 public:
  enum Which { BuiltIn, Custom };

  // parent: the document or workbook (Parent); application: the host's Application (Application).
  static com::Object Create(std::shared_ptr<Metadata> meta, Which which, std::function<void()> changed = {},
                            com::Object parent = {}, com::Object application = {});

  DocumentProperties(std::shared_ptr<Metadata> meta, Which which, std::function<void()> changed,
                     com::Object parent, com::Object application);

  Which which() const { return which_; }
  long Count() const;
  // The item by position (1-based) or name; raises as Item does.
  com::Object Item(const com::Variant& index);

 private:
  com::Object itemAt(long position);
  com::Object objectFor(const std::shared_ptr<Property>& property, int builtInIndex);
  std::shared_ptr<Metadata> meta_;
  Which which_;
  std::function<void()> changed_;
  std::weak_ptr<com::Dispatch> parent_;  // weak: the document holds its collections
  std::weak_ptr<com::Dispatch> application_;
};

// Office's number for a failed document-property call (E_FAIL).
constexpr long kPropertyError = -2147467259;

}  // namespace office
