// The Word model in a flat ODF text document.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "office/word/model.h"

namespace office {
class DocumentFile;
}

namespace office::word {

// Reading and writing the model's part of a flat ODF text document: office:text (paragraphs, spans,
// tables, bookmarks, notes, comments, frames with embedded pictures, tracked changes, fields),
// office:styles (the styles with their parents), the text automatic styles, and the document
// variables (held by the file's metadata). What ODF has no element for is in the kz namespace.
// Writes the content into the file, replacing what an earlier write put there.
void WriteDocument(const Content& content, office::DocumentFile& file);
// Reads the content of a file into a fresh model; throws vb::Error 5792 ("The file appears to be
// corrupted.") for a body it cannot read. Style bases that are missing or loop are cut.
void ReadDocument(Content& content, office::DocumentFile& file);
// A whole flat text document, for tests and simple callers; the same content gives the same text.
std::string SaveFlatOdf(const Content& content);
std::shared_ptr<Content> LoadFlatOdf(std::string_view xml);

}  // namespace office::word
