// The hand-off file reader of the Office connection point: "<hand-off file>\n====\n<company argument>".
// A selection read comes back decoded; a company ID is safe as one folder name.
#include <cstdint>
#include <string>

#include "broker/tselector.h"
#include "fuzz_prefix.h"
#include "shared/branding.h"
#include "shared/errorlog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static std::string path;
  if (fuzzing::InitPrefix()) {
    fuzzing::InstallCommonLibrary();
    std::string folder;
    if (!ErrorLogging::bGetMyDocPathVB(folder, std::string(ErrorLogging::kWorkFolderTail), true))
      fuzzing::Fail("no document folder");
    path = folder + tselector::kHandOffFileName;
  }
  std::string text, company;
  fuzzing::Split(data, size, &text, &company);
  win::WriteFileBytes(path, text);
  tselector::KZMTreeSelector selector;
  std::string xml = "stale";
  bool read = selector.ReadHandOffFile(xml);
  if (!read && !xml.empty()) fuzzing::Fail("a failed read left text behind");
  if (read && (xml.empty() || xml.find('|') != std::string::npos)) fuzzing::Fail("a selection not decoded");
  std::string field;
  tselector::ReadFirstField(text, &field);
  std::string id = tselector::NormalizeCompanyArgument(company);
  if (!basBranding::IsSafeCompanyComponent(id)) fuzzing::Fail("an unsafe company ID");
  win::DeleteFile(ErrorLogging::GetErrorLogPath());
  win::ClearMsgBoxTranscript();
  return 0;
}
