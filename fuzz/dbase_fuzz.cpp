// The dBase reader: "<column list>\n====\n<table bytes>".
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "kzmcommon/dbase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::InitPrefix();
  std::string first, second;
  fuzzing::Split(data, size, &first, &second);
  const bool listed = !second.empty();
  const std::string& table = listed ? second : first;
  const char* columns = listed ? first.c_str() : "*";
  win::WriteFileBytes("C:\\fuzz\\T.DBF", table);
  win::DeleteFile("C:\\fuzz\\ERROR.TXT");
  win::DeleteFile("C:\\fuzz\\RECCOUNT.TXT");
  nVerIrudez("C:\\fuzz", "T.DBF", columns);
  win::ClearMsgBoxTranscript();
  return 0;
}
