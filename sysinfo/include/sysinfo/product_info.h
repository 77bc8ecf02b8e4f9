// The product's file records: CFileInfo and CProductInfo, and the reader of the product file list
// "KZMSysCAB.txt" (a rich-text table, or a plain version history converted to one).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sysinfo {

class CFileInfo {
 public:
  CFileInfo() = default;
  CFileInfo(std::string group, std::string foundFolder, std::string fileName, std::string displayName,
            std::string date, std::string time, std::string size, std::string version, std::string extra);

  bool m_bDuplicate = false;  // found in more than one search folder; not archived
  std::string m_strGroup;
  std::string m_strFoundFolder;
  std::string m_strFileName;
  std::string m_strDisplayName;
  std::string m_strDate;
  std::string m_strTime;
  std::string m_strSize;
  std::string m_strVersion;
  std::string m_strExtra;

  std::string GetGroup() const { return m_strGroup; }
  std::string GetFoundFolder() const { return m_strFoundFolder; }
  std::string GetFileName() const { return m_strFileName; }
  std::string GetDisplayName() const { return m_strDisplayName; }
  std::string GetDate() const { return m_strDate; }
  std::string GetTime() const { return m_strTime; }
  std::string GetSize() const { return m_strSize; }
  std::string GetVersion() const { return m_strVersion; }
  std::string GetExtra() const { return m_strExtra; }
  void SetFoundFolder(std::string folder) { m_strFoundFolder = std::move(folder); }

  // The nine texts from m_strGroup to m_strExtra in the class library's text archive format
  // (a length prefix of 1, 3 or 7 bytes, then the bytes).
  void Serialize(std::string* archive) const;
  // Reads the nine texts at *pos; false when the archive is short.
  bool Deserialize(std::string_view archive, std::size_t* pos);
};

class CProductInfo {
 public:
  void Add(std::string group, std::string foundFolder, std::string fileName, std::string displayName,
           std::string date, std::string time, std::string size, std::string version, std::string extra);
  void Clear() { m_Files.clear(); }
  std::vector<std::unique_ptr<CFileInfo>>& Files() { return m_Files; }
  const std::vector<std::unique_ptr<CFileInfo>>& Files() const { return m_Files; }
  // The list in the class library's object-list format (count, class tag and records).
  std::string Serialize() const;
  bool Deserialize(std::string_view archive);

 private:
  std::vector<std::unique_ptr<CFileInfo>> m_Files;
};

// Archive helpers for texts.
void ArchiveWriteString(std::string* archive, std::string_view text);
bool ArchiveReadString(std::string_view archive, std::size_t* pos, std::string* text);

// One entry of a plain version history while it is converted.
struct CMSIEntry {
  std::string name;     // the file name in double quotes
  std::string group;
  std::string emptied;  // always empty
  std::string date;     // "MM/DD/YYYY"
  std::string time;     // "hh:mm:ss AM"
  std::string version;
  std::string comment;  // in double quotes
  bool written = false;
};

// A field of a table line: width characters from start; a field that begins with a double quote runs
// to the next one (even beyond the width), loses its quotes and is fitted to the width; an unquoted
// field without a colon loses blanks and double quotes at both ends.
std::string ExtractField(std::string_view line, std::size_t start, std::size_t width);
// A file line of the older layout ("\par \tab\tab ") in the current one, its date and time rewritten
// with two-digit parts.
std::string NormaliseFileLine(std::string_view line);
// The path itself when the file is already a table (or cannot be read), else a temporary table
// made from the plain history (".rtf" in the temporary folder).
std::string ConvertVersionHistory(std::string_view path);
// Fills info from the list (emptied first); false when the file cannot be opened.
bool ReadProductFileList(std::string_view path, CProductInfo& info);

// One file line of the table, as products install it (name, date "MM/DD/YYYY", time "hh:mm:ss AM",
// size digits, version, extra column).
std::string FormatFileTableLine(std::string_view name, std::string_view date, std::string_view time,
                                std::string_view size, std::string_view version, std::string_view extra);

}  // namespace sysinfo
