// The new-document list request on an installation of three products (doclist's test data): any
// request gives the empty answer or a well-formed <Records> answer. The package question takes the
// first heading.
#include <cstdint>
#include <filesystem>
#include <string>

#include "doclist/doc_list_builder.h"
#include "fuzz_prefix.h"
#include "xml/dom.h"

namespace {

class Builder : public doclist::CDocListBuilder {
 protected:
  bool AskForPackage(const std::string&, const xml::NodeList& headings, std::string* package) override {
    if (headings.length() == 0) return false;
    *package = headings.item(0).text();
    return true;
  }
};

void Install() {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(KITRA_SOURCE_DIR) / "doclist" / "tests" / "data";
  if (!win::RegImportFile((data / "products.reg").string())) fuzzing::Fail("products.reg");
  for (const char* product : {"TEJ2008", "KUV2007", "SOLO2009"}) {
    std::string name(product);
    fs::path to = win::HostPath("C:\\Program Files\\KZM\\" + name.substr(0, name.size() - 4) + "\\" +
                                name.substr(name.size() - 4));
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(data / product))
      fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  win::WriteFileBytes("C:\\Program Files\\KZM\\TEJ\\2008\\AP-300 Close.dot", "");
  win::WriteFileBytes("C:\\Program Files\\KZM\\KUV\\2007\\KUV-200 Memo.dot", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (fuzzing::InitPrefix()) Install();
  Builder builder;
  std::string answer = builder.BuildNewDocList(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!answer.empty()) {
    xml::Document doc;
    if (!doc.loadXML(answer) || !doc.selectSingleNode("/Records")) {
      fprintf(stderr, "answer: %s\n", answer.c_str());
      fuzzing::Fail("an answer that is no <Records> document");
    }
  }
  win::ClearMsgBoxTranscript();
  return 0;
}
