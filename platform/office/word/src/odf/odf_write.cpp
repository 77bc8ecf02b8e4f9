// Writing the model into a flat ODF text document: the run, the changed regions, the styles.
#include "odf_write.h"

namespace office::word {

namespace {

// What a direct formatting holds, as text that orders formats.
std::string FormatKey(const CharFormat& cf) {
  const Font& f = cf.font;
  auto opt = [](const auto& v) {
    if (!v) return std::string("-");
    if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, std::string>) return "=" + *v;
    else return "=" + std::to_string(*v);
  };
  return cf.charStyle + '\x1f' + cf.fileStyle + '\x1f' + opt(f.name) + '\x1f' + opt(f.size) + opt(f.bold) +
         opt(f.italic) + opt(f.hidden) + opt(f.color) + opt(f.underline) + opt(f.smallCaps) + opt(f.spacing);
}

}  // namespace

void Writer::Run() {
  Plan();
  WriteStyles();
  xmlNodePtr text = f_.Content();
  // office:text is the model's (the file adds the variables when it writes), but for the
  // declarations before the text that the model does not read (sequences, forms, the tracked
  // changes that kept text refers to, ...): they stay first, as they were.
  xmlNodePtr next = nullptr;
  for (xmlNodePtr n = text->children; n; n = next) {
    next = n->next;
    if (IsBodyDeclaration(n)) {
      if (Is(n, kText, "tracked-changes") && !tracked_) tracked_ = n;
      continue;
    }
    xmlUnlinkNode(n);
    xmlFreeNode(n);
  }
  if (tracked_) {
    for (xmlNodePtr r = tracked_->children; r; r = r->next) changeIds_.insert(AttrOr(r, kText, "id"));
  } else {
    tracked_ = El(kText, "tracked-changes");
    xmlAddChild(text, tracked_);
  }
  xmlAddChild(text, Settings());
  PlanMasterPages();
  const Story& main = s_.stories.at(kMainStory);
  for (long i = 0; i < static_cast<long>(main.text.size()); ++i)
    if (main.text[static_cast<std::size_t>(i)].c == kSectionBreak) sectionBreaks_.push_back(i);
  WriteStory(kMainStory, text);
  EnsureListStyles();
  MasterPages();
  DropUnreferencedChanges(text);
  // the file's switch for recording changes follows the model's
  if (xmlHasNsProp(tracked_, X("track-changes"), X(kText))) Set(tracked_, kText, "track-changes", s_.trackRevisions ? "true" : "false");
  if (!tracked_->children && !tracked_->properties) {
    xmlUnlinkNode(tracked_);
    xmlFreeNode(tracked_);
  }
  DropUnusedOwnStyles(doc_, f_.GetPart(office::Part::AutomaticStyles));
  // Variables live in the file's metadata.
  auto& meta = f_.meta();
  std::vector<std::string> old;
  for (const auto& v : meta.variables()) old.push_back(v.name);
  for (const auto& n : old) meta.RemoveVariable(n);
  for (const auto& [k, v] : s_.variables) meta.SetVariable(k, v);
}

// The changed regions that no change in the text names any more.
void Writer::DropUnreferencedChanges(xmlNodePtr text) {
  std::set<std::string> named;
  std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
    for (; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (Is(n, kText, "change") || Is(n, kText, "change-start") || Is(n, kText, "change-end")) named.insert(AttrOr(n, kText, "change-id"));
      walk(n->children);
    }
  };
  walk(text->children);
  walk(f_.GetPart(office::Part::MasterStyles)->children);
  for (xmlNodePtr r = tracked_->children; r;) {
    xmlNodePtr next = r->next;
    if (Is(r, kText, "changed-region") && !named.count(AttrOr(r, kText, "id"))) {
      xmlUnlinkNode(r);
      xmlFreeNode(r);
    }
    r = next;
  }
}

// Takes out the styles an earlier write put in (paragraph, text and table families).
void Writer::RemoveOurStyles(xmlNodePtr part, bool automatic) {
  xmlNodePtr next = nullptr;
  for (xmlNodePtr n = part->children; n; n = next) {
    next = n->next;
    if (n->type != XML_ELEMENT_NODE || !n->ns || !xmlStrEqual(n->ns->href, X(kStyle)) || !xmlStrEqual(n->name, X("style")))
      continue;
    xmlChar* fam = xmlGetNsProp(n, X("family"), X(kStyle));
    std::string family = fam ? reinterpret_cast<const char*>(fam) : "";
    if (fam) xmlFree(fam);
    xmlChar* nm = xmlGetNsProp(n, X("name"), X(kStyle));
    const std::string name = nm ? reinterpret_cast<const char*>(nm) : "";
    if (nm) xmlFree(nm);
    bool ours = automatic ? (family == "text" && IsOwnTextStyle(name, n)) ||
                                ((family == "paragraph" || family == "table" || family == "table-column") &&
                                 xmlHasNsProp(n, X("own-format"), X(kKz)))
                          : (family == "paragraph" || family == "text" || family == "table");
    if (!automatic && ours) {
      // a style the model still has is changed in place: what the model does not read of it stays
      xmlChar* dn = xmlGetNsProp(n, X("display-name"), X(kStyle));
      const std::string shown = dn ? reinterpret_cast<const char*>(dn) : DecodeName(name);
      if (dn) xmlFree(dn);
      if (!named_.count(shown)) {
        named_[shown] = n;
        continue;
      }
    }
    if (!ours) continue;
    xmlUnlinkNode(n);
    xmlFreeNode(n);
  }
}

void Writer::WriteStyles() {
  xmlNodePtr styles = f_.GetPart(office::Part::Styles);
  xmlNodePtr autos = f_.GetPart(office::Part::AutomaticStyles);
  RemoveOurStyles(styles, false);
  std::set<std::string> autoNames;
  for (xmlNodePtr n = autos->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) autoNames.insert(AttrOr(n, kStyle, "name"));
  auto fresh = [&](const char* prefix, int& number) {
    std::string name;
    do name = prefix + std::to_string(++number);
    while (autoNames.count(name));
    return name;
  };
  // the styles that what is written from the model uses, with the styles they are based on
  std::set<std::string> needed;
  ForWritten([&](const Element& e) {
    if (e.IsParagraphEnd()) needed.insert(s_.names[e.para]);
    if (!s_.formats[e.fmt].charStyle.empty()) needed.insert(s_.formats[e.fmt].charStyle);
  });
  for (std::vector<std::string> todo(needed.begin(), needed.end()); !todo.empty();) {
    const Style* st = c_.FindStyle(todo.back());
    todo.pop_back();
    if (st && !st->base.empty() && needed.insert(st->base).second) todo.push_back(st->base);
  }
  static const Content plain;
  for (const Style& st : s_.styles) {
    if (auto it = named_.find(st.name); it != named_.end() && FamilyOf(st.type) == Family(it->second)) {
      Patch(it->second, st);
      it->second = nullptr;
      continue;
    }
    // a built-in style as every document has it is written where something uses it
    const Style* as = plain.FindStyle(st.name);
    if (st.builtIn && as && *as == st && !needed.count(st.name)) continue;
    xmlNodePtr e = Add(styles, kStyle, "style");
    Set(e, kStyle, "name", EncodeName(st.name));
    Set(e, kStyle, "display-name", st.name);
    Set(e, kStyle, "family", FamilyOf(st.type));
    Set(e, kKz, "type", std::to_string(st.type));
    if (!st.base.empty()) Set(e, kStyle, "parent-style-name", EncodeName(st.base));
    if (st.builtIn) Set(e, kKz, "built-in", "true");
    ParagraphProperties(e, st.alignment);
    if (!(st.spacing == ParaSpacing{}) || st.lineSpacing) PatchRoom(e, st.spacing, st.lineSpacing);
    if (!(st.keeps == ParaKeeps{})) PatchKeeps(e, st.keeps);
    TextProperties(e, st.font);
  }
  // styles of the file the model no longer has
  for (auto& [name, n] : named_) {
    if (!n) continue;
    xmlUnlinkNode(n);
    xmlFreeNode(n);
  }
  named_.clear();
  // One automatic paragraph style per paragraph style and alignment of its own in use.
  std::set<std::pair<std::uint32_t, int>> aligned;
  ForWritten([&](const Element& el) {
    if (el.align && el.IsParagraphEnd()) aligned.emplace(el.para, el.align - 1);
  });
  std::vector<std::pair<std::string, int>> paraOrder;
  for (const auto& [para, align] : aligned) paraOrder.emplace_back(s_.names[para], align);
  std::sort(paraOrder.begin(), paraOrder.end());
  int paraNumber = 0;
  for (const auto& [name, align] : paraOrder) {
    xmlNodePtr e = Add(autos, kStyle, "style");
    std::string autoName = fresh("KP", paraNumber);
    Set(e, kStyle, "name", autoName);
    Set(e, kStyle, "family", "paragraph");
    Set(e, kKz, "own-format", "true");
    Set(e, kStyle, "parent-style-name", EncodeName(name));
    ParagraphProperties(e, align);
    paraAuto_[{name, align}] = autoName;
  }
  // One automatic text style per direct formatting in use, numbered in the order of what they
  // hold, so that the names do not depend on the order the formats were first used in.
  std::vector<bool> used(s_.formats.size(), false);
  ForWritten([&](const Element& el) { used[el.fmt] = true; });
  std::vector<std::pair<std::string, std::uint32_t>> order;
  for (std::size_t i = 1; i < s_.formats.size(); ++i)
    if (used[i] && (!s_.formats[i].font.Empty() || !s_.formats[i].fileStyle.empty()))
      order.emplace_back(FormatKey(s_.formats[i]), static_cast<std::uint32_t>(i));
  std::sort(order.begin(), order.end());
  std::map<std::string, xmlNodePtr> fileTexts;
  for (xmlNodePtr n = autos->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || !n->ns || !xmlStrEqual(n->ns->href, X(kStyle)) || !xmlStrEqual(n->name, X("style")))
      continue;
    xmlChar* v = xmlGetNsProp(n, X("name"), X(kStyle));
    const std::string name = v ? reinterpret_cast<const char*>(v) : "";
    if (v) xmlFree(v);
    const std::string family = Family(n);
    if (family == "text") fileTexts[name] = n;
    if (family == "paragraph") fileParas_.insert(name);
  }
  int number = 0;
  for (const auto& [key, i] : order) {
    const CharFormat& cf = s_.formats[i];
    auto file = cf.fileStyle.empty() ? fileTexts.end() : fileTexts.find(cf.fileStyle);
    if (file != fileTexts.end()) {
      // the file's own style while it means what the model has; else a copy of it, changed
      xmlChar* p = xmlGetNsProp(file->second, X("parent-style-name"), X(kStyle));
      const std::string parent = p ? reinterpret_cast<const char*>(p) : "";
      if (p) xmlFree(p);
      const std::string want = cf.charStyle.empty() ? std::string() : EncodeName(cf.charStyle);
      if (ReadTextProperties(file->second) == cf.font && parent == want) {
        auto_[i] = cf.fileStyle;
        continue;
      }
      xmlNodePtr e = xmlDocCopyNode(file->second, doc_, 1);
      xmlAddChild(autos, e);
      std::string name = fresh("KT", number);
      Set(e, kStyle, "name", name);
      Set(e, kKz, "own-format", "true");
      if (!want.empty()) Set(e, kStyle, "parent-style-name", want);
      else if (xmlAttrPtr a = xmlHasNsProp(e, X("parent-style-name"), X(kStyle))) xmlRemoveProp(a);
      PatchTextProperties(e, cf.font);
      auto_[i] = name;
      continue;
    }
    xmlNodePtr e = Add(autos, kStyle, "style");
    std::string name = fresh("KT", number);
    Set(e, kStyle, "name", name);
    Set(e, kStyle, "family", "text");
    Set(e, kKz, "own-format", "true");
    if (!cf.charStyle.empty()) Set(e, kStyle, "parent-style-name", EncodeName(cf.charStyle));
    TextProperties(e, cf.font);
    auto_[i] = name;
  }
}

// Each element of what is written from the model.
void Writer::ForWritten(const std::function<void(const Element&)>& f) const {
  for (const auto& [id, a, b] : written_) {
    const Story* st = c_.findStory(id);
    for (long pos = a; st && pos < b && pos < static_cast<long>(st->text.size()); ++pos) f(st->text[static_cast<std::size_t>(pos)]);
  }
}

std::string Writer::Family(xmlNodePtr n) {
  xmlChar* v = xmlGetNsProp(n, X("family"), X(kStyle));
  std::string f = v ? reinterpret_cast<const char*>(v) : "";
  if (v) xmlFree(v);
  return f;
}

// A style of the file as the model has it now: left as it is where the model's part of it is
// unchanged.
void Writer::Patch(xmlNodePtr e, const Style& st) {
  xmlChar* p = xmlGetNsProp(e, X("parent-style-name"), X(kStyle));
  const std::string parent = p ? reinterpret_cast<const char*>(p) : "";
  if (p) xmlFree(p);
  const std::string base = st.base.empty() ? std::string() : EncodeName(st.base);
  if (parent != base) {
    if (!base.empty()) Set(e, kStyle, "parent-style-name", base);
    else if (xmlAttrPtr a = xmlHasNsProp(e, X("parent-style-name"), X(kStyle))) xmlRemoveProp(a);
  }
  if (xmlHasNsProp(e, X("type"), X(kKz)) || st.type == kListStyle) Set(e, kKz, "type", std::to_string(st.type));
  // a style that every new document has is built in without our mark
  static const Content fresh;
  const Style* plain = fresh.FindStyle(st.name);
  if (st.builtIn && !(plain && plain->builtIn)) Set(e, kKz, "built-in", "true");
  else if (!st.builtIn)
    if (xmlAttrPtr a = xmlHasNsProp(e, X("built-in"), X(kKz))) xmlRemoveProp(a);
  if (!(ReadTextProperties(e) == st.font)) PatchTextProperties(e, st.font);
  if (ReadParagraphAlignment(e) != st.alignment) PatchAlignment(e, st.alignment);
  if (!(ReadParaSpacing(e) == st.spacing) || ReadLineSpacing(e) != st.lineSpacing)
    PatchRoom(e, st.spacing, st.lineSpacing);
  if (!(ReadParaKeeps(e) == st.keeps)) PatchKeeps(e, st.keeps);
}

void WriteDocument(const Content& content, office::DocumentFile& file) {
  Writer(content, file).Run();
}

std::string SaveFlatOdf(const Content& content) {
  auto file = office::DocumentFile::New(office::DocumentKind::Text);
  // no creation time: the same content always gives the same text
  file->meta().SetBuiltIn(office::builtin::TimeCreated, com::Variant());
  WriteDocument(content, *file);
  return file->Serialize();
}

}  // namespace office::word
