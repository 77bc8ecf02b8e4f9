// Word and Excel served by the test process itself under "Word.Application" and
// "Excel.Application": every call the product makes is written to one log, Word's file search
// looks through the real folder, and a Word document is a list of example tables and separating
// paragraphs that Selection.Delete removes.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "com/server.h"
#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/paths.h"

namespace app_test {

struct OfficeLog {
  std::vector<std::string> calls;
  std::string wordVersion = "11.0";
  std::string excelVersion = "11.0";
  bool protectedDocument = false;  // Selection.Delete fails
  bool fileSearchMissing = false;  // FileSearch raises 438
  long missingTemplateError = 5151;  // Documents.Add of a template that is not there
  // The combined document: "T:<text>" tables and "P:<text>" paragraphs.
  std::vector<std::string> body;
  int wordsStarted = 0, wordsQuit = 0;
  // Something the test reads at a call (the progress window's percentage).
  std::function<void(const std::string& call)> onCall;
  void Add(std::string call) {
    if (onCall) onCall(call);
    calls.push_back(std::move(call));
  }
  bool Has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};
inline OfficeLog& Office() {
  static OfficeLog log;
  return log;
}

class FakeObject : public com::DispatchBase {
 public:
  using DispatchBase::DispatchBase;
  com::Object Self() { return Me(); }
};

class FakeFileSearch : public FakeObject {
 public:
  FakeFileSearch() : FakeObject("FileSearch") {
    AddMethod("NewSearch", [this](com::Args&) {
      Office().Add("FileSearch.NewSearch");
      return com::Variant();
    });
    for (const char* p : {"LookIn", "SearchSubFolders", "TextOrProperty", "MatchTextExactly", "FileName"}) {
      std::string name = p;
      AddProperty(
          name, [this, name](com::Args&) { return values_[name]; },
          [this, name](com::Args&, const com::Variant& v) {
            values_[name] = v;
            Office().Add("FileSearch." + name + "=" + v.ToString());
          });
    }
    AddMethod("Execute", [this](com::Args& a) {
      Office().Add("FileSearch.Execute(" + a[0].ToString() + "," + a[1].ToString() + "," + a[2].ToString() + ")");
      return com::Variant::Long(Execute());
    });
    AddProperty("FoundFiles", [this](com::Args&) {
      auto list = std::make_shared<FakeObject>("FoundFiles");
      auto files = found_;
      list->AddMethod("Item", [files](com::Args& a) { return com::Variant(files.at(a[0].ToLong() - 1)); });
      list->AddProperty("Count", [files](com::Args&) { return com::Variant::Long(static_cast<long>(files.size())); });
      return com::Variant(list->Self());
    });
  }

 private:
  // Every word of the text, ignoring case, in a file of the folder whose name ends as the pattern says.
  long Execute() {
    namespace fs = std::filesystem;
    found_.clear();
    std::string folder = values_["LookIn"].ToString();
    std::string ext = vb::LCase(values_["FileName"].ToString().substr(1));
    std::vector<std::string> words;
    for (const std::string& w : vb::Split(vb::LCase(values_["TextOrProperty"].ToString()), " "))
      if (!w.empty()) words.push_back(w);
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(win::HostPath(folder), ec)) {
      std::string name = e.path().filename().string();
      if (!e.is_regular_file() || vb::LCase(name).size() < ext.size() ||
          vb::LCase(name).compare(name.size() - ext.size(), ext.size(), ext) != 0)
        continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text = vb::LCase(text);
      if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; }))
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) found_.push_back(folder + n);
    return static_cast<long>(found_.size());
  }
  std::map<std::string, com::Variant> values_;
  std::vector<std::string> found_;
};

class FakeWord : public FakeObject {
 public:
  FakeWord() : FakeObject("Application") {
    ++Office().wordsStarted;
    AddProperty("Version", [](com::Args&) { return com::Variant(Office().wordVersion); });
    AddProperty(
        "Visible", [this](com::Args&) { return com::Variant(visible_); },
        [this](com::Args&, const com::Variant& v) {
          visible_ = v.ToBool();
          Office().Add(std::string("Word.Visible=") + (visible_ ? "True" : "False"));
        });
    AddMethod("Quit", [](com::Args& a) {
      ++Office().wordsQuit;
      Office().Add("Word.Quit(" + a[0].ToString() + ")");
      return com::Variant();
    });
    AddProperty("FileSearch", [](com::Args&) {
      if (Office().fileSearchMissing) com::RaiseError(438, "Microsoft Word", "Object doesn't support this property or method");
      return com::Variant(std::make_shared<FakeFileSearch>()->Self());
    });
    AddProperty("Options", [](com::Args&) {
      auto options = std::make_shared<FakeObject>("Options");
      options->AddProperty("DefaultFilePath", [](com::Args&) { return com::Variant(std::string("C:\\Start\\")); });
      return com::Variant(options->Self());
    });
    AddMethod("ChangeFileOpenDirectory", [](com::Args& a) {
      Office().Add("Word.ChangeFileOpenDirectory(" + a[0].ToString() + ")");
      return com::Variant();
    });
    AddMethod("Activate", [](com::Args&) {
      Office().Add("Word.Activate");
      return com::Variant();
    });
    AddProperty("Documents", [this](com::Args&) { return com::Variant(Documents()); });
    AddProperty("Selection", [this](com::Args&) { return com::Variant(Selection()); });
    AddProperty("ActiveWindow", [](com::Args&) { return com::Variant(Window()); });
  }
 private:
  static bool Exists(const std::string& path) { return std::filesystem::exists(win::HostPath(path)); }
  com::Object Documents() {
    auto docs = std::make_shared<FakeObject>("Documents");
    docs->AddMethod("Add", [](com::Args& a) {
      std::string call = "Documents.Add(" + a[0].ToString();
      for (std::size_t i = 1; i < a.size(); ++i) call += "," + a[i].ToString();
      Office().Add(call + ")");
      if (!Exists(a[0].ToString()))
        com::RaiseError(Office().missingTemplateError, "Microsoft Word", "The template could not be read.");
      auto doc = std::make_shared<FakeObject>("Document");
      doc->AddProperty("Tables", [](com::Args&) { return com::Variant(Tables()); });
      return com::Variant(doc->Self());
    });
    return docs->Self();
  }
  static long TableCount() {
    return static_cast<long>(std::count_if(Office().body.begin(), Office().body.end(),
                                           [](const std::string& s) { return s.rfind("T:", 0) == 0; }));
  }
  // The body index of table i (1-based).
  static std::size_t TableAt(long i) {
    for (std::size_t k = 0; k < Office().body.size(); ++k)
      if (Office().body[k].rfind("T:", 0) == 0 && --i == 0) return k;
    com::RaiseError(5941, "Microsoft Word", "The requested member of the collection does not exist.");
  }
  static com::Object Tables() {
    auto tables = std::make_shared<FakeObject>("Tables");
    tables->AddProperty("Count", [](com::Args&) { return com::Variant::Long(TableCount()); });
    tables->AddMethod("Item", [](com::Args& a) {
      std::size_t at = TableAt(a[0].ToLong());
      auto table = std::make_shared<FakeObject>("Table");
      auto range = std::make_shared<FakeObject>("Range");
      std::string text = Office().body[at].substr(2) + "\r\a";
      range->AddProperty("Text", [text](com::Args&) { return com::Variant(text); });
      com::Object r = range->Self();
      table->AddProperty("Range", [r](com::Args&) { return com::Variant(r); });
      table->AddMethod("Select", [at](com::Args&) {
        Cursor() = at;
        TableSelected() = true;
        return com::Variant();
      });
      return com::Variant(table->Self());
    });
    return tables->Self();
  }
  static std::size_t& Cursor() {
    static std::size_t c = 0;
    return c;
  }
  static bool& TableSelected() {
    static bool s = false;
    return s;
  }
  com::Object Selection() {
    auto sel = std::make_shared<FakeObject>("Selection");
    sel->AddMethod("InsertFile", [](com::Args& a) {
      Office().Add("Selection.InsertFile(" + a[0].ToString() + ")");
      if (!Exists(a[0].ToString())) com::RaiseError(5174, "Microsoft Word", "This file could not be found.");
      return com::Variant();
    });
    sel->AddMethod("HomeKey", [](com::Args& a) {
      Office().Add("Selection.HomeKey(" + a[0].ToString() + ")");
      return com::Variant();
    });
    // A selected table goes whole; else one paragraph at the cursor each time.
    sel->AddMethod("Delete", [](com::Args&) {
      if (Office().protectedDocument) com::RaiseError(6124, "Microsoft Word", "You are not allowed to edit this selection because it is protected.");
      auto& body = Office().body;
      if (Cursor() >= body.size()) return com::Variant::Long(0);
      Office().Add("Selection.Delete(" + body[Cursor()] + ")");
      body.erase(body.begin() + static_cast<std::ptrdiff_t>(Cursor()));
      TableSelected() = false;
      return com::Variant::Long(1);
    });
    sel->AddMethod("Information", [](com::Args& a) {
      if (a[0].ToLong() != 12) return com::Variant(false);
      auto& body = Office().body;
      return com::Variant(Cursor() < body.size() && body[Cursor()].rfind("T:", 0) == 0);
    });
    return sel->Self();
  }
  static com::Object Window() {
    auto w = std::make_shared<FakeObject>("Window");
    w->AddMethod("Activate", [](com::Args&) {
      Office().Add("Window.Activate");
      return com::Variant();
    });
    w->AddMethod("Close", [](com::Args& a) {
      Office().Add("Window.Close(" + a[0].ToString() + ")");
      return com::Variant();
    });
    w->AddProperty(
        "WindowState", [](com::Args&) { return com::Variant::Long(0); },
        [](com::Args&, const com::Variant& v) { Office().Add("Window.WindowState=" + v.ToString()); });
    w->AddProperty("View", [](com::Args&) {
      auto view = std::make_shared<FakeObject>("View");
      view->AddProperty(
          "Type", [](com::Args&) { return com::Variant::Long(3); },
          [](com::Args&, const com::Variant& v) { Office().Add("View.Type=" + v.ToString()); });
      return com::Variant(view->Self());
    });
    return w->Self();
  }
  bool visible_ = false;
};

class FakeExcel : public FakeObject {
 public:
  FakeExcel() : FakeObject("Application") {
    AddProperty("Version", [](com::Args&) { return com::Variant(Office().excelVersion); });
    AddMethod("ActivateMicrosoftApp", [](com::Args& a) {
      Office().Add("Excel.ActivateMicrosoftApp(" + a[0].ToString() + ")");
      return com::Variant();
    });
  }
};

inline com::ClassInfo FakeOfficeClass(bool word) {
  return word ? com::ClassOf<FakeWord>("{000209FF-0000-0000-C000-000000000046}", "Word.Application")
              : com::ClassOf<FakeExcel>("{00024500-0000-0000-C000-000000000046}", "Excel.Application");
}

}  // namespace app_test
