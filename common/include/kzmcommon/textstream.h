// Files read and written as text, as the import engines use them: reading turns each CR LF pair
// into one LF, writing turns each LF into CR LF.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "win/files.h"

namespace kzmcommon {

class TextReader {
 public:
  TextReader() = default;
  ~TextReader() { Close(); }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens an existing file for reading (others may read and write it).
  bool Open(std::string_view path);
  void Close();
  bool IsOpen() const { return h_ != win::INVALID_HANDLE_VALUE; }
  // The next character (0..255), -1 at the end of the file or after a read failure.
  int GetChar();
  // As fgets: up to max - 1 characters, ending after the first LF. False when nothing was read.
  bool GetLine(std::string* line, std::size_t max);
  // As GetLine, but the line is seen where it lies: in the read buffer when it is whole there (valid
  // until the next read), else copied into spill.
  bool GetLineView(std::string_view* line, std::string* spill, std::size_t max);
  // True when no character is left.
  bool AtEnd();
  bool Rewind();
  bool failed() const { return failed_; }

 private:
  int RawByte();
  bool Fill();
  // Reads on after the characters not yet taken, which move to the start of the buffer.
  bool FillKeeping();
  std::size_t Avail() const { return len_ - pos_; }

  win::HANDLE h_ = win::INVALID_HANDLE_VALUE;
  std::unique_ptr<char[]> buf_;  // kChunk characters, len_ of them read
  std::size_t len_ = 0;
  std::size_t pos_ = 0;
  bool eof_ = false;
  bool failed_ = false;
};

class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter() { Close(); }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates the file anew (an existing one is replaced).
  bool Create(std::string_view path);
  void Write(std::string_view text);
  // Writes what is buffered and closes; false when any write or the close failed.
  bool Close();
  bool IsOpen() const { return h_ != win::INVALID_HANDLE_VALUE; }

 private:
  void Flush();

  win::HANDLE h_ = win::INVALID_HANDLE_VALUE;
  std::string buf_;
  bool failed_ = false;
};

}  // namespace kzmcommon
