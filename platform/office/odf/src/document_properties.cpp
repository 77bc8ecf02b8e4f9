// DocumentProperties and DocumentProperty over a document's metadata.
#include "office/document_properties.h"

namespace office {

using com::Args;
using com::Variant;

namespace {

[[noreturn]] void Fail() { com::RaiseError(kPropertyError, {}, "Automation error\nUnspecified error"); }

Variant Held(const std::weak_ptr<com::Dispatch>& p) { return Variant(com::Object(p.lock())); }

// The type Add gives a property when no Type is passed: the value's own.
bool TypeOfValue(const Variant& v, PropertyType* type) {
  switch (v.Type()) {
    case com::vbString: *type = PropertyType::String; return true;
    case com::vbBoolean: *type = PropertyType::Boolean; return true;
    case com::vbDate: *type = PropertyType::Date; return true;
    case com::vbByte:
    case com::vbInteger:
    case com::vbLong: *type = PropertyType::Number; return true;
    case com::vbSingle:
    case com::vbDouble:
    case com::vbCurrency: *type = PropertyType::Float; return true;
    default: return false;
  }
}

class DocumentProperty : public com::DispatchBase {
 public:
  DocumentProperty(std::shared_ptr<Metadata> meta, std::shared_ptr<Property> property, int builtIn,
                   std::function<void()> changed, com::Object parent, std::weak_ptr<com::Dispatch> application)
      : DispatchBase("DocumentProperty"),
        meta_(std::move(meta)),
        p_(std::move(property)),
        builtIn_(builtIn),
        changed_(std::move(changed)),
        parent_(std::move(parent)),
        application_(std::move(application)) {
    AddProperty("Name", [this](Args&) { return Variant(live().name); },
                [this](Args&, const Variant& v) { Rename(v.ToString()); });
    AddProperty("Value", [this](Args&) { return Value(); }, [this](Args&, const Variant& v) { SetValue(v); });
    AddProperty("Type", [this](Args&) { return Variant::Long(static_cast<int>(live().type)); },
                [this](Args&, const Variant& v) { SetType(v.ToLong()); });
    AddProperty("LinkToContent", [this](Args&) { return Variant(live().linkToContent); },
                [this](Args&, const Variant& v) {
                  custom().linkToContent = v.ToBool();
                  Changed();
                });
    AddProperty("LinkSource", [this](Args&) { return Variant(live().linkSource); },
                [this](Args&, const Variant& v) {
                  custom().linkSource = v.ToString();
                  Changed();
                });
    AddMethod("Delete", [this](Args&) {
      custom();  // raises for a built-in or a deleted one
      meta_->RemoveCustom(p_);
      Changed();
      return Variant();
    });
    AddProperty("Parent", [this](Args&) { live(); return Variant(parent_); });
    AddProperty("Application", [this](Args&) { live(); return Held(application_); });
    SetDefaultMember("Value");
  }

 private:
  Property& live() {
    if (p_->deleted) Fail();
    return *p_;
  }
  Property& custom() {
    if (builtIn_ > 0) Fail();
    return live();
  }
  void Changed() {
    if (changed_) changed_();
  }
  Variant Value() {
    Property& p = live();
    if (builtIn_ == 0) return p.value;
    Variant v = meta_->BuiltIn(builtIn_);
    if (v.IsEmpty()) {
      // An unset text reads as ""; an unset date or number has no value, as in Office.
      if (p.type != PropertyType::String) Fail();
      return Variant(std::string());
    }
    return v;
  }
  // A let that leaves the value as it was changes nothing: the document stays saved.
  void SetValue(const Variant& v) {
    Property& p = live();
    if (builtIn_ > 0) {
      Variant value = v.IsEmpty() ? Variant(ConvertProperty(p.type, v)) : v;
      if (meta_->BuiltIn(builtIn_) == value) return;
      meta_->SetBuiltIn(builtIn_, value);
    } else {
      Variant value = ConvertProperty(p.type, v);
      if (p.value == value) return;
      p.value = std::move(value);
    }
    Changed();
  }
  void Rename(const std::string& name) {
    Property& p = custom();
    if (name.empty()) com::RaiseError(com::err::InvalidProcedureCall);
    auto other = meta_->FindCustom(name);
    if (other && other != p_) Fail();
    if (p.name == name) return;
    p.name = name;
    Changed();
  }
  void SetType(long type) {
    Property& p = custom();
    if (!IsPropertyType(type)) com::RaiseError(com::err::InvalidProcedureCall);
    Variant v = ConvertProperty(static_cast<PropertyType>(type), p.value);
    p.type = static_cast<PropertyType>(type);
    p.value = std::move(v);
    Changed();
  }

  std::shared_ptr<Metadata> meta_;
  std::shared_ptr<Property> p_;
  int builtIn_;
  std::function<void()> changed_;
  com::Object parent_;  // the collection
  std::weak_ptr<com::Dispatch> application_;
};

}  // namespace

com::Object DocumentProperties::Create(std::shared_ptr<Metadata> meta, Which which, std::function<void()> changed,
                                       com::Object parent, com::Object application) {
  return com::Object(std::make_shared<DocumentProperties>(std::move(meta), which, std::move(changed),
                                                          std::move(parent), std::move(application)));
}

DocumentProperties::DocumentProperties(std::shared_ptr<Metadata> meta, Which which, std::function<void()> changed,
                                       com::Object parent, com::Object application)
    : DispatchBase("DocumentProperties"),
      meta_(std::move(meta)),
      which_(which),
      changed_(std::move(changed)),
      parent_(parent.ptr()),
      application_(application.ptr()) {
  AddProperty("Count", [this](Args&) { return Variant::Long(static_cast<std::int32_t>(Count())); });
  AddProperty("Item", [this](Args& a) { return Variant(Item(a[0])); }, {}, {}, {"Index As Variant"});
  AddMethod("Add", [this](Args& a) {
    if (which_ == BuiltIn) Fail();
    std::string name = a.String(0);
    bool linked = a.Bool(1);
    if (name.empty()) com::RaiseError(com::err::InvalidProcedureCall);
    PropertyType type = PropertyType::String;
    if (!a.IsMissing(2)) {
      long t = a[2].ToLong();
      if (!IsPropertyType(t)) com::RaiseError(com::err::InvalidProcedureCall);
      type = static_cast<PropertyType>(t);
    } else if (a.IsMissing(3) || !TypeOfValue(a[3], &type)) {
      com::RaiseError(com::err::InvalidProcedureCall);
    }
    if (a.IsMissing(3) && !linked) com::RaiseError(com::err::InvalidProcedureCall);
    if (linked && a.IsMissing(4)) com::RaiseError(com::err::InvalidProcedureCall);
    if (meta_->FindCustom(name)) Fail();
    Variant value = a.IsMissing(3) ? ConvertProperty(type, Variant()) : a[3];
    auto p = meta_->AddCustom(name, type, value, linked, linked ? a[4].ToString() : std::string());
    if (!p) Fail();
    if (changed_) changed_();
    return Variant(objectFor(p, 0));
  }, {"Name As String", "LinkToContent As Boolean", "Optional Type As Variant", "Optional Value As Variant",
      "Optional LinkSource As Variant"});
  AddProperty("Parent", [this](Args&) { return Held(parent_); });
  AddProperty("Application", [this](Args&) { return Held(application_); });
  SetDefaultMember("Item");
  SetEnumerator([this] {
    std::vector<Variant> items;
    long n = Count();
    for (long i = 1; i <= n; ++i) items.emplace_back(itemAt(i));
    return items;
  });
}

long DocumentProperties::Count() const {
  return which_ == BuiltIn ? builtin::Count : static_cast<long>(meta_->custom().size());
}

com::Object DocumentProperties::Item(const Variant& index) {
  if (index.IsString()) {
    const std::string& name = index.StringRef();
    if (which_ == BuiltIn) {
      int i = BuiltInIndex(name);
      if (i == 0) com::RaiseError(com::err::InvalidProcedureCall);
      return itemAt(i);
    }
    auto p = meta_->FindCustom(name);
    if (!p) com::RaiseError(com::err::InvalidProcedureCall);
    return objectFor(p, 0);
  }
  if (index.IsMissing() || index.IsEmpty()) com::RaiseError(com::err::InvalidProcedureCall);
  long i = index.ToLong();
  if (i < 1 || i > Count()) com::RaiseError(com::err::InvalidProcedureCall);
  return itemAt(i);
}

com::Object DocumentProperties::itemAt(long position) {
  if (which_ == BuiltIn) return objectFor(meta_->BuiltInEntry(static_cast<int>(position)), static_cast<int>(position));
  return objectFor(meta_->custom().at(static_cast<std::size_t>(position - 1)), 0);
}

com::Object DocumentProperties::objectFor(const std::shared_ptr<Property>& property, int builtInIndex) {
  return com::Object(std::make_shared<DocumentProperty>(meta_, property, builtInIndex, changed_,
                                                        Me(),
                                                        application_));
}

}  // namespace office
