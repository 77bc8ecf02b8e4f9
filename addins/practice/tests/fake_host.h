// Small stand-ins of a host's application and documents for in-process tests of the add-in's
// routines: properties that read and write a value, methods that run a test's lambda, and real
// custom properties (office::DocumentProperties).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "com/dispatch.h"
#include "com/events.h"
#include "office/document_properties.h"

namespace practice_test {

class Fake : public com::DispatchBase {
 public:
  explicit Fake(std::string typeName = "Fake") : DispatchBase(std::move(typeName)) { DeclareEvents(); }
  // A property with a value that gets and lets (Set for objects).
  Fake& Value(const std::string& name, com::Variant initial) {
    values_[name] = std::move(initial);
    AddProperty(
        name, [this, name](com::Args&) { return values_[name]; },
        [this, name](com::Args&, const com::Variant& v) {
          values_[name] = v;
          lets_.push_back(name);
        },
        [this, name](com::Args&, const com::Variant& v) { values_[name] = v; });
    return *this;
  }
  Fake& Method(const std::string& name, std::function<com::Variant(com::Args&)> fn) {
    AddMethod(name, std::move(fn));
    return *this;
  }
  com::Variant& operator[](const std::string& name) { return values_[name]; }
  const std::vector<std::string>& lets() const { return lets_; }

 private:
  std::map<std::string, com::Variant> values_;
  std::vector<std::string> lets_;
};

inline std::shared_ptr<Fake> MakeFake(std::string typeName = "Fake") { return std::make_shared<Fake>(std::move(typeName)); }

// A document with custom properties (name, value pairs as text properties).
inline std::shared_ptr<Fake> MakeDocument(const std::vector<std::pair<std::string, std::string>>& properties,
                                          const std::string& name = "Doc1.doc", const std::string& path = "") {
  auto doc = MakeFake("Document");
  auto meta = std::make_shared<office::Metadata>();
  com::Object custom = office::DocumentProperties::Create(meta, office::DocumentProperties::Custom);
  for (const auto& [n, v] : properties) custom.Call("Add", n, false, 4, v);
  doc->Value("CustomDocumentProperties", custom)
      .Value("Name", name)
      .Value("FullName", path.empty() ? name : path + "\\" + name)
      .Value("Path", path)
      .Value("Saved", true)
      .Value("ProtectionType", -1)
      .Value("TrackRevisions", false);
  return doc;
}

}  // namespace practice_test
