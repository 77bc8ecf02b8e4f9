// The common dialog control: its properties, and the Open and Save As dialogs as a form of our own.
#include <QWidget>

#include <algorithm>
#include <set>

#include "controls_internal.h"
#include "ui/commondialog.h"
#include "ui/forms.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/casefold.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/paths.h"

namespace ui {

namespace {

// One row of the file-type list: its shown description and the wildcard patterns it lists.
struct FilterEntry {
  std::string text;
  std::vector<std::string> patterns;
};

// Empty pieces are kept: "a||b" gives "a", "" and "b", and an empty string gives one empty piece.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    std::size_t next = s.find(sep, at);
    out.push_back(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return out;
    at = next + 1;
  }
}

// "desc|pat;pat|desc|pat": pairs; a description without a pattern shows every file.
std::vector<FilterEntry> ParseFilter(const std::string& filter) {
  // "Text|*.txt|All|*.*" gives two entries. An odd count gives the last description "*.*", and
  // blank patterns are dropped.
  std::vector<FilterEntry> out;
  if (filter.empty()) return out;
  std::vector<std::string> parts = Split(filter, '|');
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    FilterEntry e{parts[i], {}};
    std::string pats = i + 1 < parts.size() ? parts[i + 1] : "*.*";
    for (std::string& p : Split(pats, ';')) {
      std::string t = vb::Trim(p);
      if (!t.empty()) e.patterns.push_back(t);
    }
    // A pattern list that trims to nothing also falls back to "*.*".
    if (e.patterns.empty()) e.patterns.push_back("*.*");
    out.push_back(std::move(e));
  }
  return out;
}

bool IsFolder(const std::string& path) { return IsFolderPath(path); }
bool IsFile(const std::string& path) {
  win::DWORD a = win::GetFileAttributes(path);
  return a != win::INVALID_FILE_ATTRIBUTES && !(a & win::FILE_ATTRIBUTE_DIRECTORY);
}
std::string Join(const std::string& folder, const std::string& name) {
  // Avoids a doubled backslash: "C:\" and "a.txt" join as "C:\a.txt".
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}
// The folder part of a full path ("C:\" for a file at a root).
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return {};
  // A slash within the first three characters keeps the backslash, so "C:\x.txt" gives "C:\" while
  // "C:\dir\x.txt" gives "C:\dir". A path with no backslash gives an empty string.
  return slash <= 2 ? path.substr(0, slash + 1) : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
// A name the user typed, as a full path in the folder shown; empty when refused.
std::string Resolve(const std::string& folder, const std::string& typed) {
  std::string t = typed;
  std::replace(t.begin(), t.end(), '/', '\\');
  // A drive letter or a leading backslash counts as absolute; anything else is joined to the
  // folder shown.
  bool absolute = (t.size() >= 2 && t[1] == ':') || (!t.empty() && t[0] == '\\');
  std::string full = win::FullPathName(absolute ? t : Join(folder, t));
  // A trailing backslash is removed except on a root like "C:\", whose length is 3.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  return full;
}

class CommonDialogKind;

// The dialog's form for one Show.
class FileDialogForm {
 public:
  // The form is built and laid out in the constructor. Its callbacks capture this, and Run unloads
  // the form before it returns, so they never outlive the object.
  FileDialogForm(CommonDialogKind& owner, bool save);
  // True when a file was accepted (its path in chosen, the filter's index in filterIndex).
  bool Run();
  std::string chosen;
  int filterIndex = 1;

 private:
  void Design();
  void List();
  void GoTo(const std::string& folder);
  void Accept();
  bool Check(const std::string& path);
  std::string ChosenExt() const;

  CommonDialogKind& owner_;
  bool save_;
  Form form_;
  std::string folder_;
  std::vector<FilterEntry> filters_;
  std::vector<std::string> patterns_;  // those of the list (a typed wildcard, else the filter's)
  std::vector<std::string> entries_;   // lstFiles' rows: folders end in "\"
  bool accepted_ = false;
};

// Serves the dialog's properties through the behavior interface and opens the dialog through
// CommonDialog. The properties live in these public fields.
class CommonDialogKind : public KindBehavior, public CommonDialog {
 public:
  explicit CommonDialogKind(Control& c) : control_(c) {}

  bool Has(const std::string& p) const override {
    return p == "filter" || p == "filterindex" || p == "filename" || p == "filetitle" || p == "initdir" ||
           p == "dialogtitle" || p == "defaultext" || p == "flags" || p == "cancelerror" || p == "action";
  }
  std::vector<std::string> Names() const override {
    return {"Filter", "FilterIndex", "FileName", "FileTitle", "InitDir", "DialogTitle", "DefaultExt", "Flags",
            "CancelError", "Action"};
  }
  bool Get(const std::string& p, com::Variant& out) const override {
    if (p == "filter") out = filter;
    else if (p == "filterindex") out = static_cast<std::int16_t>(filterIndex);
    else if (p == "filename") out = fileName;
    else if (p == "filetitle") out = NameOf(fileName);
    else if (p == "initdir") out = initDir;
    else if (p == "dialogtitle") out = dialogTitle;
    else if (p == "defaultext") out = defaultExt;
    else if (p == "flags") out = static_cast<std::int32_t>(flags);
    else if (p == "cancelerror") out = cancelError;
    else if (p == "action") out = static_cast<std::int16_t>(0);
    else return false;
    return true;
  }
  bool Let(const std::string& p, const com::Variant& value) override {
    if (p == "filter") {
      filter = value.ToString();
    } else if (p == "filterindex") {
      int i = value.ToInteger();
      // Only negative values raise. A positive index beyond the filter count is kept, and the
      // dialog falls back to 1 when it opens.
      if (i < 0) Invalid();
      filterIndex = i;
    } else if (p == "filename") {
      fileName = value.ToString();
    } else if (p == "filetitle") {
      vb::Raise(383, "CommonDialog", "'FileTitle' property is read-only");
    } else if (p == "initdir") {
      initDir = value.ToString();
    } else if (p == "dialogtitle") {
      dialogTitle = value.ToString();
    } else if (p == "defaultext") {
      defaultExt = value.ToString();
      // A leading dot is dropped, so ".txt" is stored as "txt".
      if (!defaultExt.empty() && defaultExt[0] == '.') defaultExt.erase(0, 1);
    } else if (p == "flags") {
      flags = value.ToLong();
    } else if (p == "cancelerror") {
      cancelError = value.ToBool();
    } else if (p == "action") {
      long a = value.ToLong();
      if (a == 1) ShowOpen();
      else if (a == 2) ShowSave();
      else Invalid();
    } else {
      return false;
    }
    return true;
  }
  QWidget* CreateWidget(QWidget* parent) override {
    auto* w = new QWidget(parent);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
  }
  void Sync(QWidget*) override {}

  void ShowOpen() override { Show(false); }
  void ShowSave() override { Show(true); }

  std::string filter, fileName, initDir, dialogTitle, defaultExt;
  int filterIndex = 0;
  long flags = 0;
  bool cancelError = false;
  Control& control_;

 private:
  [[noreturn]] static void Invalid() { vb::Raise(380, "CommonDialog"); }
  // An accepted file updates FileName and FilterIndex. A cancel leaves both as they were and
  // raises only when CancelError is set.
  void Show(bool save) {
    FileDialogForm dialog(*this, save);
    if (dialog.Run()) {
      fileName = dialog.chosen;
      filterIndex = dialog.filterIndex;
      return;
    }
    if (cancelError) vb::Raise(cdlCancel, "CommonDialog", "Cancel was selected.");
  }
};

FileDialogForm::FileDialogForm(CommonDialogKind& owner, bool save)
    : owner_(owner),
      save_(save),
      form_("frmFileDialog", owner.dialogTitle.empty() ? (save ? "Save As" : "Open") : owner.dialogTitle) {
  filters_ = ParseFilter(owner.filter);
  // An index outside 1..count becomes 1; with no filters it is also 1.
  filterIndex = owner.filterIndex >= 1 && owner.filterIndex <= static_cast<int>(filters_.size()) ? owner.filterIndex : 1;
  // The initial folder: InitDir, else the folder of an initial name with one, else the current one.
  std::string name = owner.fileName;
  std::replace(name.begin(), name.end(), '/', '\\');
  std::string start = owner.initDir.empty() ? std::string() : Resolve(win::GetCurrentDirectory(), owner.initDir);
  // Only a name with a backslash can move the start folder, and the name is then cut to its last
  // part. Example: no InitDir and FileName "C:\docs\a.txt" with C:\docs present start in C:\docs
  // with "a.txt" in the box.
  if (name.find('\\') != std::string::npos) {
    std::string full = Resolve(start.empty() ? win::GetCurrentDirectory() : start, name);
    if (!full.empty() && IsFolder(FolderOf(full))) {
      if (start.empty()) start = FolderOf(full);
      name = NameOf(full);
    }
  }
  // A start that is not an existing folder falls back to the current directory.
  folder_ = !start.empty() && IsFolder(start) ? start : win::GetCurrentDirectory();
  Design();
  form_["txtFileName"].SetText(name);
}

void FileDialogForm::Design() {
  form_.SetScaleMode(vbPixels);
  form_.SetClientSize(470, 330);
  form_.SetStartUpPosition(vbStartUpOwner);
  form_.AddControl(ControlKind::Label, "lblFolder", save_ ? "Save &in:" : "Look &in:").Move(10, 12, 80, 20);
  Control& txtFolder = form_.AddControl(ControlKind::TextBox, "txtFolder");
  txtFolder.Move(95, 10, 300, 22);
  txtFolder.Let("Locked", true);
  form_.AddControl(ControlKind::CommandButton, "cmdUp", "Up").Move(405, 9, 55, 24);
  form_.AddControl(ControlKind::ListBox, "lstFiles").Move(10, 42, 450, 200);
  form_.AddControl(ControlKind::Label, "lblFileName", "File &name:").Move(10, 256, 85, 20);
  form_.AddControl(ControlKind::TextBox, "txtFileName").Move(95, 253, 270, 22);
  form_.AddControl(ControlKind::Label, "lblFilter", save_ ? "Save as &type:" : "Files of &type:").Move(10, 290, 85, 20);
  Control& cbo = form_.AddControl(ControlKind::ComboBox, "cboFilter");
  cbo.Move(95, 287, 270, 22);
  Control& ok = form_.AddControl(ControlKind::CommandButton, "cmdOK", save_ ? "&Save" : "&Open");
  ok.Move(380, 252, 80, 25);
  ok.Let("Default", true);
  Control& cancel = form_.AddControl(ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(380, 286, 80, 25);
  cancel.Let("Cancel", true);

  for (const FilterEntry& f : filters_) cbo.AddItem(f.text);
  // The Click from this selection reaches no handler yet, because the filter combo's OnClick is
  // connected below. The first listing comes from the List call at the end.
  if (!filters_.empty()) cbo.SetListIndex(filterIndex - 1);
  patterns_ = filters_.empty() ? std::vector<std::string>{"*.*"} : filters_[static_cast<std::size_t>(filterIndex - 1)].patterns;

  cbo.OnClick([this] {
    long i = form_["cboFilter"].ListIndex();
    if (i < 0 || i >= static_cast<long>(filters_.size())) return;
    filterIndex = static_cast<int>(i) + 1;
    patterns_ = filters_[static_cast<std::size_t>(i)].patterns;
    List();
  });
  form_["cmdUp"].OnClick([this] {
    // Up does nothing at a root such as "C:\"; from "C:\dir" it goes to "C:\".
    if (folder_.size() > 3) GoTo(FolderOf(folder_));
  });
  Control& files = form_["lstFiles"];
  // A single click on a file copies its name into the name box; folders are ignored.
  files.OnClick([this] {
    long i = form_["lstFiles"].ListIndex();
    if (i < 0 || i >= static_cast<long>(entries_.size())) return;
    const std::string& e = entries_[static_cast<std::size_t>(i)];
    if (e.back() != '\\') form_["txtFileName"].SetText(e);
  });
  files.OnDblClick([this] {
    long i = form_["lstFiles"].ListIndex();
    if (i < 0 || i >= static_cast<long>(entries_.size())) return;
    const std::string& e = entries_[static_cast<std::size_t>(i)];
    // Entries ending in a backslash are folders and are entered; a file is accepted at once.
    if (e.back() == '\\') GoTo(Join(folder_, e.substr(0, e.size() - 1)));
    else Accept();
  });
  ok.OnClick([this] { Accept(); });
  // Cancel only hides the form, so accepted_ stays false and Run reports no file.
  cancel.OnClick([this] { form_.Hide(); });
  List();
}

void FileDialogForm::GoTo(const std::string& folder) {
  folder_ = folder;
  List();
}

// Folders come first (without "." and ".."), then files matching any pattern, each group sorted
// case-insensitively. A file matched by two patterns is listed once, and clearing the list resets
// its selection.
void FileDialogForm::List() {
  form_["txtFolder"].SetText(folder_);
  std::vector<std::string> folders, files;
  for (const win::FindData& d : win::FindFiles(Join(folder_, "*")))
    if ((d.attributes & win::FILE_ATTRIBUTE_DIRECTORY) && d.name != "." && d.name != "..") folders.push_back(d.name + "\\");
  std::set<std::string> seen;
  for (const std::string& pattern : patterns_)
    for (const win::FindData& d : win::FindFiles(Join(folder_, pattern)))
      if (!(d.attributes & win::FILE_ATTRIBUTE_DIRECTORY) && seen.insert(d.name).second) files.push_back(d.name);
  auto byName = [](const std::string& a, const std::string& b) { return win::UpperCaseName(a) < win::UpperCaseName(b); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  entries_ = folders;
  entries_.insert(entries_.end(), files.begin(), files.end());
  Control& list = form_["lstFiles"];
  list.Clear();
  for (const std::string& e : entries_) list.AddItem(e);
}

void FileDialogForm::Accept() {
  std::string typed = vb::Trim(form_["txtFileName"].Text());
  if (typed.empty()) return;
  // A typed wildcard such as "*.c;*.h" becomes the listing's patterns and keeps the dialog open.
  if (typed.find_first_of("*?") != std::string::npos) {
    patterns_.clear();
    for (std::string& p : Split(typed, ';')) patterns_.push_back(vb::Trim(p));
    List();
    return;
  }
  std::string path = Resolve(folder_, typed);
  if (path.empty() || win::MapPath(path).error == win::ERROR_INVALID_NAME) {
    win::MsgBox(typed + "\r\nThe file name is not valid.", win::vbOKOnly | win::vbExclamation, form_.Caption());
    return;
  }
  // A typed folder is entered and the name box emptied instead of being accepted.
  if (IsFolder(path)) {
    form_["txtFileName"].SetText("");
    GoTo(path);
    return;
  }
  // An extension is added only when DefaultExt is set, the name has no dot, and no file of exactly
  // that name exists.
  if (!owner_.defaultExt.empty() && NameOf(path).find('.') == std::string::npos && !IsFile(path))
    path += "." + ChosenExt();
  if (!Check(path)) return;
  chosen = path;
  accepted_ = true;
  form_.Hide();
}

// The extension of the chosen file type ("*.doc" gives "doc"); DefaultExt for a type like "*.*".
std::string FileDialogForm::ChosenExt() const {
  // Only a first pattern of the form "*.ext" with no further '*', '?' or '.' counts. "*.doc" gives
  // "doc", while "*.tar.gz" or "*.*" fall back to DefaultExt.
  if (filterIndex >= 1 && filterIndex <= static_cast<int>(filters_.size())) {
    const std::vector<std::string>& patterns = filters_[static_cast<std::size_t>(filterIndex - 1)].patterns;
    if (!patterns.empty() && patterns[0].rfind("*.", 0) == 0 && patterns[0].size() > 2 &&
        patterns[0].find_first_of("*?.", 2) == std::string::npos)
      return patterns[0].substr(2);
  }
  return owner_.defaultExt;
}

// The checks the Flags ask for; false keeps the dialog open.
bool FileDialogForm::Check(const std::string& path) {
  const long flags = owner_.flags;
  const std::string title = form_.Caption();
  bool folderThere = IsFolder(FolderOf(path));
  // Saving always needs the folder to exist; opening needs it only when a path or file flag asks.
  if (!folderThere && (save_ || (flags & (cdlOFNPathMustExist | cdlOFNFileMustExist)))) {
    win::MsgBox(NameOf(path) + "\r\nPath does not exist.\r\nPlease verify the correct path was given.",
                win::vbOKOnly | win::vbExclamation, title);
    return false;
  }
  bool exists = IsFile(path);
  if (!save_ && !exists && (flags & cdlOFNFileMustExist)) {
    win::MsgBox(NameOf(path) + "\r\nFile not found.\r\nPlease verify the correct file name was given.",
                win::vbOKOnly | win::vbExclamation, title);
    return false;
  }
  // The replace prompt's second button, No, is its default, so pressing Enter keeps the dialog
  // open.
  if (save_ && exists && (flags & cdlOFNOverwritePrompt))
    return win::MsgBox(path + " already exists.\r\nDo you want to replace it?",
                       win::vbYesNo | win::vbExclamation | win::vbDefaultButton2, title) == win::vbYes;
  // The create prompt applies to both Open and Save when its flag is set.
  if (!exists && (flags & cdlOFNCreatePrompt))
    return win::MsgBox(path + "\r\nThis file does not exist.\r\nDo you want to create it?",
                       win::vbYesNo | win::vbQuestion, title) == win::vbYes;
  return true;
}

bool FileDialogForm::Run() {
  Form* parent = &owner_.control_.Parent();
  // Show returns once the form is hidden by OK or Cancel. The form is owned by the parent's window
  // only when that form is loaded.
  form_.Show(vbModal, parent->IsLoaded() ? parent->hWnd() : 0);
  form_.Unload();
  return accepted_;
}

}  // namespace

std::shared_ptr<KindBehavior> MakeCommonDialog(Control& control) { return std::make_shared<CommonDialogKind>(control); }

CommonDialog& CommonDialogOf(Control& control) {
  // A control that is not a common dialog raises a VB error instead of returning a dialog.
  auto* d = dynamic_cast<CommonDialogKind*>(ControlAccess::Behavior(control));
  if (!d) vb::Raise(13, "CommonDialog");
  return *d;
}

}  // namespace ui
