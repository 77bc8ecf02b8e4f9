// A host Application in process for the menu add-in's pieces: Name, CommandBars over the command-bar
// model, DisplayAlerts, Run over a set of known macros, NormalTemplate and the active document's
// attached template with Saved flags, custom document properties, and COMAddIns holding a practice-aid
// stand-in that records every call made to it.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/command_bars.h"
#include "office/document_properties.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "vb/error.h"
#include "win/files.h"
#include "win/msgbox.h"

namespace menu_test {

inline const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns\\";

// The practice-aid add-in's object: records "member arg..." of each call; each class has the members
// of its own table only (a member of the other class raises 438, as on the add-in's objects).
class PracticeAid : public com::DispatchBase {
 public:
  explicit PracticeAid(bool word) : DispatchBase(word ? "Connect" : "ExcelConnect") {
    namespace W = interfaces::Connect;
    namespace X = interfaces::ExcelConnect;
    const com::Interface& own = word ? W::kInterface : X::kInterface;
    for (const com::Member* member :
         {&W::SetCompanyID, &W::SignOffCheck, &W::ClearSignOffs, &W::ConfigSignOff, &W::DisplayPCs, &W::PrintPCs,
          &W::ProfileData, &W::NewClearWpRef, &W::GetVraxMenuType, &X::GetArePCsShown, &W::SignoffNA, &W::Diagnostic,
          &W::InsertPracticalConsideration, &W::InsertComment, &W::Finalize, &W::ReviewChanges,
          &W::SetPrintHeaderFooters}) {
      if (!own.Find(member->name)) continue;
      std::string name(member->name);
      AddMethod(name, [this, name](com::Args& a) {
        std::string line = name;
        for (std::size_t i = 0; i < a.size(); ++i) line += " " + a[i].ToString();
        if (name != W::SetCompanyID.name)
          calls.push_back(line);
        else company = a[0].ToString();
        if (name == W::SetPrintHeaderFooters.name) headerFooters = a[0].ToBool();
        if (name == W::GetVraxMenuType.name) return com::Variant(menuType);
        return com::Variant();
      });
    }
    AddMethod(std::string(W::Signoff.name), [this](com::Args& a) {
      calls.push_back(std::string("Signoff ") + (a[0].ToBool() ? "True" : "False"));
      return com::Variant();
    });
    if (own.Find(W::GetPrintHeaderFooters.name))
      AddMethod(std::string(W::GetPrintHeaderFooters.name), [this](com::Args&) { return com::Variant(headerFooters); });
  }
  std::vector<std::string> calls;
  std::string company;
  std::string menuType;
  bool headerFooters = false;
};

class MenuWorld : public ::testing::Test {
 protected:
  explicit MenuWorld(bool word = true)
      : word_(word), bars(word ? office::Host::Word : office::Host::Excel) {
    ui::Application();
    basBranding::SetCompanyID("");
    win::ClearMsgBoxTranscript();
    aid = std::make_shared<PracticeAid>(word);
    meta = std::make_shared<office::Metadata>();
    app = std::make_shared<com::DispatchBase>("Application");
    app->AddProperty("Name", [this](com::Args&) { return com::Variant(word_ ? "Microsoft Word" : "Microsoft Excel"); });
    app->AddProperty("CommandBars", [this](com::Args&) { return com::Variant(bars.Object()); });
    app->AddProperty(
        "DisplayAlerts", [this](com::Args&) { return displayAlerts; },
        [this](com::Args&, const com::Variant& v) { displayAlerts = v; });
    app->AddMethod("Run", [this](com::Args& a) {
      std::string name = a[0].ToString();
      if (!macros.count(name)) vb::Raise(-2147352573, "Application.Run", "Unable to run the specified macro");
      runs.push_back(name);
      if (name == failingMacro) vb::Raise(1004, "Macro", "The macro failed.");
      return com::Variant();
    });
    normal = Template("Normal.dot");
    attached = Template("Letter.dot");
    doc = std::make_shared<com::DispatchBase>("Document");
    doc->AddProperty("Name", [](com::Args&) { return com::Variant("Letter1"); });
    doc->AddProperty("AttachedTemplate", [this](com::Args&) { return com::Variant(com::Object(attached)); });
    doc->AddProperty("CustomDocumentProperties", [this](com::Args&) {
      if (props.IsNothing()) props = office::DocumentProperties::Create(meta, office::DocumentProperties::Custom);
      return com::Variant(props);
    });
    doc->AddProperty("ProtectionType", [](com::Args&) { return com::Variant(-1); });
    app->AddProperty("NormalTemplate", [this](com::Args&) {
      if (!word_) vb::Raise(438);
      return com::Variant(com::Object(normal));
    });
    app->AddProperty("ActiveDocument", [this](com::Args&) {
      if (!word_) vb::Raise(438);
      if (documentGone) vb::Raise(4248, "Application", "This command is not available because no document is open.");
      return com::Variant(com::Object(doc));
    });
    app->AddProperty("ActiveWorkbook", [this](com::Args&) {
      if (word_) vb::Raise(438);
      return com::Variant(com::Object(doc));
    });
    app->AddProperty("AddIns", [this](com::Args&) {
      auto list = std::make_shared<com::DispatchBase>("AddIns");
      std::vector<com::Variant> items;
      for (const auto& [name, installed] : hostAddIns) {
        auto a = std::make_shared<com::DispatchBase>("AddIn");
        std::string n = name;
        bool i = installed;
        a->AddProperty("Name", [n](com::Args&) { return com::Variant(n); });
        a->AddProperty("Installed", [i](com::Args&) { return com::Variant(i); });
        items.push_back(com::Variant(com::Object(a)));
      }
      list->SetEnumerator([items] { return items; });
      return com::Variant(com::Object(list));
    });
    app->AddProperty("COMAddIns", [this](com::Args&) { return com::Variant(ComAddIns()); });
  }
  ~MenuWorld() override { basBranding::SetCompanyID(""); }

  com::Object App() { return com::Object(app); }
  com::Object Doc() { return com::Object(doc); }
  void SetProperty(const std::string& name, const com::Variant& value, int type = 4) {
    Doc().Get("CustomDocumentProperties").ToObject().Call("Add", name, false, type, value);
  }
  std::string Property(const std::string& name) {
    try {
      return Doc().Get("CustomDocumentProperties").ToObject().Call("Item", name).ToObject().Get("Value").ToString();
    } catch (const vb::Error&) {
      return "";
    }
  }
  // A temporary button on a bar of its own.
  com::Object NewButton(const std::string& tag, const std::string& caption = "x") {
    if (testBar.IsNothing()) testBar = bars.Object().Call("Add", "Menu Test", 1, false, true).ToObject();
    com::Object b = testBar.Get("Controls").ToObject().Call("Add", 1, com::Variant::Missing(),
                                                           com::Variant::Missing(), com::Variant::Missing(), true)
                        .ToObject();
    b.Let("Tag", tag);
    b.Let("Caption", caption);
    return b;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const win::MsgBoxRecord& r : win::ReadMsgBoxTranscript()) out.push_back(r.text);
    return out;
  }
  void InstallFile(const std::string& windowsPath, const std::string& data = "x") {
    prefix.writeHostFile(prefix.host(windowsPath), data);
  }

  testing_support::TempPrefix prefix;
  bool word_;
  office::CommandBars bars;
  std::shared_ptr<com::DispatchBase> app, doc, normal, attached;
  std::shared_ptr<PracticeAid> aid;
  std::shared_ptr<office::Metadata> meta;
  com::Object props, testBar;
  com::Variant displayAlerts = com::Variant(true);
  std::set<std::string> macros;
  std::vector<std::pair<std::string, bool>> hostAddIns;  // Application.AddIns: name, installed
  std::vector<std::string> runs;
  std::string failingMacro;
  bool documentGone = false;  // ActiveDocument raises
  bool aidListed = true, aidConnected = true;
  std::map<std::string, com::Object> otherAddIns;
  std::map<std::string, bool> saved = {{"Normal.dot", true}, {"Letter.dot", true}};

 private:
  std::shared_ptr<com::DispatchBase> Template(const std::string& name) {
    auto t = std::make_shared<com::DispatchBase>("Template");
    t->AddProperty("Name", [name](com::Args&) { return com::Variant(name); });
    t->AddProperty(
        "Saved", [this, name](com::Args&) { return com::Variant(saved[name]); },
        [this, name](com::Args&, const com::Variant& v) { saved[name] = v.ToBool(); });
    return t;
  }
  com::Object ComAddIns() {
    auto c = std::make_shared<com::DispatchBase>("COMAddIns");
    c->AddMethod("Item", [this](com::Args& a) {
      std::string progId = a[0].ToString();
      com::Object published;
      if (progId == (word_ ? "KZMVLMR.Connect" : "KZMVLMR.ExcelConnect") && aidListed) {
        if (aidConnected) published = com::Object(aid);
      } else if (otherAddIns.count(progId)) {
        published = otherAddIns[progId];
      } else {
        vb::Raise(9, "COMAddIns", "Subscript out of range");
      }
      auto entry = std::make_shared<com::DispatchBase>("COMAddIn");
      entry->AddProperty("Object", [published](com::Args&) { return com::Variant(published); });
      return com::Variant(com::Object(entry));
    });
    return com::Object(c);
  }
};

}  // namespace menu_test
