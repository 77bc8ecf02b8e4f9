// nKZMCopy and its "KZMCMP" container.
//
// Container (little-endian): "KZMCMP", 2 reserved bytes (0), the source's last-write time as DOS
// date and DOS time (each in the low half of a 32-bit field), the source's length (low 32 bits),
// then blocks of a 16-bit length n (1..2048) and n bytes of the implode stream, ended by a 0 length.
//
// Clock: the DOS date and time are the source's last-write time on the UTC clock (no time zone is
// applied in either direction), so a round trip restores the time exactly (to the even second) on
// any machine and across summer-time changes.
#include "kzmcommon/compress.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "win/civil_date.h"
#include "win/paths.h"

extern "C" {
// PKWARE Data Compression Library entry points, as the system's DCL library exports them.
unsigned int implode(unsigned int (*readBuf)(char* buf, unsigned int* size, void* param),
                     void (*writeBuf)(char* buf, unsigned int* size, void* param), char* workBuf,
                     void* param, unsigned int* type, unsigned int* dictSize);
unsigned int explode(unsigned int (*readBuf)(char* buf, unsigned int* size, void* param),
                     void (*writeBuf)(char* buf, unsigned int* size, void* param), char* workBuf,
                     void* param);
}

namespace kzmcommon {
namespace {

constexpr unsigned int kBinary = 0;
constexpr unsigned int kDictionary = 4096;
constexpr unsigned int kNoError = 0;
constexpr char kSignature[6] = {'K', 'Z', 'M', 'C', 'M', 'P'};
constexpr std::size_t kUnit = 4096;
constexpr std::size_t kPlainStep = 16384;

// The work areas the library's implode and explode use (their internal state on a 64-bit build is
// 36328 and 12648 bytes), with room to spare.
constexpr std::size_t kImplodeWork = 40 * 1024;
constexpr std::size_t kExplodeWork = 16 * 1024;

// FILETIME is counted from 1601-01-01; days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDays1601To1970 = 134774;
constexpr std::int64_t kTicksPerSecond = 10000000;

}  // namespace

DosDateTime DosFromFileTime(win::FileTime ft) {
  std::int64_t seconds = static_cast<std::int64_t>(ft / kTicksPerSecond);
  std::int64_t days = seconds / 86400 - kDays1601To1970;
  std::int64_t rest = seconds % 86400;
  const win::CivilDate date = win::CivilFromDays(days);
  const std::int64_t y = date.year;
  const unsigned m = date.month, d = date.day;
  DosDateTime dos;
  if (y < 1980) {
    dos.date = (1 << 5) | 1;  // 1980-01-01 00:00:00
    return dos;
  }
  if (y > 2107) {
    dos.date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    dos.time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    return dos;
  }
  dos.date = static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d);
  dos.time = static_cast<std::uint16_t>(((rest / 3600) << 11) | (((rest / 60) % 60) << 5) | ((rest % 60) / 2));
  return dos;
}

bool FileTimeFromDos(DosDateTime dos, win::FileTime* ft) {
  unsigned day = dos.date & 0x1F, month = (dos.date >> 5) & 0x0F, year = 1980 + (dos.date >> 9);
  unsigned sec = (dos.time & 0x1F) * 2, minute = (dos.time >> 5) & 0x3F, hour = dos.time >> 11;
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || sec > 59) return false;
  std::int64_t days = win::DaysFromCivil(year, month, day);
  const win::CivilDate date = win::CivilFromDays(days);
  if (date.month != month || date.day != day) return false;  // 31 February and the like
  std::int64_t seconds = (days + kDays1601To1970) * 86400 + hour * 3600 + minute * 60 + sec;
  *ft = static_cast<win::FileTime>(seconds) * kTicksPerSecond;
  return true;
}

namespace {

// Reads a handle through a 4096-byte buffer.
class Reader {
 public:
  explicit Reader(win::HANDLE h) : h_(h) {}
  // Up to n bytes; fewer at the end of the file or after a failure (failed() tells).
  std::size_t Read(void* dst, std::size_t n) {
    char* out = static_cast<char*>(dst);
    std::size_t done = 0;
    while (done < n) {
      if (pos_ == len_) {
        if (eof_ || failed_) break;
        win::DWORD got = 0;
        if (!win::ReadFile(h_, buf_, kUnit, &got)) failed_ = true;
        pos_ = 0;
        len_ = got;
        if (got == 0) eof_ = true;
        if (got == 0) break;
      }
      std::size_t take = std::min(n - done, len_ - pos_);
      std::memcpy(out + done, buf_ + pos_, take);
      pos_ += take;
      done += take;
    }
    return done;
  }
  bool Rewind() {
    pos_ = len_ = 0;
    eof_ = false;
    return win::SetFilePointer(h_, 0, win::FILE_BEGIN) == 0;
  }
  bool failed() const { return failed_; }

 private:
  win::HANDLE h_;
  char buf_[kUnit];
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false, failed_ = false;
};

// Writes a handle through a 4096-byte buffer; after a failure every later write is dropped.
class Writer {
 public:
  explicit Writer(win::HANDLE h) : h_(h) {}
  void Write(const void* src, std::size_t n) {
    const char* in = static_cast<const char*>(src);
    while (n && !failed_) {
      std::size_t take = std::min(n, kUnit - len_);
      std::memcpy(buf_ + len_, in, take);
      len_ += take;
      in += take;
      n -= take;
      if (len_ == kUnit) Flush();
    }
  }
  void WriteU16(std::uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
    Write(b, 2);
  }
  bool Flush() {
    if (failed_) return false;
    if (len_) {
      win::DWORD written = 0;
      if (!win::WriteFile(h_, buf_, static_cast<win::DWORD>(len_), &written) || written != len_) failed_ = true;
      len_ = 0;
    }
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  win::HANDLE h_;
  char buf_[kUnit];
  std::size_t len_ = 0;
  bool failed_ = false;
};

// The engine's work buffer, kept for later runs; one engine runs at a time in a process (a second
// copy waits for the first).
std::mutex g_engineMutex;
std::unique_ptr<char[]> g_work;
std::size_t g_workSize = 0;

char* WorkBuffer(std::size_t size) {
  if (g_workSize >= size) return g_work.get();
  g_work.reset();
  g_workSize = 0;
  char* p = new (std::nothrow) char[size];
  if (!p) return nullptr;
  g_work.reset(p);
  g_workSize = size;
  return p;
}

struct CompressState {
  Reader* source;
  Writer* target;
};

unsigned int CompressRead(char* buf, unsigned int* size, void* param) {
  auto* s = static_cast<CompressState*>(param);
  if (s->source->failed() || s->target->failed()) return 0;  // ends the stream; reported afterwards
  return static_cast<unsigned int>(s->source->Read(buf, *size));
}

void CompressWrite(char* buf, unsigned int* size, void* param) {
  auto* s = static_cast<CompressState*>(param);
  unsigned int left = *size;
  while (left) {
    unsigned int n = left < kMaxBlock ? left : kMaxBlock;
    s->target->WriteU16(static_cast<std::uint16_t>(n));
    s->target->Write(buf, n);
    buf += n;
    left -= n;
  }
}

struct ExpandState {
  Reader* source;
  Writer* target;
  std::size_t blockLeft = 0;
  bool endMark = false;     // the 0 length was read
  bool damaged = false;     // a block ran past the end of the file, or was longer than 2048
  std::uint64_t delivered = 0;
  std::uint64_t written = 0;
  bool padded = false;
};

// Gives the expander the next bytes of the joined blocks.
unsigned int ExpandRead(char* buf, unsigned int* size, void* param) {
  auto* s = static_cast<ExpandState*>(param);
  unsigned int want = *size, got = 0;
  while (got < want && !s->endMark && !s->damaged && !s->target->failed()) {
    if (s->blockLeft == 0) {
      unsigned char len[2];
      if (s->source->Read(len, 2) != 2) {
        s->damaged = true;  // no end mark
        break;
      }
      s->blockLeft = len[0] | (len[1] << 8);
      if (s->blockLeft == 0) {
        s->endMark = true;
        break;
      }
      if (s->blockLeft > kMaxBlock) {
        s->damaged = true;
        break;
      }
    }
    std::size_t take = std::min<std::size_t>(want - got, s->blockLeft);
    std::size_t n = s->source->Read(buf + got, take);
    got += static_cast<unsigned int>(n);
    s->blockLeft -= n;
    if (n < take) s->damaged = true;
  }
  s->delivered += got;
  // The library's explode refuses a stream of 4 bytes or less, which is what its implode makes of
  // an empty file. A zero byte behind such a stream lets it read the stream's end code.
  if (s->endMark && !s->padded && s->delivered <= 4 && got < want) {
    s->padded = true;
    while (s->delivered <= 4 && got < want) {
      buf[got++] = 0;
      ++s->delivered;
    }
  }
  return got;
}

void ExpandWrite(char* buf, unsigned int* size, void* param) {
  auto* s = static_cast<ExpandState*>(param);
  s->target->Write(buf, *size);
  s->written += *size;
}

struct Header {
  DosDateTime dos;
  std::uint32_t length = 0;
};

void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t GetU32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Plain copy with the source's time rounded through DOS date and time.
std::int32_t PlainCopy(win::HANDLE src, win::HANDLE dst, Reader& reader) {
  if (!reader.Rewind()) return kCopyReadFailed;
  std::unique_ptr<char[]> buf(new char[kPlainStep]);
  for (;;) {
    win::DWORD got = 0;
    if (!win::ReadFile(src, buf.get(), kPlainStep, &got)) return kCopyReadFailed;
    if (got == 0) break;
    win::DWORD written = 0;
    if (!win::WriteFile(dst, buf.get(), got, &written) || written != got) return kCopyWriteFailed;
  }
  win::FileTime ft = 0, rounded = 0;
  if (win::GetFileTime(src, &ft) && FileTimeFromDos(DosFromFileTime(ft), &rounded)) {
    if (!win::SetFileTime(dst, rounded)) return kCopyWriteFailed;
  }
  return kCopyDone;
}

std::int32_t Compress(win::HANDLE src, Reader& reader, Writer& writer) {
  win::FileTime ft = 0;
  win::GetFileTime(src, &ft);
  std::int64_t size = win::GetFileSize(src);
  unsigned char header[kHeaderSize] = {};
  std::memcpy(header, kSignature, 6);
  DosDateTime dos = DosFromFileTime(ft);
  PutU32(header + 8, dos.date);
  PutU32(header + 12, dos.time);
  PutU32(header + 16, static_cast<std::uint32_t>(size < 0 ? 0 : size));
  writer.Write(header, kHeaderSize);

  std::lock_guard<std::mutex> lock(g_engineMutex);
  char* work = WorkBuffer(kImplodeWork);
  if (!work) return kCopyNoMemory;
  CompressState state{&reader, &writer};
  unsigned int type = kBinary, dict = kDictionary;
  unsigned int r = implode(CompressRead, CompressWrite, work, &state, &type, &dict);
  if (reader.failed()) return kCopyReadFailed;
  if (writer.failed()) return kCopyWriteFailed;
  if (r != kNoError) return kCopyNoMemory;
  writer.WriteU16(0);
  return writer.Flush() ? kCopyDone : kCopyWriteFailed;
}

std::int32_t Expand(const unsigned char* header, Reader& reader, Writer& writer, win::HANDLE dst) {
  std::uint32_t length = GetU32(header + 16);
  std::int32_t result = kCopyDone;
  {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    char* work = WorkBuffer(kExplodeWork);
    if (!work) return kCopyNoMemory;
    ExpandState state{&reader, &writer};
    unsigned int r = explode(ExpandRead, ExpandWrite, work, &state);
    if (reader.failed()) return kCopyReadFailed;
    if (writer.failed()) return kCopyWriteFailed;
    // The stream must end with the expander's end code, inside the blocks, and give back as many
    // bytes as the header recorded.
    if (r != kNoError || state.damaged || static_cast<std::uint32_t>(state.written) != length)
      result = kCopyDamagedSource;
  }
  if (!writer.Flush()) return kCopyWriteFailed;
  if (result != kCopyDone) return result;
  DosDateTime dos;
  dos.date = static_cast<std::uint16_t>(GetU32(header + 8));
  dos.time = static_cast<std::uint16_t>(GetU32(header + 12));
  win::FileTime ft = 0;
  if (FileTimeFromDos(dos, &ft) && !win::SetFileTime(dst, ft)) return kCopyWriteFailed;
  return kCopyDone;
}

bool SameFile(const char* a, const char* b) {
  std::string ha = win::HostPath(a), hb = win::HostPath(b);
  return !ha.empty() && ha == hb;
}

}  // namespace
}  // namespace kzmcommon

extern "C" std::int32_t KZMAPI nKZMCopy(const char* source, const char* target, std::int32_t mode) {
  using namespace kzmcommon;
  if (mode < 0 || mode > 2) return kCopyUnknownMode;
  if (!source || !target) return !source ? kCopySourceNotOpened : kCopyTargetNotCreated;

  win::HANDLE src = win::CreateFile(source, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING);
  if (src == win::INVALID_HANDLE_VALUE) return kCopySourceNotOpened;
  // The source is open without write sharing, so the target cannot be the same file.
  if (SameFile(source, target)) {
    win::CloseHandle(src);
    return kCopyTargetNotCreated;
  }
  win::HANDLE dst = win::CreateFile(target, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS);
  if (dst == win::INVALID_HANDLE_VALUE) {
    win::CloseHandle(src);
    return kCopyTargetNotCreated;
  }

  auto reader = std::make_unique<Reader>(src);
  auto writer = std::make_unique<Writer>(dst);
  std::int32_t result = kCopyDone;
  if (mode == 2) {
    result = PlainCopy(src, dst, *reader);
  } else {
    unsigned char header[kHeaderSize];
    std::size_t got = reader->Read(header, kHeaderSize);
    bool compressed = got == kHeaderSize && std::memcmp(header, kSignature, 6) == 0;
    if (reader->failed())
      result = kCopyReadFailed;
    else if (mode == 0 && !compressed)
      result = reader->Rewind() ? Compress(src, *reader, *writer) : kCopyReadFailed;
    else if (mode == 1 && compressed)
      result = Expand(header, *reader, *writer, dst);
    else
      result = PlainCopy(src, dst, *reader);
  }
  win::CloseHandle(src);
  if (!win::CloseHandle(dst) && result == kCopyDone) result = kCopyWriteFailed;
  return result;
}
