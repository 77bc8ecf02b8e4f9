/*
 * Builds the product-files part of the report. It looks for every file on the product's shipped
 * list in each search folder and compares what it finds with what was shipped. Files with version
 * information are compared by dotted version and checked against the registered COM server paths,
 * files without it are compared by size, and fonts are accepted as they are. Rows are grouped
 * under their group heading, and duplicate, COM and refused-name findings are gathered into lists
 * after the table. When m_nOption is 1, rows marked "=" are left out, and the first duplicate or
 * COM finding replaces the whole section with a marker string.
 */
#include <cstdlib>

#include "sysinfo/scan_definition.h"
#include "sysinfo/sysinfo.h"
#include "sysinfo/text.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/sysinfo.h"
#include "win/version.h"

namespace sysinfo {

namespace {

// Returned as the whole section in problems-only mode as soon as a duplicate or a COM finding is
// met.
constexpr const char* kDupOrComErr = "DUP_OR_COM_ERR";

// Splits at the first and the last backslash. For example, c:\app\bin\x.dll gives drive "c:",
// folder "app\bin" and name "x.dll". With a single backslash the folder is empty, and with none
// the whole path is the name.
void SplitPath(const std::string& path, std::string* drive, std::string* folder, std::string* name) {
  std::size_t first = path.find('\\');
  std::size_t last = path.rfind('\\');
  if (first == std::string::npos) {
    drive->clear();
    folder->clear();
    *name = path;
    return;
  }
  *drive = path.substr(0, first);
  *folder = last > first ? path.substr(first + 1, last - first - 1) : std::string();
  *name = path.substr(last + 1);
}

// Reads up to four dot-separated decimal fields, cuts each to 16 bits and pads with zeros, so
// "5.1.2600" gives 5, 1, 2600, 0 and a field of 70000 becomes 4464. Empty fields are skipped
// rather than counted, so "1..2" gives 1, 2, 0, 0. A field with no leading digits reads as 0.
std::vector<unsigned> VersionParts(std::string_view v) {
  std::vector<unsigned> parts;
  std::size_t pos = 0;
  while (pos <= v.size() && parts.size() < 4) {
    std::size_t dot = v.find('.', pos);
    std::string_view part = v.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    if (!part.empty()) parts.push_back(unsigned(std::strtoul(std::string(part).c_str(), nullptr, 10)) & 0xFFFFu);
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  parts.resize(4, 0);
  return parts;
}

// Keeps only the digits, so a grouped size such as "1,234,567" reads as 1234567, and text with no
// digits gives 0.
long long SizeNumber(std::string_view digits) {
  std::string d;
  for (char c : digits)
    if (c >= '0' && c <= '9') d += c;
  return d.empty() ? 0 : std::atoll(d.c_str());
}

const char* const kComNote =
    " COM NOTES\r\n"
    " Some files of this product are COM components: other programs find them through the class\r\n"
    " registrations that the installation writes in the registry. The lines above flag two findings.\r\n"
    "\r\n"
    " COM ERR - the component is registered, but from a different folder than the one in which this\r\n"
    " product installed it. Another program's installation has most likely registered its own copy of\r\n"
    " the component, or moved the registration to another location. This product then uses that copy\r\n"
    " instead of its own. An older copy may lack features this product needs and cause errors or\r\n"
    " failures; a newer copy may behave differently from the version this product was tested with.\r\n"
    "\r\n"
    " COM OK? - the file is a COM component, but no registration of it was found. The component may\r\n"
    " not be registered, in which case the features that use it will not work. Some components are\r\n"
    " registered under another name or are only used by programs that load them directly, so this\r\n"
    " finding is not always a fault.\r\n"
    "\r\n"
    " What to do: reinstall the product, which registers its components again from the folders in\r\n"
    " which it installed them. Then create this report again with the Report button and send the new\r\n"
    " report to the support department of the publisher, so that the support staff can check that\r\n"
    " every component is registered from the right folder.\r\n";

}  // namespace

const char* ComNote() { return kComNote; }

// Packs major and minor into one 32-bit word and revision and build into another, then compares
// the high words before the low ones. Returns 1 when the found version is newer, 2 when it is
// older and 3 when they match. For example, found "2.0" against shipped "1.9" compares 0x20000
// with 0x10009 and returns 1.
int CompareDottedVersions(std::string_view found, std::string_view shipped) {
  std::vector<unsigned> f = VersionParts(found), s = VersionParts(shipped);
  std::uint32_t fHigh = (f[0] << 16) | f[1], sHigh = (s[0] << 16) | s[1];
  std::uint32_t fLow = (f[2] << 16) | f[3], sLow = (s[2] << 16) | s[3];
  if (sHigh != fHigh) return sHigh < fHigh ? 1 : 2;
  if (sLow != fLow) return sLow < fLow ? 1 : 2;
  return 3;
}

bool IsFontFile(std::string_view name) { return win::EndsWithAsciiNoCase(name, "TTF"); }

// A path containing ".exe" after its first character counts as a COM server when its image carries
// a TYPELIB resource. Any other path counts when it exports DllRegisterServer.
bool IsComServerFile(std::string_view path) {
  std::string lower = win::ToAsciiLower(path);
  std::size_t exe = lower.find(".exe", 1);
  if (exe != std::string::npos && exe > 0) return win::ImageHasResourceType(path, "TYPELIB");
  return win::ImageExportsFunction(path, "DllRegisterServer");
}

// Compares the drive, folder and name of the lower-cased path with those of each registered path,
// which is used as it stands. The first registered entry with the same file name decides the
// result: the same drive and folder gives 2, and any other place gives 3 and stores that entry in
// registeredPath when one is given. If no entry has that name, the result is 1 when the file is a
// COM server and 0 when it is not.
int CheckComRegistration(const std::vector<std::string>& registered, std::string_view path,
                         std::string* registeredPath) {
  std::string lower = win::ToAsciiLower(path);
  std::string drive, folder, name;
  SplitPath(lower, &drive, &folder, &name);
  for (const std::string& r : registered) {
    std::string rDrive, rFolder, rName;
    SplitPath(r, &rDrive, &rFolder, &rName);
    if (rName != name) continue;
    if (rDrive == drive && rFolder == folder) return 2;
    if (registeredPath) *registeredPath = r;
    return 3;
  }
  return IsComServerFile(path) ? 1 : 0;
}

// Clears data first and fills it from the first match as soon as the file is found, even when no
// version information follows, so callers can still use the size. Returns
// "major.minor.revision.build", or an empty string when the path is empty, the file is missing or
// it has no version information.
std::string GetFileVersionText(std::string_view path, FileFindData* data) {
  if (data) *data = FileFindData{};
  if (path.empty()) return {};
  std::vector<win::FindData> found = win::FindFiles(path);
  if (found.empty()) return {};
  if (data) {
    data->found = true;
    data->size = found[0].size;
    data->lastWrite = found[0].lastWrite;
  }
  win::FileVersionInfo info;
  if (!win::GetFileVersionInfo(path, &info)) return {};
  return Fmt("%ld.%ld.%ld.%ld", long(info.major), long(info.minor), long(info.revision), long(info.build));
}

bool CSysInfo::ReadProductFileList(std::string_view path) { return sysinfo::ReadProductFileList(path, m_ProductInfo); }

std::string CSysInfo::BuildProductFilesSection(const std::vector<std::string>& comServers) {
  const bool problemsOnly = m_nOption == 1;
  // Without a readable file list holding at least one entry, the section is empty.
  if (!ReadProductFileList(m_strProductPath + "KZMSysCAB.txt") || m_ProductInfo.Files().empty()) return {};
  std::vector<std::string> refusedFolders;
  std::vector<std::string> folders = ReadSearchFolders(m_strProductPath + "KZMSysIn.txt", m_strProgramFilesPath,
                                                       m_strProductPath, m_strWindowsPath, m_strSystemPath,
                                                       &refusedFolders)
                                         .value_or(std::vector<std::string>{});
  std::string out = "\r\n [KZMSysIn.txt Derived Search Folders]\r\n";
  for (const std::string& f : folders) out += " " + f + "\r\n";
  // Names that would leave their folder are not searched; the report says which.
  std::vector<std::string> refused;
  for (const std::string& f : refusedFolders) refused.push_back("KZMSysIn.txt: " + f);
  for (const auto& f : m_ProductInfo.Files())
    if (!IsPlainFileName(f->m_strFileName)) refused.push_back("KZMSysCAB.txt: " + f->m_strFileName);
  if (!refused.empty()) {
    out += "\r\n*[Refused list entries: these names leave their folder and were not searched.]\r\n";
    for (const std::string& r : refused) out += " " + r + "\r\n";
  }

  std::vector<std::string> duplicates, comMessages;
  std::string lastGroup;
  bool anyRow = false;
  // Writes one table row. A group heading with column titles comes first, for the first row and
  // whenever the group differs from the row before. The dashed titles are cut to the column widths
  // by the precision in the format, and the mark is printed directly between the shipped and found
  // columns.
  auto row = [&](const CFileInfo& file, const std::string& mark, const std::string& shippedColumn,
                 const std::string& found, const std::string& comment) {
    if (!anyRow || file.m_strGroup != lastGroup) {
      out += "\r\n [" + file.m_strGroup + "] " + file.m_strFoundFolder + "\r\n";
      out += Fmt(" %-32.32s %-10.10s %-11.11s %-10.10s %-14.14s %-14.14s %-7.7s\r\n",
                 "File--------------------------------------------", "Date--------------------------------------------",
                 "Time--------------------------------------------", "Size--------------------------------------------",
                 "Version Originally Installed--------------------", "Current Local Version---------------------------",
                 "Comment");
      lastGroup = file.m_strGroup;
      anyRow = true;
    }
    out += Fmt("%s%-32.32s %-10.10s %-11.11s %10.10s %-14.14s%s%-14.14s %-7.7s\r\n", file.m_bDuplicate ? "*" : " ",
               file.m_strDisplayName.c_str(), file.m_strDate.c_str(), file.m_strTime.c_str(),
               FormatThousands(file.m_strSize).c_str(), shippedColumn.c_str(), mark.c_str(), found.c_str(),
               comment.c_str());
  };

  for (auto& filePtr : m_ProductInfo.Files()) {
    CFileInfo& file = *filePtr;
    if (!IsPlainFileName(file.m_strFileName)) continue;
    // Every folder is counted first, so that each row of a file found twice carries the mark.
    std::vector<std::string> foundIn;
    // Folders from the definition's lines have no trailing backslash: the name is joined with one.
    for (const std::string& folder : folders)
      if (FileIsPresent(WithBackslash(folder) + file.m_strFileName)) foundIn.push_back(folder);
    file.m_bDuplicate = foundIn.size() > 1;
    if (file.m_bDuplicate && problemsOnly) return kDupOrComErr;

    for (const std::string& folder : foundIn) {
      const std::string path = WithBackslash(folder) + file.m_strFileName;
      std::string mark, comment, foundColumn, shippedColumn = file.m_strVersion;
      if (IsFontFile(file.m_strFileName)) {
        mark = "=";
        comment = "OK";
      } else {
        FileFindData data;
        std::string version = GetFileVersionText(path, &data);
        // A dotted version means the file has version information; otherwise the size from the
        // find data is compared instead.
        if (version.find('.') != std::string::npos) {
          foundColumn = version;
          // Result 1, a newer found file, is only marked OK?, while result 2, an older one, gets
          // WARNING.
          switch (CompareDottedVersions(version, file.m_strVersion)) {
            case 1: mark = "<", comment = "OK?"; break;
            case 2: mark = ">", comment = "WARNING"; break;
            default: mark = "=", comment = "OK"; break;
          }
          std::string registered;
          int com = CheckComRegistration(comServers, path, &registered);
          // Result 3 means the file is registered from another folder; the message also shows the
          // version of the registered copy.
          if (com == 3) {
            comMessages.push_back(
                Fmt("COM ERR The COM file below should be registered here:\r\n %s (%s)\r\n but is registered here:\r\n "
                    "%s (%s)\r\n",
                    win::ToAsciiLower(path).c_str(), version.c_str(), registered.c_str(),
                    GetFileVersionText(registered).c_str()));
            comment = "COM ERR";
          } else if (com == 1) {
            comMessages.push_back(
                Fmt("COM OK? This COM file may need to be registered (see notes below):\r\n %s (%s)\r\n",
                    win::ToAsciiLower(path).c_str(), version.c_str()));
            comment = "COM OK?";
          }
          if ((com == 1 || com == 3) && problemsOnly) return kDupOrComErr;
        } else {
          // Sizes that differ by at most 6 bytes get only OK?, and larger differences get WARNING;
          // the mark is "<" when the found file is larger. For shipped "1,024" and a found size of
          // 1028, the difference is 4, which gives "<" and OK?.
          long long shipped = SizeNumber(file.m_strSize);
          long long found = static_cast<long long>(data.size);
          mark = found > shipped ? "<" : found < shipped ? ">" : "=";
          if (found != shipped) comment = std::llabs(found - shipped) > 6 ? "WARNING" : "OK?";
          else comment = "OK";
          foundColumn = Fmt("%14s", FormatThousands(IntToText(found)).c_str());
          shippedColumn = Fmt("%14s", FormatThousands(IntToText(shipped)).c_str());
        }
      }
      file.SetFoundFolder(folder);
      if (!(problemsOnly && mark == "=")) row(file, mark, shippedColumn, foundColumn, comment);
      if (file.m_bDuplicate) duplicates.push_back(path);
    }
    // A file found in no folder gets a MISSING row, which is written in every mode.
    if (foundIn.empty()) row(file, "!", file.m_strVersion, "", "MISSING");
  }

  if (!duplicates.empty()) {
    out += "\r\n*[Duplicate files are present. The list below shows duplicate files and directories.]\r\n";
    for (const std::string& d : duplicates) out += " " + d + "\r\n";
  }
  if (!comMessages.empty()) {
    out += "\r\n*[COM errors are present. The list below shows COM error files and directories.]\r\n";
    for (const std::string& m : comMessages) out += " " + m + "\r\n";
    out += kComNote;
    // Branding is applied to the whole section text, and only when COM findings were listed.
    out = BrandText(out, 0);
  }
  return out;
}

}  // namespace sysinfo
