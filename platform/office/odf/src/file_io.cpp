// Reading and writing document files on Windows paths, and the hosts' file errors.
#include "document_parse.h"
#include "office/document_file.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/replace.h"

namespace office {

namespace {

long NumberFor(Host host, FileProblem problem) {
  if (host == Host::Excel) return err::ExcelFile;
  switch (problem) {
    case FileProblem::NotFound: return err::WordFileNotFound;
    case FileProblem::WriteFailed: return err::WordCannotSave;
    case FileProblem::DiskFull: return err::WordDiskFull;
    default: return err::WordFileCorrupt;
  }
}

std::string WordText(FileProblem problem, std::string_view path) {
  std::string p(path);
  switch (problem) {
    case FileProblem::NotFound: return "This file could not be found.\r(" + p + ")";
    case FileProblem::TooLarge: return "The file is too large to open.\r(" + p + ")";
    case FileProblem::NotXml: return "The file appears to be corrupted.\r(" + p + ")";
    case FileProblem::Doctype:
      return "The file appears to be corrupted: it holds a document type declaration.\r(" + p + ")";
    case FileProblem::Package:
      return "The file is a packaged OpenDocument file; only single-file documents can be opened.\r(" + p + ")";
    case FileProblem::OfficeOpenXml:
      return "The file is an Office Open XML document (.docx, .xlsx or .pptx); only single-file OpenDocument "
             "documents can be opened.\r(" + p + ")";
    case FileProblem::Archive:
      return "The file is not in a recognized format: it is a zip archive that holds no document Word can "
             "open.\r(" + p + ")";
    case FileProblem::Foreign: return "The file is not a Word document or template.\r(" + p + ")";
    case FileProblem::WrongHost: return "The file is a spreadsheet, not a Word document.\r(" + p + ")";
    case FileProblem::WriteFailed:
      return "Word cannot complete the save due to a file permission error.\r(" + p + ")";
    case FileProblem::DiskFull:
      return "The disk is full. Free some space on this drive, or save the document on another disk.\r(" + p + ")";
  }
  return {};
}

std::string ExcelText(FileProblem problem, std::string_view path) {
  std::string p(path);
  switch (problem) {
    case FileProblem::NotFound:
      return "'" + p + "' could not be found. Check the spelling of the file name, and verify that the file "
             "location is correct.";
    case FileProblem::TooLarge: return "'" + p + "' is too large to open.";
    case FileProblem::NotXml:
    case FileProblem::Doctype:
    case FileProblem::Foreign: return "'" + p + "' is not in a recognizable format.";
    case FileProblem::Package:
      return "'" + p + "' is a packaged OpenDocument file; only single-file workbooks can be opened.";
    case FileProblem::OfficeOpenXml:
      return "'" + p + "' is an Office Open XML document (.docx, .xlsx or .pptx); only single-file OpenDocument "
             "workbooks can be opened.";
    case FileProblem::Archive: return "'" + p + "' is not in a recognizable format.";
    case FileProblem::WrongHost: return "'" + p + "' is a text document, not a workbook.";
    case FileProblem::WriteFailed: return "Microsoft Excel cannot access the file '" + p + "'.";
    case FileProblem::DiskFull:
      return "The disk is full. Free some space on this drive, or save the workbook on another disk. ('" + p + "')";
  }
  return {};
}

}  // namespace

FileError::FileError(Host host, FileProblem problem, std::string_view path)
    : vb::Error(NumberFor(host, problem), host == Host::Word ? "Microsoft Word" : "Microsoft Excel",
                host == Host::Word ? WordText(problem, path) : ExcelText(problem, path)),
      problem_(problem) {}

std::unique_ptr<DocumentFile> DocumentFile::Load(std::string_view windowsPath, Host host,
                                                 std::unique_ptr<ContentReader> reader) {
  win::DWORD attributes = win::GetFileAttributes(windowsPath);
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
    throw FileError(host, FileProblem::NotFound, windowsPath);
  }
  std::int64_t size = win::GetFileSize(windowsPath);
  if (size < 0) throw FileError(host, FileProblem::NotFound, windowsPath);
  if (size > kMaxFileBytes) throw FileError(host, FileProblem::TooLarge, windowsPath);
  win::HANDLE h = win::CreateFile(windowsPath, win::GENERIC_READ,
                                  win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                  win::OPEN_EXISTING);
  if (h == win::INVALID_HANDLE_VALUE) throw FileError(host, FileProblem::NotFound, windowsPath);
  struct Closer {
    win::HANDLE h;
    ~Closer() { win::CloseHandle(h); }
  } closer{h};
  // Read piece by piece into the parser: the file's text is never held whole.
  FileBuilder builder(host, windowsPath, std::move(reader));
  std::vector<char> piece(1 << 20);
  for (;;) {
    win::DWORD n = 0;
    if (!win::ReadFile(h, piece.data(), static_cast<win::DWORD>(piece.size()), &n))
      throw FileError(host, FileProblem::NotFound, windowsPath);
    if (n == 0) break;
    builder.Feed(std::string_view(piece.data(), n));
  }
  return builder.Finish();
}

void DocumentFile::Save(std::string_view windowsPath) const { win::CloseHandle(SaveHeld(windowsPath)); }

win::HANDLE DocumentFile::SaveHeld(std::string_view windowsPath, win::HANDLE own) const {
  win::DWORD attributes = win::GetFileAttributes(windowsPath);
  // A read-only file or a folder is not replaced, as on Windows.
  if (attributes != win::INVALID_FILE_ATTRIBUTES &&
      (attributes & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_DIRECTORY))) {
    throw FileError(host(), FileProblem::WriteFailed, windowsPath);
  }
  // written into the temporary file as it is serialized
  win::FileReplacement w;
  if (!w.Begin(windowsPath) || !WriteTo([&w](std::string_view piece) { return w.Write(piece); }) ||
      !w.Replace(own, true))
    throw FileError(host(), win::GetLastError() == static_cast<win::DWORD>(win::ERROR_DISK_FULL) ? FileProblem::DiskFull
                                                                                           : FileProblem::WriteFailed,
                    windowsPath);
  return w.Release();
}

}  // namespace office
