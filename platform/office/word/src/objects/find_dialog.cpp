// Word's Find and Replace dialog (Edit > Find..., Edit > Replace..., Ctrl+F, Ctrl+H): it finds and
// replaces through the window's Selection.Find, as a macro would, so protection, tracked changes and
// the undo list work as they do there.
#include "find_dialog.h"

#include "office/word_constants.h"
#include "ui/formwindow.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"

namespace office::word {

namespace {

constexpr const char* kTitle = "Microsoft Word";

void Tell(const std::string& text) { win::MsgBox(text, win::vbInformation, kTitle); }

class FindReplaceForm : public ui::Form {
 public:
  FindReplaceForm(com::Object selection, bool replace, std::function<void()> shown)
      : ui::Form("frmFindReplace", "Find and Replace"), sel_(std::move(selection)), shown_(std::move(shown)) {
    SetScaleMode(ui::vbPixels);
    SetClientSize(440, replace ? 120 : 84);
    AddControl(ui::ControlKind::Label, "lblFind", "Fi&nd what:").Move(10, 14, 90, 20);
    AddControl(ui::ControlKind::TextBox, "txtFind").Move(104, 10, 220, 24);
    int y = 44;
    if (replace) {
      AddControl(ui::ControlKind::Label, "lblReplace", "Replace w&ith:").Move(10, 48, 90, 20);
      AddControl(ui::ControlKind::TextBox, "txtReplace").Move(104, 44, 220, 24);
      Button("cmdReplace", "&Replace", 334, 44, [this] { ReplaceOne(); });
      Button("cmdReplaceAll", "Replace &All", 334, 78, [this] { ReplaceAll(); });
      y = 78;
    }
    Button("cmdFindNext", "&Find Next", 334, 10, [this] { FindNext(); }).Let("Default", true);
    Button("cmdCancel", "Cancel", 240, y, [this] { Hide(); }).Let("Cancel", true);
    // a dialog's frame: the title bar and the close box
    onLoad = [this] { ui::SetWindowStyle(*this, ui::WS_CAPTION | ui::WS_SYSMENU); };
  }

 private:
  ui::Control& Button(const char* name, const char* caption, int x, int y, std::function<void()> click) {
    ui::Control& b = AddControl(ui::ControlKind::CommandButton, name, caption);
    b.Move(x, y, 96, 28);
    b.OnClick([this, click = std::move(click)] {
      try {
        click();
      } catch (const vb::Error& e) {
        win::MsgBox(e.description(), win::vbExclamation, kTitle);
      }
      if (shown_) shown_();
    });
    return b;
  }
  std::string What() { return (*this)["txtFind"].Text(); }
  // The plain text search of the dialog: forward through the whole document, from the selection on.
  com::Object Find(const std::string& what) {
    com::Object find = sel_.Get("Find").ToObject();
    find.Call("ClearFormatting");
    find.Get("Replacement").ToObject().Call("ClearFormatting");
    find.Let("Text", what);
    find.Let("Forward", true);
    find.Let("Wrap", wdFindContinue);
    find.Let("Format", false);
    find.Let("MatchCase", false);
    find.Let("MatchWholeWord", false);
    find.Let("MatchWildcards", false);
    return find;
  }
  bool FindNext() {
    const std::string what = What();
    if (what.empty()) return false;
    com::Object find = Find(what);
    find.Call("Execute");
    if (find.Get("Found").ToBool()) return true;
    Tell("Word has finished searching the document. The search item was not found.");
    return false;
  }
  // The selection, when it is what is looked for, is replaced; then the next one is found.
  void ReplaceOne() {
    const std::string what = What();
    if (what.empty()) return;
    if (vb::LCase(sel_.Get("Text").ToString()) == vb::LCase(what)) {
      sel_.Let("Text", (*this)["txtReplace"].Text());
      sel_.Call("Collapse", wdCollapseEnd);
    }
    FindNext();
  }
  void ReplaceAll() {
    const std::string what = What();
    if (what.empty()) return;
    // the count first: each match in turn from the start, then every one replaced in one step
    const long start = sel_.Get("Start").ToLong(), end = sel_.Get("End").ToLong();
    com::Object find = Find(what);
    find.Let("Wrap", wdFindStop);
    sel_.Call("HomeKey", wdStory);
    long count = 0;
    while (find.Call("Execute").ToBool() && count < 100000) {
      ++count;
      sel_.Call("Collapse", wdCollapseEnd);
    }
    sel_.Let("Start", start);
    sel_.Let("End", end);
    if (count > 0) {
      find = Find(what);
      find.Get("Replacement").ToObject().Let("Text", (*this)["txtReplace"].Text());
      find.Call("Execute", com::Named("Replace", wdReplaceAll));
      sel_.Call("Collapse", wdCollapseStart);
    }
    Tell("Word has completed its search of the document and has made " + std::to_string(count) + " replacement" +
         (count == 1 ? "" : "s") + ".");
  }

  com::Object sel_;
  std::function<void()> shown_;
};

}  // namespace

void ShowFindReplace(const com::Object& selection, bool replace, const std::function<void()>& shown) {
  FindReplaceForm form(selection, replace, shown);
  // what is selected is what is looked for, as Word proposes it
  const std::string selected = selection.Get("Text").ToString();
  if (!selected.empty() && selected.size() < 256 && selected.find_first_of("\r\a") == std::string::npos &&
      selection.Get("Start").ToLong() != selection.Get("End").ToLong())
    form["txtFind"].SetText(selected);
  form.Show(ui::vbModal);
  if (form.IsLoaded()) form.Unload();
}

}  // namespace office::word
