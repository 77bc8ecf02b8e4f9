#include "win/clipboard.h"

#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "win/drawing_image.h"
#include "win/paths.h"

namespace win {
namespace {

constexpr char kMagic[8] = {'K', 'C', 'L', 'I', 'P', '0', '1', '\n'};
constexpr UINT kFirstRegistered = 0xC000;
constexpr std::size_t kMaxRegistered = 0x3FFF;
constexpr std::size_t kMaxNameLength = 255;

struct Entry {
  UINT format = 0;
  std::string data;
};

struct Content {
  DWORD sequence = 0;
  std::uint32_t owner = 0;
  std::vector<Entry> entries;

  const Entry* find(UINT format) const {
    for (const Entry& e : entries)
      if (e.format == format) return &e;
    return nullptr;
  }
};

struct State {
  std::mutex mutex;
  int lockFd = -1;
  std::thread::id thread;
  std::uint32_t window = 0;
  Content content;
  std::vector<HGLOBAL> blocks;      // set by the caller or handed out: freed at close
  std::vector<HBITMAP> bitmaps;     // handed out: deleted at close
  std::map<UINT, HCLIPDATA> given;  // what GetClipboardData gave since the clipboard was opened
  std::map<std::string, UINT> registered;  // names as folded
};

State& S() {
  static State* s = new State;
  return *s;
}

std::string Dir() { return PrefixDir() + "/clipboard"; }

bool EnsureDir() {
  std::string prefix = PrefixDir();
  ::mkdir(prefix.c_str(), 0700);
  return ::mkdir(Dir().c_str(), 0700) == 0 || errno == EEXIST;
}

void PutU32(std::string* out, std::uint32_t v) { out->append(reinterpret_cast<const char*>(&v), 4); }

bool GetU32(std::string_view in, std::size_t* pos, std::uint32_t* v) {
  if (in.size() - *pos < 4) return false;
  std::memcpy(v, in.data() + *pos, 4);
  *pos += 4;
  return true;
}

bool ReadAll(const std::string& path, std::string* out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out->append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The stored content; empty when there is none or it is unreadable.
Content Load() {
  Content c;
  std::string bytes;
  if (!ReadAll(Dir() + "/data", &bytes) || bytes.size() < sizeof kMagic ||
      std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return c;
  std::size_t pos = sizeof kMagic;
  std::uint32_t count = 0;
  Content parsed;
  if (!GetU32(bytes, &pos, &parsed.sequence) || !GetU32(bytes, &pos, &parsed.owner) || !GetU32(bytes, &pos, &count))
    return c;
  for (std::uint32_t i = 0; i < count; ++i) {
    Entry e;
    std::uint32_t size = 0;
    if (!GetU32(bytes, &pos, &e.format) || !GetU32(bytes, &pos, &size) || bytes.size() - pos < size) return c;
    e.data = bytes.substr(pos, size);
    pos += size;
    parsed.entries.push_back(std::move(e));
  }
  return parsed;
}

// Replaces the stored content at once (readers see the old or the new file, never a part).
bool Store(const Content& c) {
  std::string out(kMagic, sizeof kMagic);
  PutU32(&out, c.sequence);
  PutU32(&out, c.owner);
  PutU32(&out, static_cast<std::uint32_t>(c.entries.size()));
  for (const Entry& e : c.entries) {
    PutU32(&out, e.format);
    PutU32(&out, static_cast<std::uint32_t>(e.data.size()));
    out += e.data;
  }
  std::string tmp = Dir() + "/data." + std::to_string(::getpid()) + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  bool ok = WriteAll(fd, out);
  int err = errno;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), (Dir() + "/data").c_str()) != 0) {
    ::unlink(tmp.c_str());
    SetLastError(ok ? ErrorFromErrno(errno) : ErrorFromErrno(err));
    return false;
  }
  return true;
}

bool HeldHere(State& s) { return s.lockFd >= 0 && s.thread == std::this_thread::get_id(); }

// Frees what the clipboard handed out or took over.
void ReleaseHandles(State& s) {
  for (HGLOBAL b : s.blocks) GlobalFree(b);
  for (HBITMAP b : s.bitmaps) DeleteObject(b);
  s.blocks.clear();
  s.bitmaps.clear();
  s.given.clear();
}

// The formats present, then those that stand in for a missing one (CF_BITMAP and CF_DIB).
std::vector<UINT> Formats(const Content& c) {
  std::vector<UINT> out;
  for (const Entry& e : c.entries) out.push_back(e.format);
  if (c.find(CF_DIB) && !c.find(CF_BITMAP)) out.push_back(CF_BITMAP);
  if (c.find(CF_BITMAP) && !c.find(CF_DIB)) out.push_back(CF_DIB);
  return out;
}

Content Current(State& s) { return s.lockFd >= 0 ? s.content : Load(); }

std::string Folded(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

std::vector<std::string> RegisteredNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) break;  // a line not yet complete
    names.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return names;
}

BOOL NotOpen() {
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return FALSE;
}

}  // namespace

BOOL OpenClipboard(std::uint32_t owner) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.lockFd >= 0) {
    if (s.thread != std::this_thread::get_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    s.window = owner;
    return TRUE;
  }
  if (!EnsureDir()) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  int fd = ::open((Dir() + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.lockFd = fd;
  s.thread = std::this_thread::get_id();
  s.window = owner;
  s.content = Load();
  return TRUE;
}

BOOL OpenClipboardPatiently(std::uint32_t owner) {
  for (int attempt = 0;; ++attempt) {
    if (OpenClipboard(owner)) return TRUE;
    if (GetLastError() != static_cast<DWORD>(ERROR_ACCESS_DENIED) || attempt >= 200) return FALSE;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

BOOL CloseClipboard() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!HeldHere(s)) return NotOpen();
  ReleaseHandles(s);
  s.content = Content();
  ::flock(s.lockFd, LOCK_UN);
  ::close(s.lockFd);
  s.lockFd = -1;
  s.thread = std::thread::id();
  s.window = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!HeldHere(s)) return NotOpen();
  ReleaseHandles(s);
  Content next;
  next.sequence = s.content.sequence + 1;
  next.owner = s.window;
  if (!Store(next)) return FALSE;
  s.content = std::move(next);
  return TRUE;
}

HCLIPDATA SetClipboardData(UINT format, HCLIPDATA data) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!HeldHere(s)) {
    NotOpen();
    return nullptr;
  }
  if (format == 0 || !data || format == CF_PALETTE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Entry e;
  e.format = format;
  if (format == CF_BITMAP) {
    e.data = PackedDibOfBitmap(BitmapOfClipboardHandle(data));
    if (e.data.empty()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  } else {
    std::size_t size = GlobalSize(data);
    const void* p = GlobalLock(data);
    if (!p) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    e.data.assign(static_cast<const char*>(p), size);
    GlobalUnlock(data);
  }
  Content next = s.content;
  next.sequence += 1;
  bool replaced = false;
  for (Entry& old : next.entries)
    if (old.format == format) {
      old.data = e.data;
      replaced = true;
    }
  if (!replaced) next.entries.push_back(std::move(e));
  if (!Store(next)) return nullptr;
  s.content = std::move(next);
  s.given.erase(format);
  // the clipboard owns the handle now
  if (format == CF_BITMAP)
    DeleteObject(BitmapOfClipboardHandle(data));
  else
    s.blocks.push_back(data);
  return data;
}

HCLIPDATA GetClipboardData(UINT format) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!HeldHere(s)) {
    NotOpen();
    return nullptr;
  }
  if (auto it = s.given.find(format); it != s.given.end()) return it->second;
  const Entry* e = s.content.find(format);
  if (!e && format == CF_BITMAP) e = s.content.find(CF_DIB);
  if (!e && format == CF_DIB) e = s.content.find(CF_BITMAP);  // kept as a packed DIB
  if (!e) {
    SetLastError(ERROR_SUCCESS);
    return nullptr;
  }
  HCLIPDATA handle = nullptr;
  if (format == CF_BITMAP) {
    HBITMAP b = BitmapFromPackedDib(e->data);
    if (!b) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    s.bitmaps.push_back(b);
    handle = ClipboardHandleOf(b);
  } else {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, e->data.size());
    if (!block) return nullptr;
    void* p = GlobalLock(block);
    if (!e->data.empty()) std::memcpy(p, e->data.data(), e->data.size());
    GlobalUnlock(block);
    s.blocks.push_back(block);
    handle = block;
  }
  s.given[format] = handle;
  return handle;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (UINT f : Formats(Current(s)))
    if (f == format) return TRUE;
  return FALSE;
}

int CountClipboardFormats() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return static_cast<int>(Formats(Current(s)).size());
}

UINT EnumClipboardFormats(UINT format) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!HeldHere(s)) {
    NotOpen();
    return 0;
  }
  std::vector<UINT> formats = Formats(s.content);
  SetLastError(ERROR_SUCCESS);
  if (format == 0) return formats.empty() ? 0 : formats.front();
  for (std::size_t i = 0; i + 1 < formats.size(); ++i)
    if (formats[i] == format) return formats[i + 1];
  return 0;
}

UINT RegisterClipboardFormat(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name.find('\n') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = S();
  const std::string folded = Folded(name);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (auto it = s.registered.find(folded); it != s.registered.end()) return it->second;
  }
  if (!EnsureDir()) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  const std::string path = Dir() + "/formats";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  ::flock(fd, LOCK_EX);
  std::string text;
  ReadAll(path, &text);
  std::vector<std::string> names = RegisteredNames(text);
  UINT id = 0;
  for (std::size_t i = 0; i < names.size() && !id; ++i)
    if (Folded(names[i]) == folded) id = kFirstRegistered + static_cast<UINT>(i);
  if (!id) {
    if (names.size() >= kMaxRegistered) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else {
      // a line left incomplete by a process that died while writing is cut off first
      std::size_t nl = text.rfind('\n');
      std::size_t complete = nl == std::string::npos ? 0 : nl + 1;
      bool ok = complete == text.size() || ::ftruncate(fd, static_cast<off_t>(complete)) == 0;
      if (ok && WriteAll(fd, std::string(name) + "\n"))
        id = kFirstRegistered + static_cast<UINT>(names.size());
      else
        SetLastError(ErrorFromErrno(errno));
    }
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  if (id) {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.registered[folded] = id;
  }
  return id;
}

int GetClipboardFormatName(UINT format, std::string* name) {
  if (format < kFirstRegistered) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string text;
  ReadAll(Dir() + "/formats", &text);
  std::vector<std::string> names = RegisteredNames(text);
  std::size_t index = format - kFirstRegistered;
  if (index >= names.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (name) *name = names[index];
  return static_cast<int>(names[index].size());
}

DWORD GetClipboardSequenceNumber() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Current(s).sequence;
}

std::uint32_t GetClipboardOwner() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Current(s).owner;
}

}  // namespace win
