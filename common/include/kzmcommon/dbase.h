// dBase III table export to quoted text, and the buffered file layer of the import engines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kzmcommon/api.h"
#include "win/oldfile.h"

extern "C" {
// Exports folder\tableFile with the column list; 0, or the failure code 1-6 after its message box.
std::int32_t KZMAPI nVerIrudez(const char* folder, const char* tableFile, const char* columnList);
// Exports folder\FIRM.DBF with the columns 2,3,4.
std::int32_t KZMAPI nCorvaneFirm(const char* folder);
}

namespace kzmcommon {

// Buffered file layer: a process-wide table of 8 slots, each with a 16,384-byte buffer.
constexpr int kImportSlots = 8;
constexpr long kImportBufferSize = 16384;

class ImportFile {
 public:
  ImportFile() = default;
  ~ImportFile();
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;

  // mode with "r": an existing file for reading; with "a" (no "r"): for writing at its end, created
  // when missing; otherwise created or emptied for writing. "t" is text mode.
  bool Open(const std::string& name, std::string_view mode);
  bool isOpen() const { return handle_ != win::HFILE_ERROR; }
  bool text() const { return text_; }
  // Set by the last ReadBlock, ReadLine or WriteText to whether it failed.
  bool error() const { return error_; }

  // n bytes through the buffer: the count copied (short at the end), -1 when the read fails.
  long Read(void* buffer, long n);
  // Read, then (text mode) CR LF pairs become LF; sets the error flag when it failed or came short.
  long ReadBlock(void* buffer, long n);
  // One byte (text mode: CR LF reads as LF), -1 at the end or on failure.
  int ReadChar();
  // Up to size - 1 bytes, kept up to and including the first LF (text mode: CR LF becomes LF);
  // the position is set behind the line. False when no byte was read.
  bool ReadLine(long size, std::string* line);
  // origin 0: from the start, 1: from the position. The new position, -1 on failure.
  long Seek(long offset, int origin);
  // The count written, -1 when the file write fails.
  long Write(const void* buffer, long n);
  // The text with a CR before every LF; 0, or -1 on failure (also in the error flag).
  int WriteText(std::string_view text);
  // Writes what the buffer holds, frees the slot, closes the file; 0, or -1.
  int Close();

 private:
  bool Flush();
  bool text_ = false;
  win::HFILE handle_ = win::HFILE_ERROR;
  bool error_ = false;
};

// The failure message box of the dBase export and the import files ("Corvane DLL").
void ShowImportError(int code, int line);
// folder, a backslash unless the folder ends with one, and the name.
std::string JoinFolder(std::string_view folder, std::string_view name);
// The path with the extension of its file name (from the name's first dot) replaced by TXT; empty
// when the file name holds no dot.
std::string TextFilePath(std::string_view path);
// Exports a table (see nVerIrudez).
int ExportTable(std::string_view folder, std::string_view tableFile, std::string_view columnList);

}  // namespace kzmcommon
