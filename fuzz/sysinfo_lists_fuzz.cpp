// The support report's lists: "<scan definition KZMSysIn.txt>\n====\n<product file list KZMSysCAB.txt>",
// read into the product files section and the registry, file and folder sections of the report; the
// file records survive their archive form.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "sysinfo/product_info.h"
#include "sysinfo/scan_definition.h"
#include "sysinfo/sysinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (fuzzing::InitPrefix()) {
    win::CreateDirectory("C:\\Product");
    win::CreateDirectory("C:\\Product\\AddIns");
    win::WriteFileBytes("C:\\Product\\AddIns\\Shipped.dll", std::string(300, 'x'));
    win::WriteFileBytes("C:\\Product\\AddIns\\Readme.txt", "read me\r\n");
    win::WriteFileBytes("C:\\secret.txt", "outside the product folder\r\n");
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Fuzz", "Folder", "C:\\Product\\AddIns");
  }
  std::string scan, list;
  fuzzing::Split(data, size, &scan, &list);
  win::WriteFileBytes("C:\\Product\\KZMSysIn.txt", scan);
  win::WriteFileBytes("C:\\Product\\KZMSysCAB.txt", list);

  sysinfo::CSysInfo info;
  info.m_strProductPath = "C:\\Product\\";
  info.PrepareFolders();
  info.BuildProductFilesSection({});
  std::vector<std::string> listPass, viewPass;
  info.BuildRegistryEntriesSection(true, false, 0, nullptr);
  info.BuildRegistryEntriesSection(true, false, 2, &listPass);
  info.BuildRegistryEntriesSection(false, false, 1, &viewPass);
  info.BuildRegistryEntriesSection(true, true, 2, &listPass);
  info.BuildRegistryEntriesSection(false, true, 1, &viewPass);

  const std::string archive = info.m_ProductInfo.Serialize();
  sysinfo::CProductInfo back;
  if (!back.Deserialize(archive) || back.Serialize() != archive) fuzzing::Fail("file records lost in the archive");
  back.Deserialize(list);
  win::ClearMsgBoxTranscript();
  return 0;
}
