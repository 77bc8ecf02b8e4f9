// dBase III tables built byte by byte for the export tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dbase_fixture {

struct FieldSpec {
  std::string name;
  char type = 'C';
  int length = 0;
};

inline void Put16(std::string& s, size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& s, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A record: the deletion byte (' ' or '*') and the fields, each padded with blanks (or cut) to its
// length; numbers ('N') are right-aligned.
inline std::string Record(const std::vector<FieldSpec>& fields, const std::vector<std::string>& values,
                          bool deleted = false) {
  std::string r(1, deleted ? '*' : ' ');
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string v = i < values.size() ? values[i] : "";
    v = v.substr(0, static_cast<size_t>(fields[i].length));
    std::string pad(static_cast<size_t>(fields[i].length) - v.size(), ' ');
    r += fields[i].type == 'N' ? pad + v : v + pad;
  }
  return r;
}

// The table file: header, descriptors, 0x0D, the records and the end-of-file mark. recordCount < 0
// takes the number of records.
inline std::string Table(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                         long recordCount = -1) {
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = 101;
  h[2] = 1;
  h[3] = 1;
  Put32(h, 4, static_cast<std::uint32_t>(recordCount < 0 ? static_cast<long>(records.size()) : recordCount));
  unsigned recordLength = 1;
  for (const FieldSpec& f : fields) recordLength += static_cast<unsigned>(f.length);
  Put16(h, 8, static_cast<unsigned>(32 + 32 * fields.size() + 1));
  Put16(h, 10, recordLength);
  for (const FieldSpec& f : fields) {
    std::string d(32, '\0');
    for (size_t i = 0; i < f.name.size() && i < 10; ++i) d[i] = f.name[i];
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    h += d;
  }
  h += '\x0D';
  for (const std::string& r : records) h += r;
  h += '\x1A';
  return h;
}

}  // namespace dbase_fixture
