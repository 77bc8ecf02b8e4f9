// VQNSearchSupport: the disclosure-library search. The library list "TreeData\VQNXML.xml", the
// installed libraries, the search window SearchDisLib and its please-wait window VQNSearchMessage,
// Word's file search over a library's example files, and the new Word document the found examples
// are gathered into (the found files inserted one after the other, or the library's combined
// document with the examples that lack the keyword deleted), with the window
// BuildDisclosureProgressForm.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/forms.h"
#include "ui/statusbar.h"

namespace VQNSearchSupport {

// The title suffix of the search's messages.
inline constexpr const char* kTitleSuffix = "KZM's Vantrel Library";
// The libraries the window offers; the list file's later ones are passed over.
inline constexpr int kMaxLibraries = 4;
// The found files a search uses at most.
inline constexpr long kMaxFoundFiles = 100;

// One library of the list file, with where it is installed.
struct Library {
  std::string name, key, title, extension, templatePart;
  bool installed = false;
  std::string templateFolder;  // "AppPath2", ending in a backslash
  std::string version;         // the year, or the version-key name it is installed under
};

// The library table (rebuilt at every opening of the search window) and the search state.
std::vector<Library>& Libraries();
struct SearchState {
  int selectedIndex = 0;
  std::string folder;
  std::string keyword;
  std::vector<std::string> foundFiles;  // full paths, at most kMaxFoundFiles
  long foundCount = 0;
  long runningIndex = 0;
};
SearchState& Search();

// Loads SearchDisLib, shows it modally, unloads it.
void RunSearchDialog();
// Loads the library table; unless checkOnly, fills LibraryList of the loaded search window. The
// list texts go into listTexts at each installed library's index; count is left as it is.
// When Excel is older than 9.0 the message is shown and the table stays empty. Failures raise.
void LoadLibraryList(std::vector<std::string>& listTexts, std::int16_t& count, bool& anyInstalled, bool checkOnly);
// Runs the search for the selected library and the typed text (the Search button's last step).
void FindVQNFiles();
// A new document on the library's assembly template with every found file inserted in order.
void AssembleFoundExamples();
// A new document on the library's combined template with the example tables that lack the keyword
// deleted. Nothing happens when the folder holds no combined template.
void FilterCombinedExamples(const std::string& folder, const std::string& keyword, std::int16_t libraryIndex);

// A message of the search through the branded message box: the default title, with the suffix
// kTitleSuffix when withSuffix. The answer.
int SearchMessage(const std::string& prompt, int buttons, bool withSuffix);

// The list text of a library: its version, a blank and its name.
std::string ListText(const Library& library);
// The percentage of done out of total, rounded half to even.
long Percentage(long done, long total);

}  // namespace VQNSearchSupport

class SearchDisLib : public ui::Form {
 public:
  SearchDisLib();
  ~SearchDisLib() override;
  void SearchButton_Click();
  void CancelSearchButton_Click();
  void SearchHelpButton_Click();

 protected:
  void Form_Load() override;
  void Form_Activate() override;
};

class VQNSearchMessage : public ui::Form {
 public:
  VQNSearchMessage();
  ui::StatusBarControl sbPleaseWait{"sbPleaseWait"};

 protected:
  void Form_Load() override;
};

class BuildDisclosureProgressForm : public ui::Form {
 public:
  BuildDisclosureProgressForm();

 protected:
  void Form_Load() override;
};

// The search window and the please-wait window while loaded (null otherwise).
SearchDisLib* SearchWindow();
VQNSearchMessage* SearchMessageWindow();
