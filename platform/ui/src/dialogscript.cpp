// Dialog scripts across processes: scripts and transcript in <prefix>/dialogs/ (win/recordfile.h).
//   scripts         <name or caption>{<TAB><kind><TAB><control><TAB><property><TAB><type><TAB><value>}
//   transcript.log  <process><TAB><name><TAB><caption><TAB><outcome>{<TAB><done>}
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "controls_internal.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "win/ascii_case.h"
#include "win/msgbox.h"
#include "win/paths.h"
#include "win/recordfile.h"

namespace ui::automation {

namespace {

namespace records = win::records;

std::string Dir() { return win::PrefixDir() + "/dialogs"; }
std::string ScriptsPath() { return Dir() + "/scripts"; }
std::string TranscriptPath() { return Dir() + "/transcript.log"; }
std::string ModePath() { return Dir() + "/scripted"; }

const char* KindName(DialogScript::Action::Kind kind) {
  switch (kind) {
    case DialogScript::Action::Set: return "Set";
    case DialogScript::Action::Press: return "Press";
    case DialogScript::Action::Type: return "Type";
    case DialogScript::Action::Close: return "Close";
  }
  return "";
}

std::string EncodeValue(const com::Variant& v) {
  if (v.Type() == com::vbDouble || v.Type() == com::vbSingle) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v.ToDouble());
    return buf;
  }
  if (v.Type() == com::vbEmpty) return {};
  return v.ToString();
}

com::Variant DecodeValue(const std::string& type, const std::string& text) {
  int t = std::atoi(type.c_str());
  switch (t) {
    case com::vbEmpty: return {};
    case com::vbBoolean: return com::Variant(text == "True" || text == "-1" || text == "1");
    case com::vbInteger:
    case com::vbLong:
    case com::vbByte: return com::Variant(static_cast<int>(std::strtol(text.c_str(), nullptr, 10)));
    case com::vbSingle:
    case com::vbDouble: return com::Variant(std::strtod(text.c_str(), nullptr));
    default: return com::Variant(text);
  }
}

std::string Quoted(const com::Variant& v) {
  if (v.Type() == com::vbString) return "\"" + v.ToString() + "\"";
  if (v.Type() == com::vbEmpty) return "Empty";
  return EncodeValue(v);
}

std::string Describe(const DialogScript::Action& a) {
  switch (a.kind) {
    case DialogScript::Action::Set: return "Set " + a.control + "." + a.property + " = " + Quoted(a.value);
    case DialogScript::Action::Press: return "Press " + a.control;
    case DialogScript::Action::Type: return "Type " + a.control + " " + Quoted(a.value);
    case DialogScript::Action::Close: return "Close";
  }
  return {};
}

std::vector<DialogScript::Action> ParseActions(const std::vector<std::string>& f) {
  std::vector<DialogScript::Action> out;
  for (std::size_t i = 1; i + 4 < f.size(); i += 5) {
    DialogScript::Action a;
    const std::string& kind = f[i];
    if (kind == "Set") a.kind = DialogScript::Action::Set;
    else if (kind == "Press") a.kind = DialogScript::Action::Press;
    else if (kind == "Type") a.kind = DialogScript::Action::Type;
    else if (kind == "Close") a.kind = DialogScript::Action::Close;
    else continue;
    a.control = f[i + 1];
    a.property = f[i + 2];
    a.value = DecodeValue(f[i + 3], f[i + 4]);
    out.push_back(std::move(a));
  }
  return out;
}

// Uses up the first script for the form; false when none.
bool ConsumeScript(const std::string& name, const std::string& caption, std::vector<DialogScript::Action>* actions) {
  records::LockedFile file(ScriptsPath(), O_RDWR | O_CREAT);
  if (!file.ok()) return false;
  std::string data = file.readAll();
  std::vector<std::string_view> lines = records::SplitLines(data);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::vector<std::string> f = records::SplitFields(lines[i]);
    if (win::ToAsciiLower(f[0]) != win::ToAsciiLower(name) && f[0] != caption) continue;
    *actions = ParseActions(f);
    std::string rest;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (j == i || lines[j].empty()) continue;
      rest.append(lines[j]);
      rest += '\n';
    }
    file.replaceAll(rest);
    return true;
  }
  return false;
}

bool Shown(Form* form) { return FormIsLive(form) && form->IsLoaded() && form->Visible(); }

// Closes a form still shown as a user cancelling it would; what was done.
std::string CancelForm(Form* form) {
  for (Control* c : form->Controls()) {
    if (c->Kind() != ControlKind::CommandButton || !c->Get("Cancel").ToBool()) continue;
    std::string name = c->Name();
    try {
      c->Press();
    } catch (const vb::Error&) {
      continue;
    }
    if (!Shown(form)) return "Cancel by " + name;
  }
  if (!Shown(form)) return "Cancel";
  SendMessage(form->hWnd(), WM_CLOSE, 0, 0);
  if (!Shown(form)) return "Cancel by closing";
  form->Hide();
  return "Cancel by hiding";
}

}  // namespace

DialogScript& DialogScript::Set(std::string control, std::string property, com::Variant value) {
  actions_.push_back(Action{Action::Set, std::move(control), std::move(property), std::move(value)});
  return *this;
}
DialogScript& DialogScript::Press(std::string control) {
  actions_.push_back(Action{Action::Press, std::move(control), {}, {}});
  return *this;
}
DialogScript& DialogScript::Type(std::string control, std::string text) {
  actions_.push_back(Action{Action::Type, std::move(control), {}, com::Variant(std::move(text))});
  return *this;
}
DialogScript& DialogScript::Close() {
  actions_.push_back(Action{Action::Close, {}, {}, {}});
  return *this;
}

void ScriptDialogs(bool on) {
  if (on) {
    records::LockedFile file(ModePath(), O_WRONLY | O_CREAT);
  } else {
    ::unlink(ModePath().c_str());
  }
}

bool DialogsScripted() {
  struct stat st {};
  return ::stat(ModePath().c_str(), &st) == 0;
}

void ScriptDialog(std::string_view nameOrCaption, const DialogScript& script) {
  std::vector<std::string> fields{std::string(nameOrCaption)};
  for (const DialogScript::Action& a : script.actions()) {
    fields.push_back(KindName(a.kind));
    fields.push_back(a.control);
    fields.push_back(a.property);
    fields.push_back(std::to_string(a.value.Type()));
    fields.push_back(EncodeValue(a.value));
  }
  records::AppendLine(ScriptsPath(), fields);
}

void ClearDialogScripts() {
  records::LockedFile file(ScriptsPath(), O_RDWR | O_CREAT);
  if (file.ok()) file.replaceAll({});
}

std::size_t PendingDialogScripts() { return records::ReadLines(ScriptsPath()).size(); }

std::vector<DialogRecord> ReadDialogTranscript() {
  std::vector<DialogRecord> out;
  for (std::vector<std::string>& f : records::ReadLines(TranscriptPath())) {
    if (f.size() < 4) continue;
    DialogRecord r{std::move(f[0]), std::move(f[1]), std::move(f[2]), std::move(f[3]), {}};
    r.done.assign(std::make_move_iterator(f.begin() + 4), std::make_move_iterator(f.end()));
    out.push_back(std::move(r));
  }
  return out;
}

void ClearDialogTranscript() {
  records::LockedFile file(TranscriptPath(), O_RDWR | O_CREAT);
  if (file.ok()) file.replaceAll({});
}

}  // namespace ui::automation

namespace ui::automation_detail {

void AnswerModal(Form& form) {
  using automation::DialogScript;
  if (!automation::DialogsScripted()) return;
  Form* f = &form;
  std::string name = form.Name();
  std::string caption = form.Caption();
  std::vector<DialogScript::Action> actions;
  std::string outcome = "unanswered";
  std::vector<std::string> done;
  if (automation::ConsumeScript(name, caption, &actions)) {
    outcome = "answered";
    automation::FormDriver driver(form);
    for (const DialogScript::Action& a : actions) {
      std::string what = automation::Describe(a);
      try {
        if (!automation::Shown(f)) vb::Raise(91, "DialogScript", "The form is no longer shown");
        switch (a.kind) {
          case DialogScript::Action::Set: driver.Set(a.control, a.property, a.value); break;
          case DialogScript::Action::Press: driver.Press(a.control); break;
          case DialogScript::Action::Type: driver.Type(a.control, a.value.ToString()); break;
          case DialogScript::Action::Close: driver.Close(); break;
        }
        done.push_back(what);
      } catch (const vb::Error& e) {
        done.push_back(what + ": error " + std::to_string(e.number()) + ": " + e.description());
        outcome = "failed";
        break;
      } catch (const std::exception& e) {
        done.push_back(what + ": " + e.what());
        outcome = "failed";
        break;
      }
    }
    if (outcome == "answered" && automation::Shown(f)) outcome = "left open";
  }
  if (automation::Shown(f)) done.push_back(automation::CancelForm(f));
  std::vector<std::string> fields{win::AppTitle() + "[" + std::to_string(::getpid()) + "]", name, caption, outcome};
  fields.insert(fields.end(), done.begin(), done.end());
  automation::records::AppendLine(automation::TranscriptPath(), fields);
}

}  // namespace ui::automation_detail
