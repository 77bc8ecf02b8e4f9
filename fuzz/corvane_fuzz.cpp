// The readers of the import text files: "<CLIENT.TXT>\n====\n<MAIL.TXT>\n====\n<CORVSYS.TXT>".
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "kzmcommon/corvane.h"
#include "kzmcommon/dbase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  std::string client, rest, mail, sys;
  fuzzing::Split(data, size, &client, &rest);
  fuzzing::Split(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size(), &mail, &sys);
  win::WriteFileBytes("C:\\fuzz\\CLIENT.TXT", client);
  win::WriteFileBytes("C:\\fuzz\\MAIL.TXT", mail);
  win::WriteFileBytes("C:\\fuzz\\CORVSYS.TXT", sys);
  win::DeleteFile("C:\\fuzz\\RECCOUNT.TXT");
  kzmcommon::BuildClientImport("C:\\fuzz");
  kzmcommon::BuildStaffLists("C:\\fuzz");
  win::ClearMsgBoxTranscript();
  return 0;
}
