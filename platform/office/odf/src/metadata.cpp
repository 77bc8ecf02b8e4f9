// Property types and names, and the metadata of one document.
#include "office/metadata.h"

#include <stdexcept>

#include "com/dispatch.h"
#include "vb/datetime.h"
#include "win/casefold.h"

namespace office {

namespace {

struct BuiltInInfo {
  const char* name;
  PropertyType type;
};

// Office's built-in list, index 1 first.
constexpr BuiltInInfo kBuiltIns[builtin::Count] = {
    {"Title", PropertyType::String},
    {"Subject", PropertyType::String},
    {"Author", PropertyType::String},
    {"Keywords", PropertyType::String},
    {"Comments", PropertyType::String},
    {"Template", PropertyType::String},
    {"Last Author", PropertyType::String},
    {"Revision Number", PropertyType::String},
    {"Application Name", PropertyType::String},
    {"Last Print Date", PropertyType::Date},
    {"Creation Date", PropertyType::Date},
    {"Last Save Time", PropertyType::Date},
    {"Total Editing Time", PropertyType::Number},
    {"Number of Pages", PropertyType::Number},
    {"Number of Words", PropertyType::Number},
    {"Number of Characters", PropertyType::Number},
    {"Security", PropertyType::Number},
    {"Category", PropertyType::String},
    {"Format", PropertyType::String},
    {"Manager", PropertyType::String},
    {"Company", PropertyType::String},
    {"Number of Bytes", PropertyType::Number},
    {"Number of Lines", PropertyType::Number},
    {"Number of Paragraphs", PropertyType::Number},
    {"Number of Slides", PropertyType::Number},
    {"Number of Notes", PropertyType::Number},
    {"Number of Hidden Slides", PropertyType::Number},
    {"Number of Multimedia Clips", PropertyType::Number},
    {"Hyperlink base", PropertyType::String},
    {"Number of Characters (with spaces)", PropertyType::Number},
};

void CheckIndex(int index) {
  if (index < 1 || index > builtin::Count) throw std::out_of_range("built-in property index");
}

// The file name of a Windows path (after the last "\" or "/").
std::string FileNameOf(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool IsPropertyType(long type) { return type >= 1 && type <= 5; }

com::Variant ConvertProperty(PropertyType type, const com::Variant& value) {
  switch (type) {
    case PropertyType::Number: return com::Variant::Long(value.ToLong());
    case PropertyType::Boolean: return com::Variant(value.ToBool());
    case PropertyType::Date: return com::Variant(value.ToDate());
    case PropertyType::String: return com::Variant(value.ToString());
    case PropertyType::Float: return com::Variant(value.ToDouble());
  }
  com::RaiseError(com::err::TypeMismatch);
}

const char* BuiltInName(int index) {
  CheckIndex(index);
  return kBuiltIns[index - 1].name;
}

PropertyType BuiltInType(int index) {
  CheckIndex(index);
  return kBuiltIns[index - 1].type;
}

int BuiltInIndex(std::string_view name) {
  for (int i = 1; i <= builtin::Count; ++i) {
    if (win::NamesEqualNoCase(name, kBuiltIns[i - 1].name)) return i;
  }
  return 0;
}

Metadata::Metadata() {
  builtIn_.resize(builtin::Count + 1);
  for (int i = 1; i <= builtin::Count; ++i) {
    builtIn_[i] = std::make_shared<Property>();
    builtIn_[i]->name = kBuiltIns[i - 1].name;
    builtIn_[i]->type = kBuiltIns[i - 1].type;
  }
}

std::unique_ptr<Metadata> Metadata::Clone() const {
  auto copy = std::make_unique<Metadata>();
  for (int i = 1; i <= builtin::Count; ++i) *copy->builtIn_[i] = *builtIn_[i];
  for (const auto& p : custom_) copy->custom_.push_back(std::make_shared<Property>(*p));
  copy->variables_ = variables_;
  copy->templatePath_ = templatePath_;
  return copy;
}

com::Variant Metadata::BuiltIn(int index) const {
  CheckIndex(index);
  if (index == builtin::Template) {
    std::string name = TemplateName();
    return name.empty() ? com::Variant() : com::Variant(name);
  }
  return builtIn_[index]->value;
}

void Metadata::SetBuiltIn(int index, const com::Variant& value) {
  CheckIndex(index);
  com::Variant v = value.IsEmpty() ? com::Variant() : ConvertProperty(builtIn_[index]->type, value);
  if (index == builtin::Template) {
    templatePath_ = v.IsEmpty() ? std::string() : v.StringRef();
    return;
  }
  builtIn_[index]->value = std::move(v);
}

std::shared_ptr<Property> Metadata::BuiltInEntry(int index) {
  CheckIndex(index);
  return builtIn_[index];
}

std::shared_ptr<Property> Metadata::FindCustom(std::string_view name) const {
  for (const auto& p : custom_) {
    if (win::NamesEqualNoCase(p->name, name)) return p;
  }
  return nullptr;
}

std::shared_ptr<Property> Metadata::AddCustom(std::string_view name, PropertyType type, const com::Variant& value,
                                              bool linkToContent, std::string_view linkSource) {
  if (name.empty() || FindCustom(name)) return nullptr;
  auto p = std::make_shared<Property>();
  p->name = std::string(name);
  p->type = type;
  p->value = ConvertProperty(type, value);
  p->linkToContent = linkToContent;
  p->linkSource = std::string(linkSource);
  custom_.push_back(p);
  return p;
}

void Metadata::SetCustom(std::string_view name, PropertyType type, const com::Variant& value) {
  if (auto p = FindCustom(name)) {
    p->value = ConvertProperty(type, value);
    p->type = type;
    return;
  }
  if (!AddCustom(name, type, value)) throw std::invalid_argument("empty property name");
}

bool Metadata::RemoveCustom(std::string_view name) { return RemoveCustom(FindCustom(name)); }

bool Metadata::RemoveCustom(const std::shared_ptr<Property>& property) {
  for (auto it = custom_.begin(); it != custom_.end(); ++it) {
    if (*it == property) {
      (*it)->deleted = true;
      custom_.erase(it);
      return true;
    }
  }
  return false;
}

std::string Metadata::TemplateName() const { return FileNameOf(templatePath_); }

std::optional<std::string> Metadata::GetVariable(std::string_view name) const {
  for (const auto& v : variables_) {
    if (win::NamesEqualNoCase(v.name, name)) return v.value;
  }
  return std::nullopt;
}

void Metadata::SetVariable(std::string_view name, std::string value) {
  for (auto& v : variables_) {
    if (win::NamesEqualNoCase(v.name, name)) {
      v.value = std::move(value);
      return;
    }
  }
  variables_.push_back({std::string(name), std::move(value)});
}

bool Metadata::RemoveVariable(std::string_view name) {
  for (auto it = variables_.begin(); it != variables_.end(); ++it) {
    if (win::NamesEqualNoCase(it->name, name)) {
      variables_.erase(it);
      return true;
    }
  }
  return false;
}

void Metadata::StampSave(std::string_view author) {
  builtIn_[builtin::TimeLastSaved]->value = com::Variant(com::Date{vb::Now()});
  long revision = 0;
  const com::Variant& r = builtIn_[builtin::Revision]->value;
  if (r.IsString() && r.IsNumeric()) revision = r.ToLong();
  builtIn_[builtin::Revision]->value = com::Variant(std::to_string(revision + 1));
  if (!author.empty()) builtIn_[builtin::LastAuthor]->value = com::Variant(std::string(author));
}

}  // namespace office
