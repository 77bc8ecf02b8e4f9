// Reading and writing the model as a flat ODF text document.
#include "internal.h"
#include "vb/error.h"

namespace office::word {

void WriteOdf(const Content&, const OdfNodes&) {}
void ReadOdf(Content&, const OdfNodes&) {}
std::string SaveFlatOdf(const Content&) { return {}; }
std::shared_ptr<Content> LoadFlatOdf(std::string_view) { return std::make_shared<Content>(); }

}  // namespace office::word
