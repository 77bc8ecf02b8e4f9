// Template and workbook add-ins (Application.AddIns), Word's Templates and NormalTemplate, and
// Application.Run over the macros they hold (office/macros.h).
//
// AddIns: Add(FileName, Install) returns the AddIn (Word: Install defaults to True; Excel: Add
// leaves it uninstalled); a file already listed is returned again. Excel's Add(Filename, CopyFile):
// with CopyFile True a file that is not on the hard disk (drive C:) is copied into the user's
// add-ins folder (<Application Data>\Microsoft\AddIns) and the copy is listed; CopyFile is ignored
// for a file on drive C:, as Excel ignores it for a file on a hard disk. Item(index, name with or without
// extension, or Excel's Title), Count, enumeration; AddIn: Name, FullName, Path, Title, Installed
// (get and let), Autoload, Delete. The list and the Installed flags persist in the host's
// "addins.txt" in the prefix; Word also loads the templates of its STARTUP folder
// (<Application Data>\Microsoft\Word\STARTUP) as installed add-ins.
// Run(MacroName, args...) looks in Application::macroFiles() in order; an unknown macro
// raises the host's error (Word -2147352573 "Unable to run the specified macro", Excel 1004).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/macros.h"

namespace office {

class Application;

class AddIn : public com::DispatchBase {
 public:
  AddIn(Application* app, MacroFile file, bool autoload);
  const MacroFile& file() const { return file_; }
  bool installed() const { return installed_; }
  void SetInstalled(bool on);
  void SetInstalledQuietly(bool on) { installed_ = on; }  // at load: not persisted, no event
  bool deleted() const { return deleted_; }
  bool autoload() const { return autoload_; }

 private:
  Application* app_;
  MacroFile file_;
  bool installed_ = false;
  bool autoload_ = false;
  bool deleted_ = false;
};

class AddIns : public com::DispatchBase {
 public:
  explicit AddIns(Application* app);
  void Load();  // the persisted list and Word's STARTUP folder
  void Persist() const;
  std::vector<std::shared_ptr<AddIn>> installed() const;
  std::shared_ptr<AddIn> Add(const std::string& fileName, bool install, bool copyFile = false);

 private:
  std::shared_ptr<AddIn> item(const com::Variant& index);
  Application* app_;
  std::vector<std::shared_ptr<AddIn>> items_;
};

// Word's templates: the Normal template, and any other template file (attached templates, the
// installed add-ins' templates).
class Template : public com::DispatchBase {
 public:
  Template(Application* app, std::string fullName);
  const std::string& fullName() const { return fullName_; }
  std::string name() const;
  bool saved() const { return saved_; }
  void SetSaved(bool on) { saved_ = on; }
  // Writes a new empty template where no file is (an existing file keeps its content); Saved.
  void Save();
  // The macros the file declares (none when it is no macro file).
  const MacroFile& macros();

 private:
  Application* app_;
  std::string fullName_;
  bool saved_ = true;
  bool macrosRead_ = false;
  MacroFile macros_;
};

class Templates : public com::DispatchBase {
 public:
  explicit Templates(Application* app);
  std::shared_ptr<Template> normal();
  // The template of a file, made once (Documents attach it).
  std::shared_ptr<Template> Open(const std::string& fullName);
  // Normal first, then the other templates in use, then the installed add-ins' templates.
  std::vector<std::shared_ptr<Template>> all();

 private:
  Application* app_;
  std::vector<std::shared_ptr<Template>> items_;  // [0] Normal
};

// The Normal template's file, <Application Data>\Microsoft\Templates\Normal.dot.
std::string NormalTemplatePath();

// Application.Run: finds the macro ("file!macro" restricts the search to that file) and runs it.
com::Variant RunHostMacro(Application& app, const std::string& name, const std::vector<com::Variant>& args);
// True when the name reaches a macro.
bool HostMacroExists(Application& app, const std::string& name);

}  // namespace office
