// frmAbout: the About window in its two variants (main application, menu add-in) and the support
// information file "<company>SysOut.txt" handed to the system-information library.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/forms.h"
#include "win/library.h"

class frmAbout : public ui::Form {
 public:
  enum class Variant { MainApplication, MenuAddIn };

  // The About record of one installed product (menu add-in variant).
  struct ProductRecord {
    std::string name;
    std::string version;
    std::string legal;
  };

  // What the main application's variant takes from its program.
  struct MainApplicationHooks {
    std::function<std::string()> versionText;        // the application's version text
    std::function<void()> quickTour;                 // the main window's Quick Tour command
    std::function<std::string()> mainWindowCaption;  // title text of the support file
    std::function<void()> restorePointer;            // the busy pointer's current state, at unload
  };

  explicit frmAbout(Variant variant = Variant::MenuAddIn, MainApplicationHooks hooks = {});
  ~frmAbout() override;

  Variant variant() const { return variant_; }

  // Keeps a copy of the first count records (at most as many as given); a count below 1 keeps none.
  void SetProductList(std::int16_t& count, std::vector<ProductRecord>& records);

  // The buttons' actions (the controls' Click events run them).
  void cmdOk_Click();
  void cmdHelp_Click();
  void cmdQuickTour_Click();
  void cmdSupport_Click();

  // The system-information library's handle, null until the first Support click.
  win::HMODULE LibraryHandle() const { return library_; }
  // The support file written by the last Support click ("" before).
  const std::string& SupportFile() const { return supportFile_; }

  // The support file's text for a title and a moment: the heading, then the error log (its data
  // when it exists and is shorter than 16384 bytes, a note with its path when longer).
  static std::string SupportText(const std::string& title, double when, bool logExists, const std::string& logData,
                                 std::int64_t logSize, const std::string& logPath);

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload() override;

 private:
  Variant variant_;
  MainApplicationHooks hooks_;
  std::vector<ProductRecord> products_;
  win::HMODULE library_ = nullptr;
  std::string supportFile_;
};
