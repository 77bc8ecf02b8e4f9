// What taking section breaks out of the main text does to the sections.
#include <iterator>
#include <vector>

#include "office/word/model.h"

namespace office::word {

// A section break holds the setup of the section before it: without the break, the text before it
// takes the setup and headers of the section after. A header or footer of the section after that
// follows the previous section's keeps showing that one's.
void Content::MergeSections(int first, int count) {
  auto& secs = s_.sections;
  for (int k = first + count - 1; k >= first; --k) {
    if (k < 0 || static_cast<std::size_t>(k) + 1 >= secs.size()) continue;
    Section& before = secs[static_cast<std::size_t>(k)];
    Section& after = secs[static_cast<std::size_t>(k) + 1];
    for (auto it = after.linked.begin(); it != after.linked.end();) {
      const int type = *it;
      if (auto own = before.headersFooters.find(type); own != before.headersFooters.end()) {
        after.headersFooters[type] = own->second;
        before.headersFooters.erase(own);
      }
      it = before.linked.count(type) ? std::next(it) : after.linked.erase(it);
    }
    std::vector<std::uint32_t> dropped;
    for (const auto& [type, id] : before.headersFooters) dropped.push_back(id);
    secs.erase(secs.begin() + k);
    for (std::uint32_t id : dropped) DropStory(id);
    for (auto& [id, st] : s_.stories)
      if (st.type >= kEvenPagesHeader && static_cast<int>(st.owner) > k) --st.owner;
  }
}

}  // namespace office::word
