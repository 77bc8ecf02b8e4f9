// VQNSearchSupport: the library list, the search dialog and Word's file search.
#include "app/VQNSearchSupport.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/basKZMKitra.h"
#include "app/clsKZMProductStatus.h"
#include "app/clsMousePointer.h"
#include "com/com.h"
#include "com/dispatch.h"
#include "office/office_constants.h"
#include "shared/branding.h"
#include "ui/pointer.h"
#include "vb/convert.h"
#include "vb/datetime.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "xml/dom.h"

#include "VQNSearchWord.h"

using namespace office;

namespace VQNSearchSupport {

namespace {

constexpr const char* kFindSource = "VQNSearchSupport.FindVQNFiles";

std::string ChildText(const xml::Node& product, const char* name) {
  xml::Node child = product.selectSingleNode(name);
  return child ? vb::Trim(child.text()) : std::string();
}

// The version-key name the scans of this process recorded last for the product key, when longer
// than a year.
std::string VersionedKey(const std::string& key) {
  std::string found;
  for (const auto& [name, product] : clsKZMProductStatusImpl::g_VQNProducts())
    if (product == key && name.size() > 4) found = name;
  return found;
}

void FindInstallation(Library& library, const std::string& group, const std::string& versionedKey, int currentYear) {
  clsKZMProductStatus status;
  bool installed = false;
  std::string path;
  if (!versionedKey.empty()) {
    std::int32_t hive = static_cast<std::int32_t>(win::HKEY_LOCAL_MACHINE);
    status.GetYRBInfo(library.key, group, versionedKey, installed, path, hive);
    if (installed) library.version = versionedKey;
  }
  for (int year = currentYear; year >= 2002 && !installed; --year) {
    std::int32_t hive = static_cast<std::int32_t>(year == 2003 ? win::HKEY_CURRENT_USER : win::HKEY_LOCAL_MACHINE);
    status.GetYRBInfo(library.key, group, std::to_string(year), installed, path, hive);
    if (installed) library.version = std::to_string(year);
  }
  library.installed = installed;
  library.templateFolder = installed ? path : std::string();
}

// The list text of the selected row of the search window; "" without a window or a selection.
std::string SelectedListText() {
  SearchDisLib* window = SearchWindow();
  if (!window) return {};
  ui::Control& list = (*window)["LibraryList"];
  long index = list.ListIndex();
  return index >= 0 ? list.List(index) : std::string();
}

void HideAndUnloadSearchWindows() {
  if (VQNSearchMessage* message = SearchMessageWindow()) {
    message->Hide();
    message->Unload();
  }
  if (SearchDisLib* window = SearchWindow()) {
    window->Hide();
    window->Unload();
  }
}

void HideSearchWindows() {
  if (VQNSearchMessage* message = SearchMessageWindow()) message->Hide();
  if (SearchDisLib* window = SearchWindow()) window->Hide();
}

bool IsVistaFamily() {
  win::OSVersionInfo info;
  return win::GetVersionEx(&info) && info.majorVersion == 6 && info.minorVersion == 0;
}

}  // namespace

std::vector<Library>& Libraries() {
  static std::vector<Library> table;
  return table;
}

SearchState& Search() {
  static SearchState state;
  return state;
}

std::string ListText(const Library& library) { return library.version + " " + library.name; }

long Percentage(long done, long total) {
  if (total <= 0) return 0;
  return static_cast<long>(vb::RoundHalfEven(static_cast<double>(done) / static_cast<double>(total) * 100.0));
}

void RunSearchDialog() {
  auto window = std::make_unique<SearchDisLib>();
  window->Show(ui::vbModal);
  if (window->IsLoaded()) window->Unload();
}

void LoadLibraryList(std::vector<std::string>& listTexts, std::int16_t& count, bool& anyInstalled, bool checkOnly) {
  (void)count;
  std::vector<Library>& table = Libraries();
  table.clear();
  anyInstalled = false;
  // 1. Excel's version, through an Excel of its own.
  com::Object excel = com::CreateObject("Excel.Application");
  const std::string excelVersion = excel.Get("Version").ToString();
  if (vb::Val(excelVersion) < 9.0) {
    SearchMessage("This feature requires Excel 9.0 or later. You are using Excel " + excelVersion + ".    ",
                  win::vbCritical, true);
    excel.Reset();
    return;
  }
  // 2., 3. The list file.
  xml::Document doc(xml::SelectionLanguage::XPath);
  const std::string file = basBranding::GetKZMPath(true) + "TreeData\\VQNXML.xml";
  if (!doc.load(file)) vb::Raise(53, "VQNSearchSupport.LoadLibraryList", "File not found: " + file);
  const int currentYear = vb::Year(vb::Now());
  xml::Node root = doc.selectSingleNode("/VQNInformation");
  const std::string group = root ? vb::Trim(root.getAttribute("group").value_or("")) : std::string();
  xml::NodeList products = root ? root.selectNodes("Product") : xml::NodeList();
  // Libraries beyond the fourth are passed over: the window offers four.
  for (long i = 0; i < products.length() && i < kMaxLibraries; ++i) {
    xml::Node p = products.item(i);
    Library library;
    library.name = ChildText(p, "name");
    library.key = ChildText(p, "ID");
    library.title = ChildText(p, "title");
    library.extension = ChildText(p, "rdfExt");
    library.templatePart = ChildText(p, "template");
    table.push_back(std::move(library));
  }
  // 4., 5. Where each is installed: a version key the scans met (the first three libraries), else
  // the years from this one down.
  for (std::size_t i = 0; i < table.size(); ++i)
    FindInstallation(table[i], group, i < 3 ? VersionedKey(table[i].key) : std::string(), currentYear);
  // 6. Whether any library is installed.
  anyInstalled = std::any_of(table.begin(), table.end(), [](const Library& l) { return l.installed; });
  // 7. The list.
  if (!checkOnly && anyInstalled) {
    if (SearchDisLib* window = SearchWindow()) {
      ui::Control& list = (*window)["LibraryList"];
      if (listTexts.size() < table.size()) listTexts.resize(table.size());
      for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i].installed) continue;
        listTexts[i] = ListText(table[i]);
        list.AddItem(listTexts[i]);
      }
      if (list.ListCount() > 0) list.SetListIndex(0);
    }
  }
  // 8. The Excel of the version check quits.
  excel.Reset();
}

void FindVQNFiles() {
  SearchState& state = Search();
  std::vector<Library>& table = Libraries();
  detail::HiddenWord word;
  clsMousePointer& pointer = ::MousePointer();
  try {
    word.Start();
  } catch (const vb::Error& e) {
    // Word cannot be started: reported, and the search ends.
    HideAndUnloadSearchWindows();
    basKZMKitra::ReportError(kFindSource, e);
    return;
  }
  pointer.SetPointer(ui::vbHourglass);
  // 3.-6.: failures are passed over.
  if (VQNSearchMessage* message = SearchMessageWindow()) message->Repaint();
  state.selectedIndex = 0;
  state.folder.clear();
  bool combined = false;
  try {
    const std::string selected = SelectedListText();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (!selected.empty() && ListText(table[i]) == selected) {
        state.selectedIndex = static_cast<int>(i);
        state.folder = table[i].templateFolder;
      }
    }
  } catch (...) {
  }
  try {
    combined = IsVistaFamily() || vb::Val(word.app().Get("Version").ToString()) >= 12.0;
  } catch (...) {
  }
  const std::string extension =
      static_cast<std::size_t>(state.selectedIndex) < table.size() ? table[state.selectedIndex].extension : std::string();
  if (SearchDisLib* window = SearchWindow()) state.keyword = (*window)["Keyword"].Text();

  if (combined) {
    // 6. The search's own Word is not needed: it quits.
    word.QuitQuietly();
    HideAndUnloadSearchWindows();
    try {
      FilterCombinedExamples(state.folder, state.keyword, static_cast<std::int16_t>(state.selectedIndex));
    } catch (...) {
    }
    pointer.SetPointer(ui::vbDefault);
    return;
  }

  try {
    // 7. Word's file search. Without a library (none installed) there is no folder to look in.
    long found = 0;
    com::Object search;
    if (!state.folder.empty()) {
      search = word.app().Get("FileSearch").ToObject();
      search.Call("NewSearch");
      search.Let("LookIn", state.folder);
      search.Let("SearchSubFolders", false);
      search.Let("TextOrProperty", state.keyword);
      search.Let("MatchTextExactly", false);
      search.Let("FileName", "*." + extension);
      found = search.Call("Execute", msoSortByFileName, msoSortOrderAscending, true).ToLong();
    }
    if (found <= 0) {
      word.QuitQuietly();
      HideAndUnloadSearchWindows();
      SearchMessage("No examples containing the text '" + state.keyword + "' were found.", win::vbInformation, false);
    } else {
      state.foundCount = std::min(found, kMaxFoundFiles);
      HideSearchWindows();
      // 8. The question whether to view what was found.
      std::string question =
          state.foundCount == 1
              ? "The search found one example disclosure containing the text '" + state.keyword + "'.\r\n\r\n" +
                    "Do you want to view it?\r\n"
              : "The search found " + std::to_string(state.foundCount) +
                    " example disclosures containing the text '" + state.keyword + "'.\r\n\r\n" +
                    "Do you want to view them?\r\n";
      if (SearchMessage(question, win::vbYesNo, true) == win::vbYes) {
        // 9. Yes: the found files kept, the search's Word gone, the examples put together.
        com::Object files = search.Get("FoundFiles").ToObject();
        state.foundFiles.clear();
        for (long i = 1; i <= state.foundCount; ++i) state.foundFiles.push_back(files.Get("Item", i).ToString());
        files.Reset();
        search.Reset();
        word.QuitQuietly();
        HideAndUnloadSearchWindows();
        word.Release();
        AssembleFoundExamples();
      } else {
        // 10. No: the search's Word quits.
        search.Reset();
        word.QuitQuietly();
      }
    }
  } catch (const vb::Error& e) {
    // 12. A failure is reported and the search ends.
    basKZMKitra::ReportError(kFindSource, e);
    word.QuitQuietly();
    HideAndUnloadSearchWindows();
    pointer.SetPointer(ui::vbDefault);
    return;
  }
  // 11. The normal pointer again.
  pointer.SetPointer(ui::vbDefault);
  word.Release();
}

int SearchMessage(const std::string& prompt, int buttons, bool withSuffix) {
  std::string text = prompt;
  basBranding::MsgBoxOptions options;
  options.buttons = buttons;
  if (withSuffix) options.titleSuffix = std::string(kTitleSuffix);
  return basBranding::BrandedMsgBox(text, options);
}

}  // namespace VQNSearchSupport
