// The package choice (provisional until the dialog lands).
#include "doclist/doc_list_builder.h"

namespace doclist {

bool CDocListBuilder::AskForPackage(const std::string&, const xml::NodeList&, std::string*) { return false; }

}  // namespace doclist
