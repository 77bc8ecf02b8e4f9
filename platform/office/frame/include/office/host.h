// The two stand-in Office hosts: what tells them apart (names, class IDs, the registry keys they
// read) and the host's Version, a setting of the machine prefix that the registration's CurVer
// follows.
//
//   HKLM\SOFTWARE\Kitra\Office\<Word|Excel>  Version = "11.0"   (absent: "11.0")
//   HKCR\Word.Application\CurVer @= "Word.Application.11"        (the major part of Version)
#pragma once
#include <string>
#include <string_view>

#include "office/host_kind.h"

namespace office {

struct HostDescription {
  Host kind;
  const char* key;         // "Word", "Excel": the host's part of registry paths
  const char* name;        // Application.Name
  const char* progId;      // "Word.Application"
  const char* clsid;       // the Application class
  const char* folder;      // Windows folder of the host program
  const char* programName; // Windows file name of the host program
  const char* documentsKind;  // "Documents", "Workbooks"
};
const HostDescription& Describe(Host kind);
// The host's program, "C:\Program Files\Microsoft Office\OFFICE11\WINWORD.EXE".
std::string HostProgramPath(Host kind);

// The Version setting ("9.0", "10.0", "11.0", "12.0"; absent or empty: "11.0").
constexpr const char* kDefaultVersion = "11.0";
std::string HostVersion(Host kind);
// Writes the setting and the ProgID's CurVer together.
void SetHostVersion(Host kind, std::string_view version);
// "Word.Application.11" for Version "11.0".
std::string VersionedProgId(Host kind);
// Writes the default setting where none is and CurVer from the setting (kitra-setup).
void WriteHostVersionDefaults();

// HKCU\Software\Microsoft\Office\<Word|Excel>\Addins: the host's COM add-ins.
std::string ComAddInsKey(Host kind);

// Files the host keeps in the prefix (host paths): <prefix>/office/<word|excel>/<name>.
std::string HostDataFile(Host kind, std::string_view name);

}  // namespace office
