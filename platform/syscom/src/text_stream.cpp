// The TextStream object of the file system object: reading (the file is read at opening), writing
// and appending (each Write goes to the file). Lines end at CR LF, LF or CR; written lines end in
// CR LF. Errors: 53/76 when the file cannot be opened, 58 when it exists and may not be replaced, 54
// for a read on a stream open for writing (and the reverse) or on a closed stream, 62 past the end.
#include <string>

#include "com/dispatch.h"
#include "syscom.h"
#include "vb/error.h"
#include "vb/filesystem.h"
#include "win/files.h"

namespace syscom {

namespace {

using com::Args;
using com::Variant;

// The only modes OpenTextStream accepts; anything else raises 5.
constexpr int ForReading = 1;
constexpr int ForWriting = 2;
constexpr int ForAppending = 8;

[[noreturn]] void Raise(long number) {
  com::RaiseError(number, "Scripting.TextStream", vb::StandardErrorText(number));
}

[[noreturn]] void RaiseLast() {
  win::DWORD e = win::GetLastError();
  Raise(e == static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED) ? 70 : vb::ErrorFromWin32(e));
}

class TextStreamObject : public com::DispatchBase {
 public:
  // Reading streams hold the whole file in data and have no handle. Writing streams hold a handle
  // and empty data. The direction is fixed at construction.
  TextStreamObject(std::string data, win::HANDLE handle, bool reading)
      : DispatchBase("TextStream"), data_(std::move(data)), handle_(handle), reading_(reading) {
    AddMethod("Read", [this](Args& a) {
      long n = a.Long(0);
      // A negative count raises 5 before any stream check. The substring stops at the end, so
      // Read(50) with 10 characters left returns 10.
      if (n < 0) Raise(5);
      Reading();
      std::string out = data_.substr(pos_, static_cast<size_t>(n));
      Advance(out.size());
      return Variant(out);
    }, {"Characters"});
    AddMethod("ReadLine", [this](Args&) {
      Reading();
      // The line ends at the next CR or LF. Its end is consumed but not returned, and a final line
      // without an end returns the rest.
      size_t end = data_.find_first_of("\r\n", pos_);
      std::string line = data_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
      Advance(line.size() + EndLength(end));
      return Variant(line);
    });
    AddMethod("ReadAll", [this](Args&) {
      Reading();
      std::string out = data_.substr(pos_);
      Advance(out.size());
      return Variant(out);
    });
    AddMethod("Skip", [this](Args& a) {
      long n = a.Long(0);
      if (n < 0) Raise(5);
      Reading();
      // Clamps the skip to the characters that remain.
      Advance(std::min(static_cast<size_t>(n), data_.size() - pos_));
      return Variant();
    }, {"Characters"});
    AddMethod("SkipLine", [this](Args&) {
      Reading();
      size_t end = data_.find_first_of("\r\n", pos_);
      Advance((end == std::string::npos ? data_.size() : end) - pos_ + EndLength(end));
      return Variant();
    });
    AddProperty("AtEndOfStream", [this](Args&) {
      Open(reading_);
      return Variant(pos_ >= data_.size());
    });
    AddProperty("AtEndOfLine", [this](Args&) {
      Open(reading_);
      // True at the end of the data or on either line-end character.
      return Variant(pos_ >= data_.size() || data_[pos_] == '\r' || data_[pos_] == '\n');
    });
    // Line and Column count reads and writes alike and can still be read after Close.
    AddProperty("Line", [this](Args&) { return Variant(static_cast<int>(line_)); });
    AddProperty("Column", [this](Args&) { return Variant(static_cast<int>(column_)); });
    AddMethod("Write", [this](Args& a) {
      Put(a.String(0));
      return Variant();
    }, {"Text"});
    AddMethod("WriteLine", [this](Args& a) {
      Put(a.String(0) + "\r\n");
      return Variant();
    }, {"Text"});
    AddMethod("WriteBlankLines", [this](Args& a) {
      long n = a.Long(0);
      if (n < 0) Raise(5);
      std::string lines;
      // Zero lines writes nothing, because Put skips empty text.
      for (long i = 0; i < n; ++i) lines += "\r\n";
      Put(lines);
      return Variant();
    }, {"Lines"});
    AddMethod("Close", [this](Args&) {
      Close();
      return Variant();
    });
  }
  // Closes the handle when the script never called Close.
  ~TextStreamObject() override { Close(); }

 private:
  void Open(bool wantReading) const {
    // Raises 54 for a closed stream or a call in the other direction.
    if (closed_ || wantReading != reading_) Raise(54);
  }
  void Reading() const {
    Open(true);
    // At the end of the data every read raises 62, so ReadAll on an empty file raises 62.
    if (pos_ >= data_.size()) Raise(62);
  }
  size_t EndLength(size_t end) const {
    if (end == std::string::npos) return 0;
    // Two for CR LF, one for a lone CR or LF, and zero when no line end was found.
    return data_.compare(end, 2, "\r\n") == 0 ? 2 : 1;
  }
  // Moves the read position, counting lines and columns as the stream does.
  void Advance(size_t n) {
    for (size_t i = pos_; i < pos_ + n; ++i) Count(data_, i);
    pos_ += n;
  }
  void Count(const std::string& text, size_t i) {
    char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line_;
      column_ = 1;
    } else if (c != '\r') {
      ++column_;
    }
  }
  void Put(const std::string& text) {
    Open(false);
    win::DWORD written = 0;
    // A short write counts as a failure, and lines and columns are counted only after a full
    // write.
    if (!text.empty() &&
        (!win::WriteFile(handle_, text.data(), static_cast<win::DWORD>(text.size()), &written) || written != text.size()))
      RaiseLast();
    for (size_t i = 0; i < text.size(); ++i) Count(text, i);
  }
  void Close() {
    // Repeated calls do nothing. Reading streams have no handle to close.
    if (closed_) return;
    closed_ = true;
    if (handle_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(handle_);
    handle_ = win::INVALID_HANDLE_VALUE;
  }

  std::string data_;
  win::HANDLE handle_;
  bool reading_;
  bool closed_ = false;
  size_t pos_ = 0;
  long line_ = 1, column_ = 1;
};

}  // namespace

com::Object OpenTextStream(const std::string& path, int mode, bool create, bool overwrite, int format) {
  // Arguments are checked before the disk is touched.
  if (mode != ForReading && mode != ForWriting && mode != ForAppending) Raise(5);
  if (format != 0 && format != -2) Raise(5);  // Unicode streams are not served
  win::DWORD attributes = win::GetFileAttributes(path);
  bool exists = attributes != win::INVALID_FILE_ATTRIBUTES;
  // A directory raises 70.
  if (exists && (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) Raise(70);
  if (!exists && !create) {
    // the error of opening it: file or path not found
    win::HANDLE probe = win::CreateFile(path, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING);
    if (probe != win::INVALID_HANDLE_VALUE) win::CloseHandle(probe);
    RaiseLast();
  }
  // Only writing with create and without overwrite refuses an existing file; appending keeps it.
  if (exists && create && mode == ForWriting && !overwrite) Raise(58);
  if (mode == ForReading) {
    std::string data;
    if (!exists) {
      // Reading with create on a missing file creates it empty and returns a stream already at its
      // end.
      if (!win::WriteFileBytes(path, "")) RaiseLast();
    } else if (!win::ReadFileBytes(path, &data)) {
      RaiseLast();
    }
    // The file is read in full now, so later changes to it are not seen.
    return com::Object(std::make_shared<TextStreamObject>(std::move(data), win::INVALID_HANDLE_VALUE, true));
  }
  win::HANDLE h = win::CreateFile(path, win::GENERIC_WRITE, win::FILE_SHARE_READ,
                                  mode == ForWriting ? win::CREATE_ALWAYS : win::OPEN_ALWAYS);
  if (h == win::INVALID_HANDLE_VALUE) RaiseLast();
  if (mode == ForAppending) win::SetFilePointer(h, 0, win::FILE_END);
  return com::Object(std::make_shared<TextStreamObject>(std::string(), h, false));
}

}  // namespace syscom
