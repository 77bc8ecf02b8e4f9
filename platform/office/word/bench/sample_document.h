// The sample document of the Word benchmarks: paragraphs of sentences, a table every 200 paragraphs, a
// field and a bookmark every 10, a text box every 100; as a flat ODF file.
#pragma once
#include <string>
#include <vector>

#include "office/word/objects.h"

namespace office::word::bench {

inline std::string MakeSampleFile(int paragraphs) {
  Content c;
  Content::Edit edit(c);
  std::string text;
  const char* words[] = {"audit", "procedure", "step", "review", "client", "ledger", "sample", "tick", "note", "file"};
  for (int p = 0; p < paragraphs; ++p) {
    std::string para;
    for (int w = 0; para.size() < 80; ++w) {
      para += words[(p * 7 + w * 3) % 10];
      para += w % 5 == 4 ? ". " : " ";
    }
    text += para + "\r";
  }
  c.InsertText(kMainStory, 0, text);
  // Paragraph starts, from the last: what goes in at one leaves the earlier ones where they are.
  std::vector<long> starts{0};
  const Story& st = c.state().stories.at(kMainStory);
  for (long i = 0; i + 1 < static_cast<long>(st.text.size()); ++i)
    if (st.text[i].c == kParaMark) starts.push_back(i + 1);
  for (int p = paragraphs - 1; p >= 0; --p) {
    long at = starts[static_cast<std::size_t>(p)];
    if (p % 10 == 5) {
      std::uint32_t id = c.NewId();
      c.state().fields[id] = Field{" DOCVARIABLE Client" + std::to_string(p) + " ", "x"};
      Element e = c.state().stories.at(kMainStory).text[static_cast<std::size_t>(at)];
      e.c = kField;
      e.obj = id;
      c.InsertElements(kMainStory, at, {e});
    }
    if (p % 200 == 100) {
      Element mark = c.state().stories.at(kMainStory).text[static_cast<std::size_t>(at)];
      std::uint32_t table = c.NewId();
      c.state().tables[table] = TableProps{true, {{0.0, 1}, {0.0, 1}}};
      std::vector<Element> els;
      for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 2; ++k) {
          Element cell = mark;
          cell.c = kCellMark;
          cell.table = table;
          cell.obj = c.NewId();
          c.state().cells[cell.obj] = CellProps{};
          els.push_back(cell);
        }
        Element row = mark;
        row.c = kRowMark;
        row.table = table;
        row.obj = 0;
        els.push_back(row);
      }
      c.InsertElements(kMainStory, at, std::move(els));
    }
  }
  starts.assign(1, 0);
  const Story& after = c.state().stories.at(kMainStory);
  for (long i = 0; i + 1 < static_cast<long>(after.text.size()); ++i)
    if (after.text[i].IsParagraphEnd()) starts.push_back(i + 1);
  for (std::size_t p = 0; p < starts.size(); ++p) {
    if (p % 10 == 3) c.state().bookmarks.push_back(Bookmark{"Step" + std::to_string(p), kMainStory, starts[p], starts[p] + 4});
    if (p % 100 == 7) {
      Shape sh;
      sh.id = c.NewId();
      sh.type = 17;
      sh.name = "Text Box " + std::to_string(p);
      sh.width = sh.height = 72;
      sh.anchorStory = kMainStory;
      sh.anchor = starts[p];
      sh.textStory = c.AddStory(kTextFrame, sh.id);
      c.InsertText(sh.textStory, 0, "box");
      c.state().shapes.push_back(sh);
    }
  }
  return SaveFlatOdf(c);
}

}  // namespace office::word::bench
