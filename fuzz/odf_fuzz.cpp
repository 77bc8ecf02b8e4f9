// Document files of the stand-in hosts: any file is refused with a FileError or loaded; a loaded one
// is saved, loads again and saves to the same bytes; its property collections read every item.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "office/document_file.h"
#include "office/document_properties.h"

namespace {

void ReadAll(const com::Object& collection) {
  for (const com::Variant& item : com::ForEach(collection)) {
    com::Object p = item.ToObject();
    p.Get("Name");
    p.Get("Type");
    try {
      p.Get("Value").ToString();
    } catch (const vb::Error&) {
      // an unset built-in date or number
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  const char* file = "C:\\fuzz\\fuzz.doc";
  win::WriteFileBytes(file, std::string(reinterpret_cast<const char*>(data), size));
  for (office::Host host : {office::Host::Word, office::Host::Excel}) {
    std::unique_ptr<office::DocumentFile> doc;
    try {
      doc = office::DocumentFile::Load(file, host);
    } catch (const office::FileError&) {
      continue;
    }
    std::string saved = doc->Serialize();
    std::unique_ptr<office::DocumentFile> again;
    try {
      again = office::DocumentFile::Parse(saved, host, "saved");
    } catch (const office::FileError&) {
      fuzzing::Fail("a saved file does not load");
    }
    if (again->kind() != doc->kind()) fuzzing::Fail("kind changed");
    if (again->Serialize() != saved) fuzzing::Fail("saved twice, the bytes differ");
    ReadAll(office::DocumentProperties::Create(again->metaPtr(), office::DocumentProperties::Custom));
    ReadAll(office::DocumentProperties::Create(again->metaPtr(), office::DocumentProperties::BuiltIn));
  }
  return 0;
}
