// The model's part of a flat OpenDocument spreadsheet: the office:spreadsheet
// body (tables, rows, cells with values and of: formulas, merged cells, hidden rows, named
// expressions, protection with a password digest, embedded pictures) and the cell styles (named
// ones in office:styles, the cells' own in office:automatic-styles). What ODF has no element for is
// kept in the namespace urn:kitra:office (prefix kz).
//
//   WriteSpreadsheet(book, file); file.Save(path); SavedSpreadsheet(file);
//   ReadSpreadsheet(book, body, styles, automatic);     // raises vb::Error 1004 for what is no workbook
#pragma once
#include <memory>
#include <string>

#include "office/excel/model.h"

typedef struct _xmlNode xmlNode;

namespace office {
class ContentReader;
class DocumentFile;
}

namespace office::excel {

constexpr const char* kNsOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr const char* kNsTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr const char* kNsStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr const char* kNsText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr const char* kNsFo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
constexpr const char* kNsDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr const char* kNsSvg = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
constexpr const char* kNsOf = "urn:oasis:names:tc:opendocument:xmlns:of:1.2";
constexpr const char* kNsKitra = "urn:kitra:office";

// Reads a workbook into an empty book. styles and automatic may be null (found in the document).
void ReadSpreadsheet(Book& book, xmlNode* body, xmlNode* styles = nullptr, xmlNode* automatic = nullptr);

// The workbook's parts of a document file (body, styles, automatic styles); the file keeps the
// rest (properties, settings). Once read, the file's office:spreadsheet is emptied: the model is
// the workbook. WriteSpreadsheet makes the book the file's content: at each write of the file its
// styles go into the tree and its sheets are written straight into the file, never into the tree.
// The book must outlive the file's writes until SavedSpreadsheet.
void WriteSpreadsheet(const Book& book, DocumentFile& file);
// Once the file is written: the file lets go of the book (and of what the write planned).
void SavedSpreadsheet(DocumentFile& file);
void ReadSpreadsheet(Book& book, DocumentFile& file);
// The same as the file is read, so that the tree never holds the sheets:
//   auto file = DocumentFile::Load(path, Host::Excel, NewBookReader());
//   std::shared_ptr<Book> book = TakeReadBook(*file);   // the file's office:spreadsheet emptied
// TakeReadBook is null for a file read without the reader (read it with ReadSpreadsheet then).
std::unique_ptr<office::ContentReader> NewBookReader();
std::shared_ptr<Book> TakeReadBook(DocumentFile& file);

// A whole flat spreadsheet holding only the workbook, for tests and tools; Load raises 1004 for a
// foreign or broken text (office::FileError).
std::string SaveFlatSpreadsheet(const Book& book);
void LoadFlatSpreadsheet(Book& book, const std::string& xml);

}  // namespace office::excel
