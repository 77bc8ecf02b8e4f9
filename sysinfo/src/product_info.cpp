/*
 * Holds the product's list of file records and turns it into a byte string and back. Every number
 * is written little-endian, and each string carries a one-, three- or seven-byte length prefix.
 * The list starts with its record count; before the first record comes a class header, which later
 * records refer to with a short tag. CFileInfo writes and reads its nine strings in one fixed
 * order, which both directions must keep.
 */
#include "sysinfo/product_info.h"

#include <cstdint>

namespace sysinfo {

namespace {

void PutWord(std::string* a, std::uint16_t w) {
  a->push_back(char(w & 0xFF));
  a->push_back(char(w >> 8));
}

void PutDword(std::string* a, std::uint32_t d) {
  PutWord(a, std::uint16_t(d & 0xFFFF));
  PutWord(a, std::uint16_t(d >> 16));
}

bool GetWord(std::string_view a, std::size_t* pos, std::uint16_t* w) {
  if (*pos + 2 > a.size()) return false;
  *w = std::uint16_t(static_cast<unsigned char>(a[*pos]) | (static_cast<unsigned char>(a[*pos + 1]) << 8));
  *pos += 2;
  return true;
}

bool GetDword(std::string_view a, std::size_t* pos, std::uint32_t* d) {
  std::uint16_t lo = 0, hi = 0;
  if (!GetWord(a, pos, &lo) || !GetWord(a, pos, &hi)) return false;
  *d = std::uint32_t(lo) | (std::uint32_t(hi) << 16);
  return true;
}

constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kSchema = 1;
constexpr const char* kClassName = "CFileInfo";

}  // namespace

// Lengths below 255 take one byte. Lengths up to 65533 follow 0xFF as a word, and longer ones
// follow 0xFF and 0xFFFF as a dword. For example, a 300-byte string starts with the bytes FF 2C
// 01.
void ArchiveWriteString(std::string* archive, std::string_view text) {
  if (text.size() < 0xFF) {
    archive->push_back(char(text.size()));
  } else if (text.size() < 0xFFFE) {
    archive->push_back(char(0xFF));
    PutWord(archive, std::uint16_t(text.size()));
  } else {
    archive->push_back(char(0xFF));
    PutWord(archive, 0xFFFF);
    PutDword(archive, std::uint32_t(text.size()));
  }
  archive->append(text);
}

// Reverses ArchiveWriteString and fails rather than read past the end of the archive. On failure
// text is left unchanged, though pos may already have moved.
bool ArchiveReadString(std::string_view archive, std::size_t* pos, std::string* text) {
  if (*pos >= archive.size()) return false;
  std::size_t length = static_cast<unsigned char>(archive[(*pos)++]);
  if (length == 0xFF) {
    std::uint16_t w = 0;
    if (!GetWord(archive, pos, &w)) return false;
    length = w;
    if (w == 0xFFFF) {
      std::uint32_t d = 0;
      if (!GetDword(archive, pos, &d)) return false;
      length = d;
    }
  }
  if (*pos + length > archive.size()) return false;
  *text = std::string(archive.substr(*pos, length));
  *pos += length;
  return true;
}

CFileInfo::CFileInfo(std::string group, std::string foundFolder, std::string fileName, std::string displayName,
                     std::string date, std::string time, std::string size, std::string version, std::string extra)
    : m_strGroup(std::move(group)),
      m_strFoundFolder(std::move(foundFolder)),
      m_strFileName(std::move(fileName)),
      m_strDisplayName(std::move(displayName)),
      m_strDate(std::move(date)),
      m_strTime(std::move(time)),
      m_strSize(std::move(size)),
      m_strVersion(std::move(version)),
      m_strExtra(std::move(extra)) {}

// The field order here must match Deserialize, because records carry no field names.
void CFileInfo::Serialize(std::string* archive) const {
  for (const std::string* s : {&m_strGroup, &m_strFoundFolder, &m_strFileName, &m_strDisplayName, &m_strDate,
                               &m_strTime, &m_strSize, &m_strVersion, &m_strExtra})
    ArchiveWriteString(archive, *s);
}

bool CFileInfo::Deserialize(std::string_view archive, std::size_t* pos) {
  for (std::string* s : {&m_strGroup, &m_strFoundFolder, &m_strFileName, &m_strDisplayName, &m_strDate, &m_strTime,
                         &m_strSize, &m_strVersion, &m_strExtra})
    if (!ArchiveReadString(archive, pos, s)) return false;
  return true;
}

void CProductInfo::Add(std::string group, std::string foundFolder, std::string fileName, std::string displayName,
                       std::string date, std::string time, std::string size, std::string version,
                       std::string extra) {
  m_Files.push_back(std::make_unique<CFileInfo>(std::move(group), std::move(foundFolder), std::move(fileName),
                                                std::move(displayName), std::move(date), std::move(time),
                                                std::move(size), std::move(version), std::move(extra)));
}

// A count below 0xFFFF takes one word, and larger counts follow 0xFFFF as a dword. The first
// record is preceded by the 0xFFFF tag, schema 1 and the length-prefixed class name; every later
// record is preceded only by 0x8001, which points back to that class. An empty list is the count
// word alone.
std::string CProductInfo::Serialize() const {
  std::string a;
  if (m_Files.size() < 0xFFFF) {
    PutWord(&a, std::uint16_t(m_Files.size()));
  } else {
    PutWord(&a, 0xFFFF);
    PutDword(&a, std::uint32_t(m_Files.size()));
  }
  bool first = true;
  for (const auto& f : m_Files) {
    if (first) {
      PutWord(&a, kNewClassTag);
      PutWord(&a, kSchema);
      std::string name = kClassName;
      PutWord(&a, std::uint16_t(name.size()));
      a += name;
      first = false;
    } else {
      PutWord(&a, kClassTag | 1);  // the class of the first record
    }
    f->Serialize(&a);
  }
  return a;
}

// Starts from an empty list. It accepts the class header before any record and the short tag
// otherwise, and it checks the class name but not the schema. It returns false on the first bad
// tag, bad name or truncated record, and the records read before that stay in the list.
bool CProductInfo::Deserialize(std::string_view archive) {
  m_Files.clear();
  std::size_t pos = 0;
  std::uint16_t count16 = 0;
  if (!GetWord(archive, &pos, &count16)) return false;
  std::uint32_t count = count16;
  if (count16 == 0xFFFF && !GetDword(archive, &pos, &count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint16_t tag = 0;
    if (!GetWord(archive, &pos, &tag)) return false;
    if (tag == kNewClassTag) {
      std::uint16_t schema = 0, length = 0;
      if (!GetWord(archive, &pos, &schema) || !GetWord(archive, &pos, &length)) return false;
      if (pos + length > archive.size() || archive.substr(pos, length) != kClassName) return false;
      pos += length;
    } else if (tag != (kClassTag | 1)) {
      return false;
    }
    auto f = std::make_unique<CFileInfo>();
    if (!f->Deserialize(archive, &pos)) return false;
    m_Files.push_back(std::move(f));
  }
  return true;
}

}  // namespace sysinfo
