/*
 * Produces the registry-driven parts of the report from the lines of the product's scan
 * definition. Lines of kind 0 name registry keys, whose string, binary and DWORD values are
 * printed. Lines of kinds 1 and 2 name a registry value that holds a path, or in folder mode a
 * search folder, and its file contents or directory listing is printed. A heading is written once,
 * before the first output, through a flag shared across calls, and a list of paths already done
 * keeps any folder from being listed twice.
 */
#include "sysinfo/scan_definition.h"
#include "sysinfo/sysinfo.h"
#include "sysinfo/text.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/sysinfo.h"

#include "win/ascii_case.h"

namespace sysinfo {

namespace {

bool Listed(const std::vector<std::string>& list, std::string_view path) {
  for (const std::string& p : list)
    if (win::EqualAsciiNoCase(p, path)) return true;
  return false;
}

std::string StripBackslash(std::string_view path) {
  std::string p(path);
  if (!p.empty() && p.back() == '\\') p.pop_back();
  return p;
}

// Adds subfolders depth first, each followed at once by its own subfolders, and stops at
// kMaxCollectedFolders entries or below kMaxFolderDepth levels.
void Collect(const std::string& folder, std::vector<std::string>& list, int depth) {
  if (list.size() >= kMaxCollectedFolders || depth > kMaxFolderDepth) return;
  std::string pattern = win::EndsWithAsciiNoCase(folder, "*.*") ? folder : folder + "\\*.*";
  for (const win::FindData& e : win::FindFiles(pattern)) {
    if (!(e.attributes & win::FILE_ATTRIBUTE_DIRECTORY) || e.name == "." || e.name == "..") continue;
    if (list.size() >= kMaxCollectedFolders) return;
    std::string sub = folder + "\\" + e.name;
    list.push_back(sub);
    Collect(sub, list, depth + 1);
  }
}

// Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
std::string TwelveHour(const win::SystemTime& t) {
  int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
  return Fmt("%02d:%02d:%02d %s", hour, int(t.minute), int(t.second), t.hour < 12 ? "AM" : "PM");
}

}  // namespace

std::string FormatRegistrySubheader(bool columns, int kind, std::string_view nameIn) {
  const char* prefix = columns ? " " : "";
  const char* separator = columns ? " " : "\t";
  std::string name(nameIn);
  switch (kind) {
    case 0:
      if (columns)
        return Fmt("\r\n%s[Registry Entry Values]\r\n%s%-84.84s%s%s\r\n", prefix, prefix,
                   "Key------------------------------------------------------------", separator,
                   "Value--------------------------------------------");
      return Fmt("\r\n%s[Registry Entry Values]\r\n", prefix);
    case 1:
      return Fmt("\r\n%s[Registry Entry File Contents] %s\r\n", prefix, name.c_str());
    default:
      return Fmt("\r\n%s[Registry Entry Directory List] %s\r\n", prefix, name.c_str());
  }
}

// The folder itself is entered only into an empty list, ahead of its subfolders.
void CollectFolders(std::string_view folderIn, std::vector<std::string>& list) {
  std::string folder = StripBackslash(folderIn);
  if (list.empty()) list.push_back(folder);
  // A drive root is listed alone: its subfolders are the whole drive.
  if (win::IsDriveRoot(folder) || folder.empty()) return;
  Collect(folder, list, 1);
}

// For kind 1, appends each path's file block; for kind 2, lists the files of each folder; other
// kinds produce nothing. A path ending in *.* is used alone, and anything else is expanded with
// its subfolders. Paths already in alreadyListed, compared without case, are skipped. An empty
// path becomes the pattern \*.* for kind 2 and yields nothing otherwise.
std::string ListFolder(bool columns, bool& headingWritten, int kind, std::string_view pathIn,
                       std::string_view registryName, std::vector<std::string>& alreadyListed) {
  std::string out;
  // Empty text writes nothing, so a section with no output gets no heading.
  auto emit = [&](const std::string& text) {
    if (text.empty()) return;
    if (!headingWritten) {
      out += FormatRegistrySubheader(columns, kind, registryName);
      headingWritten = true;
    }
    out += text;
  };
  std::string path = StripBackslash(pathIn);
  if (path.empty() && kind == 2) path = "\\*.*";
  if (path.empty()) return out;
  std::vector<std::string> paths;
  if (win::EndsWithAsciiNoCase(path, "*.*"))
    paths.push_back(path);
  else CollectFolders(path, paths);

  std::string lastFolder;
  for (const std::string& p : paths) {
    if (Listed(alreadyListed, p)) continue;
    alreadyListed.push_back(p);
    if (kind == 1) {
      emit(ReadFileBlock(p, {}));
      continue;
    }
    if (kind != 2) continue;
    std::string text;
    if (!win::EqualAsciiNoCase(p, lastFolder)) {
      text += "\r\n [" + p + "] \r\n";
      text += Fmt(" %-32.32s %-14.14s %-10.10s %-11.11s %-10.10s\r\n", "File--------------------------------------------",
                  "Version-----------------------------------------", "Date--------------------------------------------",
                  "Time--------------------------------------------", "Size--------------------------------------------");
      lastFolder = p;
    }
    std::string pattern = win::EndsWithAsciiNoCase(p, "*.*") ? p : p + "\\*.*";
    // Drops the trailing \*.* so file names can be joined; for example, C:\App\*.* gives C:\App.
    std::string folder = pattern.substr(0, pattern.size() - 4);
    std::size_t rows = 0;
    for (const win::FindData& e : win::FindFiles(pattern)) {
      if (e.attributes & win::FILE_ATTRIBUTE_DIRECTORY) continue;
      // The note takes the place of the file one past the limit, so exactly kMaxListedFiles rows
      // are written.
      if (++rows > kMaxListedFiles) {
        text += Fmt(" [Only the first %zu files of this folder are listed.]\r\n", kMaxListedFiles);
        break;
      }
      std::string version = GetFileVersionText(folder + "\\" + e.name);
      win::SystemTime t;
      std::string date, time;
      if (win::FileTimeToLocalSystemTime(e.lastWrite, &t)) {
        date = Fmt("%02d/%02d/%04d", int(t.month), int(t.day), int(t.year));
        time = TwelveHour(t);
      } else {
        // A time that cannot be converted prints as -1/-1/-001 and -1:-1:-1.
        date = Fmt("%02d/%02d/%04d", -1, -1, -1);
        time = Fmt("%02d:%02d:%02d %s", -1, -1, -1, "");
      }
      std::string size = FormatThousands(IntToText(static_cast<long long>(e.size)));
      text += Fmt(" %-32.32s %-14.14s %-10.10s %-11.11s %10.10s\r\n", e.name.c_str(), version.c_str(), date.c_str(),
                  time.c_str(), size.c_str());
    }
    emit(text);
  }
  return out;
}

std::string CSysInfo::BuildRegistryEntriesSection(bool columns, bool folderMode, int kind,
                                                  std::vector<std::string>* alreadyListed) {
  const std::string scan = m_strProductPath + "KZMSysIn.txt";
  // Folder mode takes the search folders; otherwise the lines of the [Registry Entries] section
  // are used.
  std::optional<std::vector<std::string>> lines =
      folderMode ? ReadSearchFolders(scan, m_strProgramFilesPath, m_strProductPath, m_strWindowsPath, m_strSystemPath)
                 : ReadSectionLines(scan, "[Registry Entries]");
  if (!lines || lines->empty()) return {};
  std::vector<std::string> ownList;
  // A caller's list carries listed folders across calls; without one, each call starts fresh.
  std::vector<std::string>& listed = alreadyListed ? *alreadyListed : ownList;
  CRegistryHelper registry;
  std::string out;
  bool headingWritten = false;
  for (const std::string& line : *lines) {
    std::string name;
    if (LineKind(line, &name) != kind) continue;
    if (folderMode) {
      out += ListFolder(columns, headingWritten, kind, name, "", listed);
      continue;
    }
    if (kind == 0) {
      registry.Clear();
      // Clears the previous entries, then gathers every value below the key, with subkeys first.
      registry.EnumAllValues(name);
      for (const auto& e : registry.m_Entries) {
        std::string text;
        bool number = false;
        long dword = 0;
        switch (e->m_dwType) {
          case win::REG_SZ:
          case win::REG_EXPAND_SZ:
            text = registry.GetStringValue(e->m_strFullName);
            break;
          case win::REG_BINARY: {
            std::string data;
            registry.GetBinaryValue(e->m_strFullName, &data, 2048);
            // Binary data, read up to 2048 bytes, is shown as text up to its first zero byte.
            text = data.substr(0, data.find('\0'));
            break;
          }
          case win::REG_DWORD:
            number = true;
            // Printed as a signed number, so 0xFFFFFFFF shows as -1.
            dword = long(std::int32_t(registry.GetDwordValue(e->m_strFullName, 0)));
            break;
          default:
            // Entries of any other type are left out, heading included.
            continue;
        }
        if (!headingWritten) {
          out += FormatRegistrySubheader(columns, 0, {});
          headingWritten = true;
        }
        const char* full = e->m_strFullName.c_str();
        if (number)
          out += columns ? Fmt(" %-84s %ld\r\n", full, dword) : Fmt("%s = %ld\r\n", full, dword);
        else
          out += columns ? Fmt(" %-84s %s\r\n", full, text.c_str()) : Fmt("%s = %s\r\n", full, text.c_str());
      }
      continue;
    }
    // Here the line names a registry value whose string is the path to read, and that name labels
    // the heading.
    std::string path = registry.GetStringValue(name);
    out += ListFolder(columns, headingWritten, kind, path, name, listed);
  }
  return out;
}

}  // namespace sysinfo
