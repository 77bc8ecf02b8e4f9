// The built-in bars of each host: menu bars with their menus, toolbars, shortcut menus.
#include <cctype>

#include "model.h"

namespace office::detail {
namespace {

// One control of a bar's table. depth 1 is on the bar; a deeper row belongs to the last popup above
// it. listAs: a popup whose bar is also listed in CommandBars under that name.
struct Row {
  int depth;
  int type;
  int id;
  const char* caption;
  const char* listAs = nullptr;
  bool beginGroup = false;
  bool enabled = true;  // false: a command the host does not offer, shown greyed
};
struct BarDef {
  const char* name;
  int type;
  int position;
  bool visible;
  std::vector<Row> rows;
};

constexpr int B = msoControlButton;
constexpr int P = msoControlPopup;
constexpr int E = msoControlComboBox;

// Rows shared by both hosts' menus.
std::vector<Row> EditRows() {
  return {{2, B, 128, "&Undo"},       {2, B, 129, "&Redo"},          {2, B, 21, "Cu&t", nullptr, true},
          {2, B, 19, "&Copy"},        {2, B, 22, "&Paste"},          {2, B, 755, "Paste &Special..."},
          {2, B, 478, "Cle&ar"},      {2, B, 1849, "&Find...", nullptr, true}, {2, B, 313, "R&eplace..."},
          {2, B, 757, "&Go To..."}};
}

std::vector<BarDef> WordBars() {
  std::vector<Row> menu = {
      {1, P, 30002, "&File", "File"},
      {2, B, 18, "&New..."},
      {2, B, 23, "&Open..."},
      {2, B, 106, "&Close"},
      {2, B, 3, "&Save", nullptr, true},
      {2, B, 748, "Save &As..."},
      {2, B, 247, "Page Set&up...", nullptr, true},
      {2, B, 109, "Print Pre&view"},
      {2, B, 4, "&Print..."},
      {2, P, 30095, "Sen&d To", "Send To", true},
      {3, B, 2188, "&Mail Recipient"},
      {3, B, 3708, "Mail Recipient (for &Review)..."},
      {3, B, 2187, "&Routing Recipient..."},
      {2, B, 750, "Propert&ies"},
      {2, B, 752, "E&xit", nullptr, true},
      {1, P, 30003, "&Edit", "Edit"},
  };
  for (Row r : EditRows()) menu.push_back(r);
  std::vector<Row> rest = {
      {1, P, 30004, "&View", "View"},
      {2, B, 6, "&Normal"},
      {2, B, 756, "&Print Layout"},
      {2, P, 30045, "&Toolbars", nullptr, true},
      {2, B, 1741, "&Header and Footer", nullptr, true},
      {2, B, 1589, "&Footnotes"},
      {2, B, 925, "&Zoom...", nullptr, true},
      {1, P, 30005, "&Insert", "Insert"},
      {2, B, 1590, "&Break..."},
      {2, B, 1591, "Page N&umbers..."},
      {2, B, 1592, "Date and &Time..."},
      {2, B, 948, "Fi&eld..."},
      {2, B, 308, "&Symbol..."},
      {2, B, 1589, "Foot&note..."},
      {2, B, 758, "Bookmar&k..."},
      {2, B, 2619, "&Picture"},
      {1, P, 30006, "F&ormat", "Format"},
      {2, B, 253, "&Font..."},
      {2, B, 254, "&Paragraph..."},
      {2, B, 1992, "Bullets and &Numbering..."},
      {2, B, 5301, "St&yles and Formatting..."},
      {1, P, 30007, "&Tools", "Tools"},
      {2, B, 2, "&Spelling and Grammar..."},
      {2, B, 1606, "Track &Changes"},
      {2, B, 942, "Templates and Add-&Ins...", nullptr, true},
      {2, B, 797, "&Customize..."},
      {2, B, 522, "&Options..."},
      {1, P, 30083, "T&able", "Table"},
      {2, B, 754, "&Insert Table..."},
      {2, B, 1745, "&Delete Cells..."},
      {2, B, 800, "&Merge Cells"},
      {2, B, 801, "Sp&lit Cells..."},
      {2, B, 1758, "Select &Row"},
      {2, B, 1748, "Table P&roperties...", nullptr, true},
      {1, P, 30009, "&Window", "Window"},
      {2, B, 303, "&New Window"},
      {2, B, 1696, "&Arrange All"},
      {2, B, 302, "&Split"},
      {1, P, 30010, "&Help", "Help"},
      {2, B, 984, "Microsoft Word &Help"},
      {2, B, 927, "&About Microsoft Word", nullptr, true},
  };
  menu.insert(menu.end(), rest.begin(), rest.end());
  return {
      {"Menu Bar", msoBarTypeMenuBar, msoBarTop, true, menu},
      {"Standard", msoBarTypeNormal, msoBarTop, true,
       {{1, B, 2520, "&New Blank Document"}, {1, B, 23, "&Open..."}, {1, B, 3, "&Save"},
        {1, B, 2521, "&Print", nullptr, true}, {1, B, 109, "Print Pre&view"}, {1, B, 2566, "&Spelling and Grammar"},
        {1, B, 21, "Cu&t", nullptr, true}, {1, B, 19, "&Copy"}, {1, B, 22, "&Paste"}, {1, B, 108, "&Format Painter"},
        {1, B, 128, "&Undo", nullptr, true}, {1, B, 129, "&Redo"}, {1, B, 1759, "Insert Hyperlink"},
        {1, B, 204, "Tables and Borders"}, {1, B, 754, "Insert Table"}, {1, E, 1733, "&Zoom:", nullptr, true}}},
      {"Formatting", msoBarTypeNormal, msoBarTop, true,
       {{1, E, 1732, "&Style:"}, {1, E, 1728, "&Font:"}, {1, E, 1731, "Font Si&ze:"},
        {1, B, 113, "&Bold", nullptr, true}, {1, B, 114, "&Italic"}, {1, B, 115, "&Underline"},
        {1, B, 120, "Align &Left", nullptr, true}, {1, B, 122, "&Center"}, {1, B, 121, "Align &Right"},
        {1, B, 123, "&Justify"}, {1, B, 11, "&Numbering", nullptr, true}, {1, B, 12, "&Bullets"}}},
      {"Tables and Borders", msoBarTypeNormal, msoBarFloating, false,
       {{1, B, 1743, "&Draw Table"}, {1, B, 800, "&Merge Cells"}, {1, B, 801, "Sp&lit Cells..."}}},
      {"Reviewing", msoBarTypeNormal, msoBarTop, false,
       {{1, B, 1606, "Track &Changes"}, {1, B, 1715, "&Accept Change"}, {1, B, 1716, "&Reject Change"}}},
      {"Text", msoBarTypePopup, msoBarPopup, false,
       {{1, B, 21, "Cu&t"}, {1, B, 19, "&Copy"}, {1, B, 22, "&Paste"}, {1, B, 253, "&Font...", nullptr, true},
        {1, B, 254, "&Paragraph..."}, {1, B, 1992, "Bullets and &Numbering..."}}},
      {"Table Text", msoBarTypePopup, msoBarPopup, false,
       {{1, B, 21, "Cu&t"}, {1, B, 19, "&Copy"}, {1, B, 22, "&Paste"}, {1, B, 296, "&Insert Rows", nullptr, true},
        {1, B, 1745, "&Delete Cells..."}, {1, B, 800, "&Merge Cells"}, {1, B, 1748, "Table P&roperties...", nullptr, true}}},
      {"Table Lists", msoBarTypePopup, msoBarPopup, false,
       {{1, B, 21, "Cu&t"}, {1, B, 19, "&Copy"}, {1, B, 22, "&Paste"}, {1, B, 296, "&Insert Rows", nullptr, true},
        {1, B, 1745, "&Delete Cells..."}, {1, B, 1992, "Bullets and &Numbering..."}}},
      {"Lists", msoBarTypePopup, msoBarPopup, false,
       {{1, B, 21, "Cu&t"}, {1, B, 19, "&Copy"}, {1, B, 22, "&Paste"}, {1, B, 1992, "Bullets and &Numbering...", nullptr, true}}},
  };
}

std::vector<BarDef> ExcelBars() {
  std::vector<Row> menu = {
      {1, P, 30002, "&File", "File"},
      {2, B, 18, "&New..."},
      {2, B, 23, "&Open..."},
      {2, B, 106, "&Close"},
      {2, B, 3, "&Save", nullptr, true},
      {2, B, 748, "Save &As..."},
      {2, B, 247, "Page Set&up...", nullptr, true},
      {2, B, 109, "Print Pre&view", nullptr, false, false},
      {2, B, 4, "&Print..."},
      {2, P, 30095, "Sen&d To", "Send To", true},
      {3, B, 3738, "Mail Re&cipient"},
      {3, B, 2188, "Mail Recipient (as &Attachment)..."},
      {3, B, 259, "&Routing Recipient..."},
      {2, B, 750, "Propert&ies"},
      {2, B, 752, "E&xit", nullptr, true},
      {1, P, 30003, "&Edit", "Edit"},
  };
  for (Row r : EditRows()) menu.push_back(r);
  std::vector<Row> rest = {
      {1, P, 30004, "&View", "View"},
      {2, B, 723, "&Normal"},
      {2, B, 5, "Page &Break Preview", nullptr, false, false},
      {2, P, 30045, "&Toolbars", nullptr, true},
      {2, B, 1741, "&Header and Footer...", nullptr, true, false},
      {2, B, 925, "&Zoom...", nullptr, true},
      {1, P, 30005, "&Insert", "Insert"},
      {2, B, 295, "C&ells..."},
      {2, B, 296, "&Rows"},
      {2, B, 297, "&Columns"},
      {2, B, 852, "&Worksheet"},
      {2, B, 385, "&Function...", nullptr, true},
      {2, P, 30093, "&Name", nullptr},
      {3, B, 878, "&Define..."},
      {2, B, 2031, "Co&mment"},
      {1, P, 30006, "F&ormat", "Format"},
      {2, B, 855, "C&ells..."},
      {2, B, 254, "&Style..."},
      {1, P, 30007, "&Tools", "Tools"},
      {2, B, 2, "&Spelling..."},
      {2, B, 943, "Add-&Ins...", nullptr, true},
      {2, B, 797, "&Customize..."},
      {2, B, 522, "&Options..."},
      {1, P, 30011, "&Data", "Data"},
      {2, B, 928, "&Sort..."},
      {2, B, 899, "&Filter"},
      {1, P, 30009, "&Window", "Window"},
      {2, B, 303, "&New Window"},
      {2, B, 298, "&Arrange..."},
      {2, B, 302, "&Split"},
      {1, P, 30010, "&Help", "Help"},
      {2, B, 984, "Microsoft Excel &Help"},
      {2, B, 927, "&About Microsoft Excel", nullptr, true},
  };
  menu.insert(menu.end(), rest.begin(), rest.end());
  return {
      {"Worksheet Menu Bar", msoBarTypeMenuBar, msoBarTop, true, menu},
      {"Standard", msoBarTypeNormal, msoBarTop, true,
       {{1, B, 2520, "&New"}, {1, B, 23, "&Open"}, {1, B, 3, "&Save"}, {1, B, 2521, "&Print", nullptr, true},
        {1, B, 109, "Print Pre&view", nullptr, false, false}, {1, B, 2, "&Spelling..."}, {1, B, 21, "Cu&t", nullptr, true},
        {1, B, 19, "&Copy"}, {1, B, 22, "&Paste"}, {1, B, 108, "&Format Painter"}, {1, B, 128, "&Undo", nullptr, true},
        {1, B, 129, "&Redo"}, {1, B, 226, "&AutoSum", nullptr, true}, {1, B, 385, "Paste &Function"},
        {1, B, 210, "Sort &Ascending"}, {1, B, 211, "Sort De&scending"}, {1, B, 436, "&Chart Wizard", nullptr, true},
        {1, E, 1733, "&Zoom:"}, {1, B, 984, "Microsoft Excel &Help"}}},
      {"Formatting", msoBarTypeNormal, msoBarTop, true,
       {{1, E, 1728, "&Font:"}, {1, E, 1731, "&Font Size:"}, {1, B, 113, "&Bold", nullptr, true},
        {1, B, 114, "&Italic"}, {1, B, 115, "&Underline"}, {1, B, 120, "Align &Left", nullptr, true},
        {1, B, 122, "&Center"}, {1, B, 121, "Align &Right"}, {1, B, 402, "&Merge and Center"},
        {1, B, 395, "&Currency Style", nullptr, true}, {1, B, 396, "&Percent Style"}, {1, B, 397, "&Comma Style"}}},
      {"Chart", msoBarTypeNormal, msoBarFloating, false, {{1, B, 436, "&Chart Wizard"}}},
      {"cell", msoBarTypePopup, msoBarPopup, false,
       {{1, B, 21, "Cu&t"}, {1, B, 19, "&Copy"}, {1, B, 22, "&Paste"}, {1, B, 755, "Paste &Special..."},
        {1, B, 3181, "&Insert...", nullptr, true}, {1, B, 292, "&Delete..."}, {1, B, 3125, "Clear Co&ntents"},
        {1, B, 2031, "Insert Co&mment", nullptr, true}, {1, B, 855, "&Format Cells...", nullptr, true},
        {1, B, 1966, "Pic&k From Drop-down List..."}, {1, B, 1576, "&Hyperlink..."}}},
      {"Row", msoBarTypePopup, msoBarPopup, false,
       {{1, B, 21, "Cu&t"}, {1, B, 19, "&Copy"}, {1, B, 22, "&Paste"}, {1, B, 3183, "&Insert", nullptr, true},
        {1, B, 293, "&Delete"}, {1, B, 883, "&Hide", nullptr, true}, {1, B, 884, "&Unhide"}}},
      {"Column", msoBarTypePopup, msoBarPopup, false,
       {{1, B, 21, "Cu&t"}, {1, B, 19, "&Copy"}, {1, B, 22, "&Paste"}, {1, B, 3185, "&Insert", nullptr, true},
        {1, B, 294, "&Delete"}, {1, B, 886, "&Hide", nullptr, true}, {1, B, 887, "&Unhide"}}},
      {"Ply", msoBarTypePopup, msoBarPopup, false,
       {{1, B, 945, "&Insert..."}, {1, B, 847, "&Delete"}, {1, B, 889, "&Rename"}, {1, B, 848, "&Move or Copy..."}}},
  };
}

std::string Plain(std::string_view caption) {
  std::string r;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') r += caption[++i];
      continue;
    }
    r += caption[i];
  }
  while (!r.empty() && (r.back() == '.' || r.back() == ':')) r.pop_back();
  return r;
}

// Built-in action name of a control: the command's name without spaces and punctuation.
std::string ActionName(const char* caption) {
  std::string r;
  for (char c : Plain(caption))
    if (std::isalnum(static_cast<unsigned char>(c))) r += c;
  return r;
}

std::shared_ptr<Control> MakeControl(const Row& r) {
  auto c = std::make_shared<Control>();
  c->type = r.type;
  c->id = r.id;
  c->caption = r.caption;
  c->builtIn = true;
  c->beginGroup = r.beginGroup;
  c->enabled = r.enabled;
  c->action = ActionName(r.caption);
  c->tooltip = Plain(r.caption);
  c->faceId = r.type == msoControlButton ? r.id : 0;
  return c;
}

void Size(Bar& b) {
  int n = static_cast<int>(b.controls.size());
  if (b.position == msoBarLeft || b.position == msoBarRight) {
    b.width = 26;
    b.height = 23 * n + 6;
  } else {
    b.width = 23 * n + 10;
    b.height = 26;
  }
}

}  // namespace

std::vector<std::shared_ptr<Bar>> BuiltInBars(Host host) {
  std::vector<std::shared_ptr<Bar>> out;
  std::vector<std::shared_ptr<Bar>> popups;  // listed popup bars, after the bars
  int top = 0;
  for (const BarDef& d : host == Host::Word ? WordBars() : ExcelBars()) {
    auto bar = std::make_shared<Bar>();
    bar->name = bar->nameLocal = d.name;
    bar->type = d.type;
    bar->position = d.position;
    bar->visible = d.visible;
    bar->builtIn = true;
    std::vector<std::shared_ptr<Bar>> stack{bar};  // stack[depth - 1]: the bar of that depth
    for (const Row& r : d.rows) {
      stack.resize(static_cast<std::size_t>(r.depth));
      std::shared_ptr<Bar> into = stack.back();
      auto c = MakeControl(r);
      c->parent = into;
      into->controls.push_back(c);
      if (r.type == msoControlPopup) {
        auto pb = std::make_shared<Bar>();
        pb->name = pb->nameLocal = r.listAs ? r.listAs : Plain(r.caption);
        pb->type = msoBarTypePopup;
        pb->position = msoBarPopup;
        pb->visible = false;
        pb->builtIn = true;
        pb->listed = r.listAs != nullptr;
        pb->owner = c;
        c->popup = pb;
        if (pb->listed) popups.push_back(pb);
        stack.push_back(pb);
      }
    }
    Size(*bar);
    if (bar->type != msoBarTypePopup && bar->position == msoBarTop) {
      bar->top = top;
      top += bar->height;
    }
    out.push_back(bar);
  }
  for (auto& p : popups) Size(*p);
  out.insert(out.end(), popups.begin(), popups.end());
  return out;
}

bool BuiltInControlById(Host host, int id, Control* out) {
  for (const BarDef& d : host == Host::Word ? WordBars() : ExcelBars())
    for (const Row& r : d.rows)
      if (r.id == id && r.type != msoControlPopup) {
        *out = *MakeControl(r);
        return true;
      }
  return false;
}

}  // namespace office::detail
