#include "vb/fileio.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "vb/error.h"
#include "vb/filesystem.h"
#include "win/files.h"
#include "win/paths.h"

namespace vb {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct OpenFile {
  win::HANDLE handle = win::INVALID_HANDLE_VALUE;
  OpenMode mode = OpenMode::Input;
  std::string hostPath;
  std::int64_t pos = 0;       // logical position, 0-based
  std::string buf;            // bytes read ahead, starting at bufStart
  std::int64_t bufStart = 0;
};

struct FileTable {
  std::mutex mutex;
  std::map<int, OpenFile> files;
};

FileTable& Table() {
  static FileTable table;
  return table;
}

void CheckNumber(int fileNumber) {
  if (fileNumber < 1 || fileNumber > 511) Raise(52);
}

OpenFile& Lookup(FileTable& t, int fileNumber) {
  CheckNumber(fileNumber);
  auto it = t.files.find(fileNumber);
  if (it == t.files.end()) Raise(52);
  return it->second;
}

bool Writes(OpenMode m) { return m == OpenMode::Output || m == OpenMode::Append; }

std::int64_t Size(const OpenFile& f) {
  std::int64_t size = win::GetFileSize(f.handle);
  if (size < 0) Raise(ErrorFromWin32(win::GetLastError()));
  return size;
}

// Makes sure the buffer holds the byte at f.pos if there is one; false at the end of the file.
bool Fill(OpenFile& f) {
  if (f.pos >= f.bufStart && f.pos < f.bufStart + static_cast<std::int64_t>(f.buf.size())) return true;
  f.buf.clear();
  f.bufStart = f.pos;
  if (win::SetFilePointer(f.handle, f.pos, win::FILE_BEGIN) < 0) Raise(ErrorFromWin32(win::GetLastError()));
  f.buf.resize(kChunk);
  win::DWORD read = 0;
  if (!win::ReadFile(f.handle, f.buf.data(), static_cast<win::DWORD>(kChunk), &read)) {
    f.buf.clear();
    Raise(ErrorFromWin32(win::GetLastError()));
  }
  f.buf.resize(read);
  return read > 0;
}

int ReadByte(OpenFile& f) {
  if (!Fill(f)) return -1;
  unsigned char c = static_cast<unsigned char>(f.buf[static_cast<std::size_t>(f.pos - f.bufStart)]);
  ++f.pos;
  return c;
}

int PeekByte(OpenFile& f) {
  if (!Fill(f)) return -1;
  return static_cast<unsigned char>(f.buf[static_cast<std::size_t>(f.pos - f.bufStart)]);
}

std::string ReadBytes(OpenFile& f, std::size_t length) {
  std::string out;
  while (out.size() < length && Fill(f)) {
    std::size_t at = static_cast<std::size_t>(f.pos - f.bufStart);
    std::size_t take = std::min(length - out.size(), f.buf.size() - at);
    out.append(f.buf, at, take);
    f.pos += static_cast<std::int64_t>(take);
  }
  return out;
}

void WriteBytes(OpenFile& f, std::string_view data) {
  f.buf.clear();
  if (f.mode == OpenMode::Append) f.pos = Size(f);
  if (win::SetFilePointer(f.handle, f.pos, win::FILE_BEGIN) < 0) Raise(ErrorFromWin32(win::GetLastError()));
  while (!data.empty()) {
    win::DWORD chunk = static_cast<win::DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    win::DWORD written = 0;
    if (!win::WriteFile(f.handle, data.data(), chunk, &written) || written == 0)
      Raise(ErrorFromWin32(win::GetLastError()));
    f.pos += written;
    data.remove_prefix(written);
  }
}

}  // namespace

int FreeFile(int range) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  int first = range == 0 ? 1 : 256;
  for (int n = first; n < first + 255; ++n)
    if (!t.files.count(n)) return n;
  Raise(67);
}

void Open(std::string_view path, OpenMode mode, int fileNumber) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  CheckNumber(fileNumber);
  if (t.files.count(fileNumber)) Raise(55);
  std::string host = win::HostPath(path);
  if (!host.empty()) {
    for (const auto& [n, f] : t.files)
      if (f.hostPath == host && (Writes(f.mode) || Writes(mode))) Raise(55);
  }

  const win::DWORD share = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE;
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  switch (mode) {
    case OpenMode::Input:
      // a reader shares deleting: a save of the file puts its new one in place meanwhile
      h = win::CreateFile(path, win::GENERIC_READ, share | win::FILE_SHARE_DELETE, win::OPEN_EXISTING);
      break;
    case OpenMode::Output:
      h = win::CreateFile(path, win::GENERIC_WRITE, share, win::CREATE_ALWAYS);
      break;
    case OpenMode::Append:
      h = win::CreateFile(path, win::GENERIC_READ | win::GENERIC_WRITE, share, win::OPEN_ALWAYS);
      break;
    case OpenMode::Binary:
      h = win::CreateFile(path, win::GENERIC_READ | win::GENERIC_WRITE, share, win::OPEN_ALWAYS);
      if (h == win::INVALID_HANDLE_VALUE &&
          win::GetLastError() == static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED))
        h = win::CreateFile(path, win::GENERIC_READ, share | win::FILE_SHARE_DELETE, win::OPEN_EXISTING);
      break;
  }
  if (h == win::INVALID_HANDLE_VALUE) Raise(ErrorFromWin32(win::GetLastError()));

  OpenFile f;
  f.handle = h;
  f.mode = mode;
  f.hostPath = host;
  if (mode == OpenMode::Append) {
    std::int64_t size = win::GetFileSize(h);
    f.pos = size < 0 ? 0 : size;
  }
  t.files.emplace(fileNumber, std::move(f));
}

void Close(int fileNumber) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  CheckNumber(fileNumber);
  auto it = t.files.find(fileNumber);
  if (it == t.files.end()) return;
  win::CloseHandle(it->second.handle);
  t.files.erase(it);
}

void Close() {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (auto& [n, f] : t.files) win::CloseHandle(f.handle);
  t.files.clear();
}

std::string LineInput(int fileNumber) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  OpenFile& f = Lookup(t, fileNumber);
  if (f.mode != OpenMode::Input) Raise(54);
  if (PeekByte(f) < 0) Raise(62);
  std::string line;
  for (;;) {
    if (!Fill(f)) break;
    std::size_t at = static_cast<std::size_t>(f.pos - f.bufStart);
    std::size_t end = f.buf.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      line.append(f.buf, at, std::string::npos);
      f.pos = f.bufStart + static_cast<std::int64_t>(f.buf.size());
      continue;
    }
    line.append(f.buf, at, end - at);
    f.pos = f.bufStart + static_cast<std::int64_t>(end);
    if (ReadByte(f) == '\r' && PeekByte(f) == '\n') ReadByte(f);
    break;
  }
  return line;
}

void Print(int fileNumber, std::string_view text, bool newLine) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  OpenFile& f = Lookup(t, fileNumber);
  if (!Writes(f.mode)) Raise(54);
  std::string data(text);
  if (newLine) data += "\r\n";
  WriteBytes(f, data);
}

std::string Input(long number, int fileNumber) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  OpenFile& f = Lookup(t, fileNumber);
  if (number < 0) Raise(5);
  if (f.mode != OpenMode::Input && f.mode != OpenMode::Binary) Raise(54);
  std::int64_t start = f.pos;
  std::string data = ReadBytes(f, static_cast<std::size_t>(number));
  if (data.size() < static_cast<std::size_t>(number)) {
    f.pos = start;
    Raise(62);
  }
  return data;
}

std::string Get(int fileNumber, std::size_t length, std::int64_t position) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  OpenFile& f = Lookup(t, fileNumber);
  if (f.mode != OpenMode::Binary) Raise(54);
  if (position < 0) Raise(63);
  if (position > 0) f.pos = position - 1;
  return ReadBytes(f, length);
}

void Put(int fileNumber, std::string_view data, std::int64_t position) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  OpenFile& f = Lookup(t, fileNumber);
  if (f.mode != OpenMode::Binary) Raise(54);
  if (position < 0) Raise(63);
  if (position > 0) f.pos = position - 1;
  WriteBytes(f, data);
}

bool Eof(int fileNumber) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  OpenFile& f = Lookup(t, fileNumber);
  return f.pos >= Size(f);
}

std::int64_t LOF(int fileNumber) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return Size(Lookup(t, fileNumber));
}

std::int64_t Seek(int fileNumber) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return Lookup(t, fileNumber).pos + 1;
}

void Seek(int fileNumber, std::int64_t position) {
  FileTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  OpenFile& f = Lookup(t, fileNumber);
  if (position < 1) Raise(63);
  f.pos = position - 1;
}

}  // namespace vb
