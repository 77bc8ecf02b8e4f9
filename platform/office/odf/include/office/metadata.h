// What a document file keeps apart from its content: the built-in and custom document properties,
// the link to the document's template and the document variables.
//
// In the file: office:meta (dc:title, meta:initial-creator, meta:user-defined with meta:value-type,
// meta:template xlink:href, meta:document-statistic, ...); variables as text:user-field-decls in
// office:text for text documents and kz:variables in office:meta for spreadsheets; what ODF has no
// element for as kz:property (namespace urn:kitra:office).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "com/variant.h"
#include "office/office_constants.h"

namespace office {

// Office's property types (msoPropertyType).
enum class PropertyType {
  Number = msoPropertyTypeNumber,
  Boolean = msoPropertyTypeBoolean,
  Date = msoPropertyTypeDate,
  String = msoPropertyTypeString,
  Float = msoPropertyTypeFloat,
};
// True for 1..5.
bool IsPropertyType(long type);
// The value converted to the type with VB's conversions (Number: Long, Float: Double). Raises
// vb::Error 13 (or 6 on overflow) when it does not convert.
com::Variant ConvertProperty(PropertyType type, const com::Variant& value);

// One property. Built-in ones have a fixed name and type; an unset built-in holds Empty.
struct Property {
  std::string name;
  PropertyType type = PropertyType::String;
  com::Variant value;
  bool linkToContent = false;
  std::string linkSource;
  bool deleted = false;  // removed from its collection (its COM objects then raise)
};

// The built-in properties by Office's index (wdBuiltInProperty / xlBuiltInProperty numbers).
namespace builtin {
constexpr int Title = 1;
constexpr int Subject = 2;
constexpr int Author = 3;
constexpr int Keywords = 4;
constexpr int Comments = 5;
constexpr int Template = 6;  // the template's file name (from the template link)
constexpr int LastAuthor = 7;
constexpr int Revision = 8;
constexpr int AppName = 9;
constexpr int TimeLastPrinted = 10;
constexpr int TimeCreated = 11;
constexpr int TimeLastSaved = 12;
constexpr int TotalEditingTime = 13;  // minutes
constexpr int Pages = 14;
constexpr int Words = 15;
constexpr int Characters = 16;
constexpr int Security = 17;
constexpr int Category = 18;
constexpr int Format = 19;
constexpr int Manager = 20;
constexpr int Company = 21;
constexpr int Bytes = 22;
constexpr int Lines = 23;
constexpr int Paragraphs = 24;
constexpr int Slides = 25;
constexpr int Notes = 26;
constexpr int HiddenSlides = 27;
constexpr int MultimediaClips = 28;
constexpr int HyperlinkBase = 29;
constexpr int CharactersWithSpaces = 30;
constexpr int Count = 30;
}  // namespace builtin

// Name ("Title", "Last Author", "Number of Characters (with spaces)") and type of a built-in index
// (1..builtin::Count); the index of a name ignoring case, 0 when none.
const char* BuiltInName(int index);
PropertyType BuiltInType(int index);
int BuiltInIndex(std::string_view name);

class Metadata {
 public:
  Metadata();
  std::unique_ptr<Metadata> Clone() const;

  // Built-in properties, 1..builtin::Count (std::out_of_range otherwise). The entry of Template
  // follows the template link both ways.
  com::Variant BuiltIn(int index) const;  // Empty when not set
  // Converts to the property's type (vb::Error 13 when it does not); Empty clears.
  void SetBuiltIn(int index, const com::Variant& value);
  std::shared_ptr<Property> BuiltInEntry(int index);

  // Custom properties in their order. Names compare ignoring case.
  const std::vector<std::shared_ptr<Property>>& custom() const { return custom_; }
  std::shared_ptr<Property> FindCustom(std::string_view name) const;
  // Adds one (the value converted to the type); nullptr when the name exists or is empty.
  std::shared_ptr<Property> AddCustom(std::string_view name, PropertyType type, const com::Variant& value,
                                      bool linkToContent = false, std::string_view linkSource = {});
  // Adds or replaces (type and value).
  void SetCustom(std::string_view name, PropertyType type, const com::Variant& value);
  // False when there is none of that name.
  bool RemoveCustom(std::string_view name);
  bool RemoveCustom(const std::shared_ptr<Property>& property);

  // The template the document is attached to: its full Windows path ("" for none), and its file name.
  const std::string& templatePath() const { return templatePath_; }
  std::string TemplateName() const;
  void SetTemplatePath(std::string path) { templatePath_ = std::move(path); }

  // Document variables (text values), in their order; names compare ignoring case and keep their case.
  struct Variable {
    std::string name;
    std::string value;
  };
  const std::vector<Variable>& variables() const { return variables_; }
  std::optional<std::string> GetVariable(std::string_view name) const;
  // Adds or replaces the value.
  void SetVariable(std::string_view name, std::string value);
  bool RemoveVariable(std::string_view name);

  // Sets what a save changes: last save time now, revision + 1, last author (when not empty).
  void StampSave(std::string_view author);

 private:
  std::vector<std::shared_ptr<Property>> builtIn_;  // index 0 unused
  std::vector<std::shared_ptr<Property>> custom_;
  std::vector<Variable> variables_;
  std::string templatePath_;
};

}  // namespace office
