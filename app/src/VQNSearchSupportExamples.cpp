// VQNSearchSupport: the document the found example disclosures are gathered into.
#include <memory>

#include "app/VQNSearchSupport.h"
#include "com/com.h"
#include "com/dispatch.h"
#include "office/excel_constants.h"
#include "office/word_constants.h"
#include "shared/files.h"
#include "vb/convert.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"

#include "VQNSearchWord.h"

using namespace office::excel;
using namespace office::word;

namespace VQNSearchSupport {

namespace {

// Word's error number of a missing file.
constexpr long wdErrorFileNotFound = 5174;

// The progress window of one build: shown without waiting, closed on every way out.
class Progress {
 public:
  Progress() : form_(std::make_unique<BuildDisclosureProgressForm>()) { form_->Show(ui::vbModeless); }
  ~Progress() { Close(); }
  void SetValue(const std::string& text) {
    if (!form_->IsLoaded()) return;
    (*form_)["ProgressValue"].SetCaption(text);
    form_->Repaint();
  }
  void Close() {
    if (form_->IsLoaded()) form_->Unload();
  }

 private:
  std::unique_ptr<BuildDisclosureProgressForm> form_;
};

// Word's current folder, "" when it cannot tell.
std::string CurrentFolder(const com::Object& word) {
  try {
    return word.Get("Options").ToObject().Get("DefaultFilePath", wdCurrentFolderPath).ToString();
  } catch (const vb::Error&) {
    return {};
  }
}

}  // namespace

void AssembleFoundExamples() {
  SearchState& state = Search();
  const std::vector<Library>& table = Libraries();
  // 1. The first found file, the folder and the library's template.
  state.runningIndex = 0;
  const std::string folder = state.folder;
  const std::string templatePart =
      static_cast<std::size_t>(state.selectedIndex) < table.size() ? table[state.selectedIndex].templatePart : "";
  detail::HiddenWord word;
  std::unique_ptr<Progress> progress;
  bool inserting = false;  // a missing file is told apart only while the files go in
  try {
    // 2. A hidden Word of the search's own.
    word.Start();
    word.app().Let("Visible", false);
    const std::string currentFolder = CurrentFolder(word.app());
    // 3. The progress window.
    progress = std::make_unique<Progress>();
    // 4. A document from the library's template, its folder the file-open folder.
    word.app().Get("Documents").ToObject().Call("Add", folder + "VQN." + templatePart, false, wdNewBlankDocument);
    word.app().Call("ChangeFileOpenDirectory", folder);
    // 5. Each found file inserted in turn.
    com::Object selection = word.app().Get("Selection").ToObject();
    inserting = true;
    for (long i = 1; i <= state.foundCount; ++i) {
      selection.Call("InsertFile", state.foundFiles.at(static_cast<std::size_t>(state.runningIndex)));
      ++state.runningIndex;
      progress->SetValue(std::to_string(Percentage(i, state.foundCount)) + "% Completed");
    }
    inserting = false;
    // 6., 7.
    if (!currentFolder.empty()) word.app().Call("ChangeFileOpenDirectory", currentFolder);
    progress->Close();
    // 8. Word shown (brought forward through Excel where Excel is older than 2002).
    word.app().Let("Visible", true);
    {
      com::Object excel = com::CreateObject("Excel.Application");
      if (vb::Val(excel.Get("Version").ToString()) < 10.0) excel.Call("ActivateMicrosoftApp", xlMicrosoftWord);
    }
    // 9. Word and its window activated, the selection at the document's start.
    word.app().Call("Activate");
    word.app().Get("ActiveWindow").ToObject().Call("Activate");
    word.app().Get("Selection").ToObject().Call("HomeKey", wdStory);
    // 10. The document is the user's now.
    word.Release();
  } catch (const vb::Error& e) {
    if (progress) progress->Close();
    if (inserting && e.number() == wdErrorFileNotFound) {
      try {
        word.app().Get("ActiveWindow").ToObject().Call("Close", false);
      } catch (...) {
      }
      word.QuitQuietly();
      SearchMessage("Unable to show examples. One or more of the example disclosure files are missing.",
                    win::vbInformation, true);
      return;
    }
    // A Word not shown yet quits; one already shown stays with the user.
    word.QuitQuietly();
    SearchMessage("Unable to create the example disclosure file.    ", win::vbInformation, true);
  }
}

void FilterCombinedExamples(const std::string& folder, const std::string& keyword, std::int16_t libraryIndex) {
  const std::vector<Library>& table = Libraries();
  const std::string extension =
      libraryIndex >= 0 && static_cast<std::size_t>(libraryIndex) < table.size() ? table[libraryIndex].extension : "";
  // 1. Without a folder there is no combined template (never one of the current folder).
  const std::string file = folder + "All" + extension + ".dot";
  if (folder.empty() || !basBranding::FileExists(file)) return;
  // 2.-4.
  detail::HiddenWord word;
  word.Start();
  com::Object document = word.app().Get("Documents").ToObject().Call("Add", file).ToObject();
  word.app().Get("ActiveWindow").ToObject().Get("View").ToObject().Let("Type", wdPrintView);
  Progress progress;
  // 5. The last table is never examined.
  com::Object tables = document.Get("Tables").ToObject();
  const std::string wanted = vb::LCase(keyword);
  long i = 1;
  while (i < tables.Get("Count").ToLong()) {
    const std::string text = tables.Call("Item", i).ToObject().Get("Range").ToObject().Get("Text").ToString();
    if (vb::InStr(vb::LCase(text), wanted) > 0) {
      ++i;
    } else {
      try {
        tables.Call("Item", i).ToObject().Call("Select");
        com::Object selection = word.app().Get("Selection").ToObject();
        selection.Call("Delete");
        // the separating text up to the next table goes as well
        while (!selection.Call("Information", wdWithInTable).ToBool()) {
          com::Variant deleted = selection.Call("Delete");
          // Word gives the count deleted: nothing deleted would repeat for ever
          if (!deleted.IsEmpty() && !deleted.IsError() && deleted.ToLong() == 0)
            vb::Raise(4198, "Microsoft Word", "Command failed");
        }
      } catch (const vb::Error&) {
        // A deletion that fails (a protected document) keeps the table: the next pass goes on
        // after it rather than trying it again for ever.
        ++i;
        continue;
      }
    }
    progress.SetValue(std::to_string(Percentage(i, tables.Get("Count").ToLong())) + "% completed");
  }
  // 6. The progress window closed, Word shown maximised.
  progress.Close();
  word.app().Let("Visible", true);
  word.app().Get("ActiveWindow").ToObject().Let("WindowState", wdWindowStateMaximize);
  word.Release();
}

}  // namespace VQNSearchSupport
