// Buffered file layer of the import engines, over old-style file handles and global memory.
#include <algorithm>
#include <cstring>

#include "kzmcommon/dbase.h"

namespace kzmcommon {

namespace {

struct Slot {
  win::HFILE handle = win::HFILE_ERROR;
  long position = 0;     // logical file position
  long bufferPos = 0;    // position in the buffer
  long bufferCount = 0;  // bytes in the buffer
  win::HGLOBAL memory = nullptr;
  char* address = nullptr;
  bool end = false;      // the last refill was short
  bool written = false;  // something was written through this slot
};

Slot g_slots[kImportSlots];

Slot* SlotOf(win::HFILE handle) {
  if (handle == win::HFILE_ERROR) return nullptr;
  for (Slot& s : g_slots)
    if (s.handle == handle) return &s;
  return nullptr;
}

// Writes what a written slot's buffer holds.
bool FlushSlot(Slot& s) {
  if (!s.written || s.bufferCount == 0) return true;
  long done = 0;
  while (done < s.bufferCount) {
    win::UINT n = win::_lwrite(s.handle, s.address + done, static_cast<win::UINT>(s.bufferCount - done));
    if (n == static_cast<win::UINT>(win::HFILE_ERROR) || n == 0) return false;
    done += static_cast<long>(n);
  }
  s.bufferCount = 0;
  s.bufferPos = 0;
  return true;
}

}  // namespace

ImportFile::~ImportFile() {
  if (isOpen()) Close();
}

bool ImportFile::Open(const std::string& name, std::string_view mode) {
  if (isOpen()) Close();
  text_ = mode.find('t') != std::string_view::npos;
  error_ = false;
  Slot* slot = nullptr;
  for (Slot& s : g_slots)
    if (s.handle == win::HFILE_ERROR) {
      slot = &s;
      break;
    }
  if (!slot) return false;  // more files than slots

  win::HFILE h;
  long position = 0;
  if (mode.find('r') != std::string_view::npos) {
    h = win::_lopen(name, win::OF_READ | win::OF_SHARE_DENY_NONE);
  } else if (mode.find('a') != std::string_view::npos) {
    h = win::_lopen(name, win::OF_WRITE | win::OF_SHARE_DENY_NONE);
    if (h == win::HFILE_ERROR) h = win::_lcreat(name, 0);
    if (h != win::HFILE_ERROR) {
      position = win::_llseek(h, 0, 2);
      if (position < 0) {
        win::_lclose(h);
        h = win::HFILE_ERROR;
      }
    }
  } else {
    h = win::_lcreat(name, 0);
  }
  if (h == win::HFILE_ERROR) return false;

  win::HGLOBAL memory = win::GlobalAlloc(win::GHND, kImportBufferSize);
  char* address = memory ? static_cast<char*>(win::GlobalLock(memory)) : nullptr;
  if (!address) {
    if (memory) win::GlobalFree(memory);
    win::_lclose(h);
    return false;
  }
  *slot = Slot{};
  slot->handle = h;
  slot->position = position;
  slot->memory = memory;
  slot->address = address;
  handle_ = h;
  return true;
}

long ImportFile::Read(void* buffer, long n) {
  Slot* s = SlotOf(handle_);
  if (!s || n < 0) return -1;
  if (s->written && !FlushSlot(*s)) return -1;
  s->written = false;
  long copied = 0;
  auto* out = static_cast<char*>(buffer);
  while (copied < n) {
    if (s->bufferPos < s->bufferCount) {
      long take = std::min(n - copied, s->bufferCount - s->bufferPos);
      std::memcpy(out + copied, s->address + s->bufferPos, static_cast<size_t>(take));
      copied += take;
      s->bufferPos += take;
      s->position += take;
      continue;
    }
    if (s->end) break;
    win::UINT got = win::_lread(s->handle, s->address, static_cast<win::UINT>(kImportBufferSize));
    if (got == static_cast<win::UINT>(win::HFILE_ERROR)) return -1;
    s->bufferCount = static_cast<long>(got);
    s->bufferPos = 0;
    s->end = got < static_cast<win::UINT>(kImportBufferSize);
    if (got == 0) break;
  }
  return copied;
}

long ImportFile::ReadBlock(void* buffer, long n) {
  long got = Read(buffer, n);
  error_ = got < 0 || got < n;
  if (got <= 0 || !text_) return got;
  auto* b = static_cast<char*>(buffer);
  long w = 0;
  for (long r = 0; r < got; ++r) {
    if (b[r] == '\r' && r + 1 < got && b[r + 1] == '\n') continue;
    b[w++] = b[r];
  }
  return w;
}

int ImportFile::ReadChar() {
  unsigned char c;
  if (Read(&c, 1) != 1) return -1;
  if (text_ && c == '\r') {
    unsigned char next;
    long got = Read(&next, 1);
    if (got == 1) {
      if (next == '\n') return '\n';
      Seek(-1, 1);
    }
  }
  return c;
}

bool ImportFile::ReadLine(long size, std::string* line) {
  line->clear();
  Slot* s = SlotOf(handle_);
  if (!s || size < 2) {
    error_ = !s;
    return false;
  }
  long start = s->position;
  std::string bytes(static_cast<size_t>(size - 1), '\0');
  long got = Read(bytes.data(), size - 1);
  if (got <= 0) {
    error_ = got < 0;
    return false;
  }
  error_ = false;
  bytes.resize(static_cast<size_t>(got));
  size_t lf = bytes.find('\n');
  if (lf == std::string::npos) {
    *line = std::move(bytes);
    return true;
  }
  if (text_ && lf > 0 && bytes[lf - 1] == '\r')
    *line = bytes.substr(0, lf - 1) + "\n";
  else
    *line = bytes.substr(0, lf + 1);
  Seek(start + static_cast<long>(lf) + 1, 0);
  return true;
}

long ImportFile::Seek(long offset, int origin) {
  Slot* s = SlotOf(handle_);
  if (!s) return -1;
  long target = origin == 1 ? s->position + offset : offset;
  if (target < 0) return -1;
  if (!s->written) {
    long bufferStart = s->position - s->bufferPos;
    if (target >= bufferStart && target <= bufferStart + s->bufferCount) {
      s->bufferPos = target - bufferStart;
      s->position = target;
      return target;
    }
  } else if (!FlushSlot(*s)) {
    return -1;
  }
  if (win::_llseek(s->handle, target, 0) != target) return -1;
  s->position = target;
  s->bufferPos = 0;
  s->bufferCount = 0;
  s->end = false;
  return target;
}

long ImportFile::Write(const void* buffer, long n) {
  Slot* s = SlotOf(handle_);
  if (!s || n < 0) return -1;
  if (!s->written && s->bufferCount > 0) {
    // Bytes read ahead: the file pointer goes back to the logical position first.
    if (win::_llseek(s->handle, s->position, 0) != s->position) return -1;
    s->bufferCount = 0;
    s->bufferPos = 0;
    s->end = false;
  }
  s->written = true;
  const auto* in = static_cast<const char*>(buffer);
  long done = 0;
  while (done < n) {
    long take = std::min(n - done, kImportBufferSize - s->bufferCount);
    std::memcpy(s->address + s->bufferCount, in + done, static_cast<size_t>(take));
    s->bufferCount += take;
    s->bufferPos = s->bufferCount;
    s->position += take;
    done += take;
    if (s->bufferCount >= kImportBufferSize && !FlushSlot(*s)) return -1;
  }
  return done;
}

int ImportFile::WriteText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  error_ = Write(out.data(), static_cast<long>(out.size())) != static_cast<long>(out.size());
  return error_ ? -1 : 0;
}

bool ImportFile::Flush() {
  Slot* s = SlotOf(handle_);
  return s && FlushSlot(*s);
}

int ImportFile::Close() {
  Slot* s = SlotOf(handle_);
  handle_ = win::HFILE_ERROR;
  if (!s) return -1;
  bool ok = FlushSlot(*s);
  win::GlobalUnlock(s->memory);
  win::GlobalFree(s->memory);
  if (win::_lclose(s->handle) != 0) ok = false;
  *s = Slot{};
  return ok ? 0 : -1;
}

}  // namespace kzmcommon
