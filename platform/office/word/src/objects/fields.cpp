// Fields and document variables.
#include <algorithm>

#include "internal.h"
#include "vb/datetime.h"
#include "vb/strings.h"
#include "win/casefold.h"

namespace office::word {

namespace {

// The code's words: the field type and its arguments (quoted arguments keep their blanks).
std::vector<std::string> CodeWords(const std::string& code) {
  // Splits the code at blanks and tabs. A word that starts with a double quote runs to the next
  // double quote, keeps its inner blanks and loses the quotes; an unclosed quote takes the rest of
  // the code. Example: `DOCVARIABLE "My Var" \* MERGEFORMAT` gives DOCVARIABLE, My Var, \* and
  // MERGEFORMAT.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < code.size()) {
    while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
    if (i >= code.size()) break;
    std::string w;
    if (code[i] == '"') {
      ++i;
      while (i < code.size() && code[i] != '"') w += code[i++];
      // Steps past the closing quote. After an unclosed quote this puts i past the end, and the
      // outer loop's bound then stops the scan.
      ++i;
    } else {
      while (i < code.size() && code[i] != ' ' && code[i] != '\t') w += code[i++];
    }
    out.push_back(w);
  }
  return out;
}

// The keyword is compared without case through UCase, so "date" and "Date" give the same number.
// An empty code, or any keyword not listed here, gives -1.
int FieldType(const std::string& code) {
  auto w = CodeWords(code);
  if (w.empty()) return -1;
  std::string k = vb::UCase(w[0]);
  if (k == "DATE") return 31;
  if (k == "DOCVARIABLE") return 64;
  if (k == "MACROBUTTON") return 51;
  if (k == "REF") return 3;
  if (k == "PAGE") return 33;
  if (k == "DOCPROPERTY") return 85;
  if (k == "MERGEFIELD") return 59;
  return -1;
}

// Searches every story for the field mark whose obj is this id, and reports its story and
// position. When no mark carries the id it raises NotAvailable, so callers use it both to locate
// the field and to check that it still stands in the text.
std::uint32_t FieldAt(const Content& c, std::uint32_t id, std::uint32_t* story, long* pos) {
  for (auto& [sid, st] : c.state().stories)
    for (std::size_t i = 0; i < st.text.size(); ++i)
      if (st.text[i].c == kField && st.text[i].obj == id) {
        *story = sid;
        *pos = static_cast<long>(i);
        return id;
      }
  Raise(err::NotAvailable, "The object has been deleted.");
}

// Today (or now) in a DATE or TIME field's picture (\@), Word's letters as the VB form has them:
// months M as m, minutes m as n.
std::string NowIn(const std::vector<std::string>& w, std::string format, bool time) {
  // Only a \@ that has a word after it counts, and when there are several the last one wins.
  // Example: DATE \@ "MMMM d" takes the picture MMMM d.
  for (std::size_t i = 1; i + 1 < w.size(); ++i)
    if (w[i] == "\\@") format = w[i + 1];
  // Each character is tested once, and the else-if keeps an 'm' made from 'M' from then becoming
  // 'n'. Example: "M/d/yyyy h:mm" becomes "m/d/yyyy h:nn".
  for (char& ch : format) {
    if (ch == 'm') ch = 'n';
    else if (ch == 'M') ch = 'm';
  }
  return vb::FormatDate(time ? vb::Now() : vb::Date(), format);
}

}  // namespace

// Works out the shown text from the code for DOCVARIABLE, DATE, TIME and MACROBUTTON. An empty
// code, or any other keyword, returns the stored result unchanged. Nothing is written here;
// UpdateField and the setters store what it returns.
std::string Content::FieldResult(const Field& f) const {
  auto w = CodeWords(f.code);
  if (w.empty()) return f.result;
  std::string k = vb::UCase(w[0]);
  if (k == "DOCVARIABLE") {
    // A missing argument and an unknown variable give the same error text.
    if (w.size() < 2) return "Error! No document variable supplied.";
    const std::string* v = Variable(w[1]);
    return v ? *v : "Error! No document variable supplied.";
  }
  if (k == "DATE") return NowIn(w, "M/d/yyyy", false);
  if (k == "TIME") return NowIn(w, "h:mm AM/PM", true);
  if (k == "MACROBUTTON") {
    // MACROBUTTON MacroName Display text
    std::size_t p = f.code.find_first_not_of(" \t");
    p = f.code.find_first_of(" \t", p);  // after the keyword
    p = f.code.find_first_not_of(" \t", p);
    // A code with only the keyword, or only the keyword and the macro name, shows nothing.
    if (p == std::string::npos) return {};
    p = f.code.find_first_of(" \t", p);  // after the macro name
    if (p == std::string::npos) return {};
    p = f.code.find_first_not_of(" \t", p);
    if (p == std::string::npos) return {};
    std::string display = f.code.substr(p);
    while (!display.empty() && (display.back() == ' ' || display.back() == '\t')) display.pop_back();
    return display;
  }
  return f.result;
}

// Refreshes DATE, TIME and FILENAME results. FILENAME shows fullName when any argument is \p (in
// any case) and name otherwise. Changes are gathered during the scan of the map and written only
// after it. The document is not marked through Touch.
void UpdatePrintedFields(Content& c, const std::string& name, const std::string& fullName) {
  std::vector<std::pair<std::uint32_t, std::string>> changed;
  for (const auto& [id, f] : c.state().fields) {
    auto w = CodeWords(f.code);
    if (w.empty()) continue;
    const std::string k = vb::UCase(w[0]);
    std::string r = f.result;
    if (k == "DATE" || k == "TIME") r = c.FieldResult(f);
    if (k == "FILENAME") r = std::find_if(w.begin() + 1, w.end(), [](const std::string& a) { return vb::UCase(a) == "\\P"; }) != w.end() ? fullName : name;
    if (r != f.result) changed.emplace_back(id, r);
  }
  if (changed.empty()) return;
  State& s = c.state();
  for (auto& [id, r] : changed) s.fields[id].result = std::move(r);
}

// An unknown id is ignored. Touch runs only when the result really differs, so updating a field
// whose result already matches does not mark the document as changed.
void Content::UpdateField(std::uint32_t id) {
  auto it = s_.fields.find(id);
  if (it == s_.fields.end()) return;
  std::string r = FieldResult(it->second);
  if (r == it->second.result) return;
  Touch();
  s_.fields[id].result = r;
}

// The start is raised to 0 and the end is held to the story's length. Each field mark is checked
// for writing before its update, so a protected field raises there, after the earlier fields in
// the span have already been updated.
void UpdateFieldsIn(Content& c, std::uint32_t story, long start, long end) {
  const Story& st = c.story(story);
  for (long i = std::max(0L, start); i < end && i < static_cast<long>(st.text.size()); ++i)
    if (st.text[i].c == kField) {
      c.CheckWritable(story, i);
      c.UpdateField(st.text[i].obj);
    }
}

// The object holds only the id. Every member looks the field up again through `field`, which
// raises NotAvailable once the id has left the field map. The Code and Result range objects share
// one getter and setter, and `code` picks which string they use.
com::Object NewFieldObject(const std::shared_ptr<DocContext>& ctx, std::uint32_t id) {
  Content* c = ctx->content.get();
  auto o = std::make_shared<WordObject>("Field", ctx);
  auto field = [c, id]() -> Field& {
    auto it = c->state().fields.find(id);
    if (it == c->state().fields.end()) Raise(err::NotAvailable, "The object has been deleted.");
    return it->second;
  };
  auto textObject = [ctx, c, id, field](bool code) {
    auto t = std::make_shared<WordObject>("Range", ctx);
    t->Prop("Text", [field, code](com::Args&) { return com::Variant(code ? field().code : field().result); },
            [c, id, field, code](com::Args&, const com::Variant& v) {
              std::uint32_t story = 0;
              long pos = 0;
              // Locating the mark first makes a write to a deleted field raise, and gives the
              // position that is checked for writing.
              FieldAt(*c, id, &story, &pos);
              c->CheckWritable(story, pos);
              std::string s = v.ToString();
              // Writing the text the field already holds is a no-op and does not call Touch.
              if ((code ? field().code : field().result) == s) return;
              c->Touch();
              (code ? field().code : field().result) = s;
              // A macro button shows the display text of its code at once.
              if (code && FieldType(s) == wdFieldMacroButton) field().result = c->FieldResult(field());
            });
    t->SetDefaultMember("Text");
    return com::Object(t);
  };
  o->Prop("Code", [textObject](com::Args&) { return com::Variant(textObject(true)); });
  o->Prop("Result", [textObject](com::Args&) { return com::Variant(textObject(false)); });
  o->Prop("Type", [field](com::Args&) { return com::Variant::Long(FieldType(field().code)); });
  // Returns true whether or not the result changed.
  o->Method("Update", [c, id](com::Args&) -> com::Variant {
    std::uint32_t story = 0;
    long pos = 0;
    FieldAt(*c, id, &story, &pos);
    c->CheckWritable(story, pos);
    c->UpdateField(id);
    return Bool(true);
  });
  o->Method("Delete", [c, id](com::Args&) -> com::Variant {
    std::uint32_t story = 0;
    long pos = 0;
    FieldAt(*c, id, &story, &pos);
    c->CheckWritable(story, pos);
    // The field is the single element at its mark, so erasing [pos, pos + 1) takes it out of the
    // text.
    c->Erase(story, pos, pos + 1);
    return {};
  });
  o->Method("Select", [ctx, c, id](com::Args&) -> com::Variant {
    std::uint32_t story = 0;
    long pos = 0;
    FieldAt(*c, id, &story, &pos);
    // The selection moves only when the active selection is a range; otherwise nothing happens.
    if (auto sel = AsRange(ctx->ActiveSelection())) sel->Set(story, pos, pos + 1);
    return {};
  });
  return com::Object(o);
}

com::Object FieldsIn(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end) {
  Content* c = ctx->content.get();
  // A span that covers the whole story is listed with end -1. Update then measures the story again
  // each time it runs, so fields added later near the end are still counted.
  bool whole = start == 0 && end >= c->Length(story);
  auto fields = NewCollection(ctx, "Fields", ObjectsIn(ctx, story, whole ? 0 : start, whole ? -1 : end, kField, NewFieldObject));
  fields->Method("Update", [c, story, start, end, whole](com::Args&) -> com::Variant {
    UpdateFieldsIn(*c, story, whole ? 0 : start, whole ? c->Length(story) : end);
    return com::Variant::Long(0);
  });
  fields->Method("Add", [ctx, c](com::Args& a) -> com::Variant {
    RangeObject* r = AsRange(a[0].ToObject());
    if (!r) Raise(com::err::TypeMismatch);
    // A missing Type makes an empty field whose code is the Text as given. Any Type not listed in
    // the switch does the same.
    int type = a.IsMissing(1) ? wdFieldEmpty : a.Long(1);
    std::string text = a.String(2);
    std::string code;
    switch (type) {
      case wdFieldEmpty: code = text; break;
      case wdFieldDate: code = "DATE " + text; break;
      case wdFieldDocVariable: code = "DOCVARIABLE " + text; break;
      case wdFieldMacroButton: code = "MACROBUTTON " + text; break;
      default: code = text;
    }
    // The code is trimmed, then padded with one blank on each side. Example: Type date with Text
    // \@ "d MMM" gives ` DATE \@ "d MMM" `.
    code = " " + vb::Trim(code) + " ";
    std::uint32_t story = r->story();
    long at = r->start();
    // The range's content is removed first, and the field goes at the range's start.
    c->Delete(story, at, r->end());
    c->Touch();
    std::uint32_t id = c->NewId();
    c->state().fields[id] = Field{code, ""};
    // The result is worked out before the mark goes into the text.
    c->state().fields[id].result = c->FieldResult(c->state().fields[id]);
    const Story& st = c->story(story);
    // Copies the element at the insertion point, or the story's last element when the point is at
    // the end, so the field mark takes its neighbour's formatting. The revision is cleared.
    Element e = st.text[std::min(at, static_cast<long>(st.text.size()) - 1)];
    e.c = kField;
    e.obj = id;
    e.rev = kNoRev;
    c->InsertElements(story, at, {e});
    // Leaves the caller's range covering just the new field mark.
    r->SetRange(at, at + 1);
    return NewFieldObject(ctx, id);
  }, {"Range As Object", "Optional Type", "Optional Text", "Optional PreserveFormatting"});
  return com::Object(fields);
}

// --- variables --------------------------------------------------------------------------------
namespace {

// The object holds only the name. Value and Delete look the variable up again each time and raise
// NoSuchVariable once it is gone, while Name still returns the captured name.
com::Object VariableObject(const std::shared_ptr<DocContext>& ctx, const std::string& name) {
  Content* c = ctx->content.get();
  auto o = std::make_shared<WordObject>("Variable", ctx);
  o->Prop("Name", [name](com::Args&) { return com::Variant(name); });
  o->Prop("Value",
          [c, name](com::Args&) {
            const std::string* v = c->Variable(name);
            if (!v) Raise(err::NoSuchVariable);
            return com::Variant(*v);
          },
          [c, name](com::Args&, const com::Variant& v) {
            if (!c->Variable(name)) Raise(err::NoSuchVariable);
            c->SetVariable(name, v.ToString());
          });
  o->SetDefaultMember("Value");
  // A 1-based position in the stored order, with names matched without case. Example: the second
  // variable added gives 2.
  o->Prop("Index", [c, name](com::Args&) {
    auto& vars = c->state().variables;
    for (std::size_t i = 0; i < vars.size(); ++i)
      if (win::NamesEqualNoCase(vars[i].first, name)) return com::Variant::Long(static_cast<int>(i + 1));
    Raise(err::NoSuchVariable);
  });
  o->Method("Delete", [c, name](com::Args&) -> com::Variant {
    if (!c->Variable(name)) Raise(err::NoSuchVariable);
    // Delete writes an empty value through SetVariable.
    c->SetVariable(name, "");
    return {};
  });
  return com::Object(o);
}

}  // namespace

com::Object VariablesCollection(const std::shared_ptr<DocContext>& ctx) {
  Content* c = ctx->content.get();
  // Enumeration builds one object per stored variable, in stored order. Lookup by name builds an
  // object without checking that the variable exists, so a missing name shows up only when Value
  // is read or written, or when Index or Delete is used.
  auto vars = NewCollection(
      ctx, "Variables",
      [ctx, c] {
        std::vector<com::Object> out;
        for (auto& kv : c->state().variables) out.push_back(VariableObject(ctx, kv.first));
        return out;
      },
      [ctx](const std::string& name) { return VariableObject(ctx, name); });
  vars->Method("Add", [ctx, c](com::Args& a) -> com::Variant {
    std::string name = a.String(0);
    // An empty name, or one that Variable already finds, is refused. The value defaults to an
    // empty string, and the new variable is appended at the end of the list.
    if (name.empty()) Raise(err::BadParameter);
    if (c->Variable(name)) Raise(err::NameInUse, "This variable name already exists.");
    std::string value = a.IsMissing(1) ? std::string() : a[1].ToString();
    c->Touch();
    c->state().variables.emplace_back(name, value);
    return VariableObject(ctx, name);
  }, {"Name As String", "Optional Value"});
  return com::Object(vars);
}

}  // namespace office::word
