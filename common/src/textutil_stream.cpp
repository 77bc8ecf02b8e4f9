#include "kzmcommon/textstream.h"

#include <algorithm>
#include <cstring>

namespace kzmcommon {
namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

bool TextReader::Open(std::string_view path) {
  Close();
  h_ = win::CreateFile(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                       win::OPEN_EXISTING);
  return IsOpen();
}

void TextReader::Close() {
  if (IsOpen()) win::CloseHandle(h_);
  h_ = win::INVALID_HANDLE_VALUE;
  len_ = pos_ = 0;
  eof_ = failed_ = false;
}

bool TextReader::Fill() {
  pos_ = len_ = 0;
  return FillKeeping();
}

bool TextReader::FillKeeping() {
  if (eof_ || failed_ || !IsOpen()) return false;
  if (!buf_) buf_ = std::make_unique<char[]>(kChunk);
  std::size_t keep = Avail();
  if (keep == kChunk) return false;
  if (keep && pos_) std::memmove(buf_.get(), buf_.get() + pos_, keep);
  pos_ = 0;
  len_ = keep;
  win::DWORD got = 0;
  if (!win::ReadFile(h_, buf_.get() + keep, static_cast<win::DWORD>(kChunk - keep), &got)) failed_ = true;
  len_ += got;
  if (got == 0) eof_ = true;
  return got != 0;
}

int TextReader::RawByte() {
  if (pos_ == len_ && !Fill()) return -1;
  return static_cast<unsigned char>(buf_[pos_++]);
}

int TextReader::GetChar() {
  int c = RawByte();
  if (c == '\r') {
    if (pos_ == len_) Fill();
    if (pos_ < len_ && buf_[pos_] == '\n') {
      ++pos_;
      return '\n';
    }
  }
  return c;
}

bool TextReader::GetLine(std::string* line, std::size_t max) {
  line->clear();
  // Runs without CR or LF are copied from the buffer at once; a CR goes through GetChar (CR LF).
  while (line->size() + 1 < max) {
    if (pos_ == len_ && !Fill()) break;
    const char* p = buf_.get() + pos_;
    std::size_t avail = std::min(Avail(), max - 1 - line->size());
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', avail));
    std::size_t upto = lf ? static_cast<std::size_t>(lf - p) : avail;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', upto));
    if (cr) upto = static_cast<std::size_t>(cr - p);
    line->append(p, upto);
    pos_ += upto;
    if (cr) {
      int c = GetChar();
      line->push_back(static_cast<char>(c));
      if (c == '\n') break;
    } else if (lf) {
      line->push_back('\n');
      ++pos_;
      break;
    }
  }
  return !line->empty();
}

bool TextReader::GetLineView(std::string_view* line, std::string* spill, std::size_t max) {
  if (max >= 2 && max <= kChunk) {
    // The common case: a whole line ending in LF or CR LF, no other CR, lies in the buffer. Its CR
    // LF becomes LF in place.
    if (Avail() < max && !eof_ && !failed_) FillKeeping();
    char* p = buf_ ? buf_.get() + pos_ : nullptr;
    std::size_t avail = std::min(Avail(), max);
    const char* lf = p ? static_cast<const char*>(std::memchr(p, '\n', avail)) : nullptr;
    if (lf) {
      std::size_t n = static_cast<std::size_t>(lf - p);
      bool crlf = n > 0 && p[n - 1] == '\r';
      std::size_t body = crlf ? n - 1 : n;
      if (body + 1 < max && !std::memchr(p, '\r', body)) {
        if (crlf) p[n - 1] = '\n';
        *line = std::string_view(p, body + 1);
        pos_ += n + 1;
        return true;
      }
    }
  }
  bool got = GetLine(spill, max);
  *line = *spill;
  return got;
}

bool TextReader::AtEnd() {
  if (pos_ < len_) return false;
  return !Fill();
}

bool TextReader::Rewind() {
  if (!IsOpen()) return false;
  len_ = pos_ = 0;
  eof_ = failed_ = false;
  return win::SetFilePointer(h_, 0, win::FILE_BEGIN) == 0;
}

bool TextWriter::Create(std::string_view path) {
  Close();
  failed_ = false;
  h_ = win::CreateFile(path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS);
  return IsOpen();
}

void TextWriter::Write(std::string_view text) {
  if (!IsOpen() || failed_) return;
  for (char c : text) {
    if (c == '\n') buf_.push_back('\r');
    buf_.push_back(c);
  }
  if (buf_.size() >= kChunk) Flush();
}

void TextWriter::Flush() {
  if (buf_.empty() || failed_) return;
  win::DWORD written = 0;
  if (!win::WriteFile(h_, buf_.data(), static_cast<win::DWORD>(buf_.size()), &written) || written != buf_.size())
    failed_ = true;
  buf_.clear();
}

bool TextWriter::Close() {
  if (!IsOpen()) return !failed_;
  Flush();
  if (!win::CloseHandle(h_)) failed_ = true;
  h_ = win::INVALID_HANDLE_VALUE;
  buf_.clear();
  return !failed_;
}

}  // namespace kzmcommon
