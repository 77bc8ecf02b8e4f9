#include "office/addins.h"

#include <fcntl.h>

#include <cctype>

#include "office/application.h"
#include "office/document_file.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/recordfile.h"
#include "win/shell.h"
#include "names.h"

namespace office {

namespace {
using namespace names;



std::string AppData() {
  std::string p;
  win::SHGetSpecialFolderPath(win::CSIDL_APPDATA, &p);
  return p;
}

[[noreturn]] void RaiseHost(Host kind, long wordNumber, const std::string& description) {
  if (kind == Host::Word) throw vb::Error(wordNumber, "Microsoft Word", description);
  throw vb::Error(1004, "Microsoft Excel", description);
}

}  // namespace

std::string NormalTemplatePath() { return AppData() + "\\Microsoft\\Templates\\Normal.dot"; }

// AddIn ------------------------------------------------------------------------------------------
AddIn::AddIn(Application* app, MacroFile file, bool autoload)
    : DispatchBase("AddIn"), app_(app), file_(std::move(file)), autoload_(autoload) {
  auto check = [this] {
    if (deleted_) com::RaiseError(com::err::E_FAIL);
  };
  AddProperty("Name", [this, check](com::Args&) {
    check();
    return com::Variant(file_.name);
  });
  SetDefaultMember("Name");
  AddProperty("FullName", [this](com::Args&) { return com::Variant(file_.path); });
  AddProperty("Path", [this](com::Args&) { return com::Variant(FolderOf(file_.path)); });
  AddProperty("Title", [this](com::Args&) { return com::Variant(file_.title); });
  AddProperty("Autoload", [this](com::Args&) { return com::Variant(autoload_); });
  AddProperty("Compiled", [](com::Args&) { return com::Variant(false); });
  AddProperty(
      "Installed", [this, check](com::Args&) {
        check();
        return com::Variant(installed_);
      },
      [this, check](com::Args&, const com::Variant& v) {
        check();
        SetInstalled(v.ToBool());
      });
  AddMethod("Delete", [this](com::Args&) {
    installed_ = false;
    deleted_ = true;
    app_->addIns().Persist();
    return com::Variant();
  });
  AddProperty("Application", [this](com::Args&) { return com::Variant(app_->Me()); });
  AddProperty("Parent", [this](com::Args&) { return com::Variant(app_->addIns().Me()); });
}

void AddIn::SetInstalled(bool on) {
  if (installed_ == on) return;
  installed_ = on;
  app_->addIns().Persist();
  if (app_->kind() == Host::Excel)
    app_->RaiseEvent(on ? "WorkbookAddinInstall" : "WorkbookAddinUninstall", Me());
}

// AddIns -----------------------------------------------------------------------------------------
AddIns::AddIns(Application* app) : DispatchBase("AddIns"), app_(app) {
  AddProperty("Count", [this](com::Args&) {
    std::int32_t n = 0;
    for (auto& a : items_) n += a->deleted() ? 0 : 1;
    return com::Variant::Long(n);
  });
  AddMethod("Item", [this](com::Args& a) { return com::Variant(item(a[0])->Me()); }, {"Index"});
  SetDefaultMember("Item");
  if (app_->kind() == Host::Word) {
    AddMethod("Add", [this](com::Args& a) { return com::Variant(Add(a.String(0), a.IsMissing(1) || a.Bool(1))->Me()); },
              {"FileName As String", "Optional Install"});
  } else {
    AddMethod("Add", [this](com::Args& a) {
      return com::Variant(Add(a.String(0), false, !a.IsMissing(1) && a.Bool(1))->Me());
    }, {"Filename As String", "Optional CopyFile"});
  }
  AddProperty("Application", [this](com::Args&) { return com::Variant(app_->Me()); });
  AddProperty("Parent", [this](com::Args&) { return com::Variant(app_->Me()); });
  SetEnumerator([this] {
    std::vector<com::Variant> out;
    for (auto& a : items_)
      if (!a->deleted()) out.emplace_back(a->Me());
    return out;
  });
}

std::shared_ptr<AddIn> AddIns::item(const com::Variant& index) {
  if (index.IsMissing()) com::RaiseError(com::err::ArgumentNotOptional);
  std::vector<std::shared_ptr<AddIn>> live;
  for (auto& a : items_)
    if (!a->deleted()) live.push_back(a);
  if (index.IsString()) {
    std::string key = index.ToString();
    for (auto& a : live)
      if (EqualAsciiNoCase(a->file().name, key) || EqualAsciiNoCase(WithoutExtension(a->file().name), key) ||
          EqualAsciiNoCase(a->file().path, key) ||
          (app_->kind() == Host::Excel && EqualAsciiNoCase(a->file().title, key)))
        return a;
  } else {
    std::int32_t n = index.ToLong();
    if (n >= 1 && n <= static_cast<std::int32_t>(live.size())) return live[n - 1];
  }
  if (app_->kind() == Host::Word)
    throw vb::Error(5941, "Microsoft Word", "The requested member of the collection does not exist.");
  com::RaiseError(com::err::SubscriptOutOfRange);
}

std::shared_ptr<AddIn> AddIns::Add(const std::string& fileName, bool install, bool copyFile) {
  std::string path = win::FullPathName(fileName);
  if (copyFile && !(path.size() > 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':') &&
      win::GetFileAttributes(path) != win::INVALID_FILE_ATTRIBUTES) {
    std::string folder = AppData() + "\\Microsoft\\AddIns";
    win::records::EnsureDir(win::HostPath(folder));
    std::string copy = folder + "\\" + FileOf(path);
    if (!win::CopyFile(path, copy, win::FALSE))
      RaiseHost(app_->kind(), 4198, "'" + FileOf(path) + "' could not be copied to " + folder + ".");
    path = copy;
  }
  for (auto& a : items_) {
    if (!a->deleted() && EqualAsciiNoCase(a->file().path, path)) {
      if (install) a->SetInstalled(true);
      return a;
    }
  }
  if (win::GetFileAttributes(path) == win::INVALID_FILE_ATTRIBUTES)
    RaiseHost(app_->kind(), 5174, "This file could not be found.\r(" + path + ")");
  MacroFile file;
  std::string error;
  if (!LoadMacroFile(path, &file, &error))
    RaiseHost(app_->kind(), 4198, "'" + FileOf(path) + "' is not a valid add-in.");
  auto a = std::make_shared<AddIn>(app_, file, false);
  items_.push_back(a);
  if (install) a->SetInstalled(true);
  Persist();
  return a;
}

std::vector<std::shared_ptr<AddIn>> AddIns::installed() const {
  std::vector<std::shared_ptr<AddIn>> out;
  for (auto& a : items_)
    if (!a->deleted() && a->installed()) out.push_back(a);
  return out;
}

void AddIns::Persist() const {
  std::string text;
  for (auto& a : items_)
    if (!a->deleted() && !a->autoload())
      text += win::records::JoinFields({a->file().path, a->installed() ? "1" : "0"});
  win::records::LockedFile(HostDataFile(app_->kind(), "addins.txt"), O_RDWR | O_CREAT).replaceAll(text);
}

void AddIns::Load() {
  if (app_->kind() == Host::Word) {
    std::string startup = AppData() + "\\Microsoft\\Word\\STARTUP";
    for (const win::FindData& f : win::FindFiles(startup + "\\*.dot")) {
      MacroFile file;
      std::string error;
      if (!LoadMacroFile(startup + "\\" + f.name, &file, &error)) continue;
      auto a = std::make_shared<AddIn>(app_, file, true);
      a->SetInstalledQuietly(true);
      items_.push_back(a);
    }
  }
  for (const auto& fields : win::records::ReadLines(HostDataFile(app_->kind(), "addins.txt"))) {
    if (fields.size() < 2) continue;
    MacroFile file;
    std::string error;
    if (!LoadMacroFile(fields[0], &file, &error)) file.valid = false;  // listed, its macros gone
    auto a = std::make_shared<AddIn>(app_, file, false);
    a->SetInstalledQuietly(fields[1] == "1");
    items_.push_back(a);
  }
}

// Templates --------------------------------------------------------------------------------------
Template::Template(Application* app, std::string fullName) : DispatchBase("Template"), app_(app), fullName_(std::move(fullName)) {
  AddProperty("Name", [this](com::Args&) { return com::Variant(name()); });
  SetDefaultMember("Name");
  AddProperty("FullName", [this](com::Args&) { return com::Variant(fullName_); });
  AddProperty("Path", [this](com::Args&) { return com::Variant(FolderOf(fullName_)); });
  AddProperty(
      "Saved", [this](com::Args&) { return com::Variant(saved_); },
      [this](com::Args&, const com::Variant& v) { saved_ = v.ToBool(); });
  AddMethod("Save", [this](com::Args&) {
    Save();
    return com::Variant();
  });
  AddProperty("Application", [this](com::Args&) { return com::Variant(app_->Me()); });
  AddProperty("Parent", [this](com::Args&) { return com::Variant(app_->Me()); });
}

void Template::Save() {
  if (win::GetFileAttributes(fullName_) == win::INVALID_FILE_ATTRIBUTES) {
    win::records::EnsureDir(win::HostPath(FolderOf(fullName_)));
    DocumentFile::New(DocumentKind::TextTemplate)->Save(fullName_);
  }
  saved_ = true;
}

std::string Template::name() const { return FileOf(fullName_); }

const MacroFile& Template::macros() {
  if (!macrosRead_) {
    macrosRead_ = true;
    std::string error;
    if (!LoadMacroFile(fullName_, &macros_, &error)) macros_.valid = false;
  }
  return macros_;
}

Templates::Templates(Application* app) : DispatchBase("Templates"), app_(app) {
  items_.push_back(std::make_shared<Template>(app, NormalTemplatePath()));
  AddProperty("Count", [this](com::Args&) { return com::Variant::Long(static_cast<std::int32_t>(all().size())); });
  AddMethod("Item", [this](com::Args& a) {
    std::vector<std::shared_ptr<Template>> list = all();
    if (a[0].IsString()) {
      for (auto& t : list)
        if (EqualAsciiNoCase(t->name(), a.String(0)) || EqualAsciiNoCase(t->fullName(), a.String(0)))
          return com::Variant(t->Me());
    } else {
      std::int32_t n = a.Long(0);
      if (n >= 1 && n <= static_cast<std::int32_t>(list.size())) return com::Variant(list[n - 1]->Me());
    }
    throw vb::Error(5941, "Microsoft Word", "The requested member of the collection does not exist.");
  }, {"Index"});
  SetDefaultMember("Item");
  SetEnumerator([this] {
    std::vector<com::Variant> out;
    for (auto& t : all()) out.emplace_back(t->Me());
    return out;
  });
}

std::shared_ptr<Template> Templates::normal() { return items_[0]; }

std::shared_ptr<Template> Templates::Open(const std::string& fullName) {
  std::string path = win::FullPathName(fullName);
  for (auto& t : items_)
    if (EqualAsciiNoCase(t->fullName(), path)) return t;
  auto t = std::make_shared<Template>(app_, path);
  items_.push_back(t);
  return t;
}

std::vector<std::shared_ptr<Template>> Templates::all() {
  std::vector<std::shared_ptr<Template>> out = items_;
  for (auto& a : app_->addIns().installed()) {
    bool listed = false;
    for (auto& t : out) listed = listed || EqualAsciiNoCase(t->fullName(), a->file().path);
    if (!listed) out.push_back(Open(a->file().path));
  }
  return out;
}

// Run --------------------------------------------------------------------------------------------
namespace {
const Macro* Resolve(Application& app, const std::string& fullName, const MacroFile** file) {
  std::string name = fullName, restrict;
  if (std::size_t bang = fullName.find('!'); bang != std::string::npos) {
    restrict = fullName.substr(0, bang);
    if (restrict.size() >= 2 && restrict.front() == '\'' && restrict.back() == '\'')
      restrict = restrict.substr(1, restrict.size() - 2);
    name = fullName.substr(bang + 1);
  }
  for (const MacroFile* f : app.macroFiles()) {
    if (!f || !f->valid) continue;
    if (!restrict.empty() && !EqualAsciiNoCase(f->name, restrict) &&
        !EqualAsciiNoCase(WithoutExtension(f->name), restrict) && !EqualAsciiNoCase(f->path, restrict))
      continue;
    if (const Macro* m = FindMacro(*f, name)) {
      *file = f;
      return m;
    }
  }
  return nullptr;
}
}  // namespace

bool HostMacroExists(Application& app, const std::string& name) {
  const MacroFile* f = nullptr;
  return Resolve(app, name, &f) != nullptr;
}

com::Variant RunHostMacro(Application& app, const std::string& name, const std::vector<com::Variant>& args) {
  const MacroFile* file = nullptr;
  const Macro* m = Resolve(app, name, &file);
  if (!m) {
    if (app.kind() == Host::Word)
      throw vb::Error(-2147352573, "Microsoft Word", "Unable to run the specified macro");
    throw vb::Error(1004, "Microsoft Excel", "The macro '" + name + "' cannot be found.");
  }
  return RunMacro(app.kind(), *file, *m, args);
}

}  // namespace office
