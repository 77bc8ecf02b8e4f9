// SearchDisLib: the disclosure-library search window.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/VQNSearchSupport.h"
#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "shared/branding.h"
#include "ui/app.h"
#include "ui/formwindow.h"
#include "ui/pointer.h"
#include "vb/error.h"
#include "win/msgbox.h"

namespace {

SearchDisLib* g_searchWindow = nullptr;
// The please-wait window lives to the end of the process (never destroyed after the forms' own
// tables); a new one is made for each search.
std::unique_ptr<VQNSearchMessage>& MessageWindowObject() {
  static auto* holder = new std::unique_ptr<VQNSearchMessage>;
  return *holder;
}

}  // namespace

SearchDisLib* SearchWindow() { return g_searchWindow && g_searchWindow->IsLoaded() ? g_searchWindow : nullptr; }

VQNSearchMessage* SearchMessageWindow() {
  VQNSearchMessage* w = MessageWindowObject().get();
  return w && w->IsLoaded() ? w : nullptr;
}

SearchDisLib::SearchDisLib() : ui::Form("SearchDisLib", "Search KZM's Disclosure Library") {
  SetScaleMode(ui::vbPixels);  // laid out in pixels
  SetClientSize(360, 226);
  AddControl(ui::ControlKind::Label, "Label1", "Select a KZM &Disclosure Library:").Move(12, 10, 336, 18);
  AddControl(ui::ControlKind::ListBox, "LibraryList").Move(12, 30, 336, 82);
  AddControl(ui::ControlKind::Label, "Label2", "Enter a &word or phrase to look for:").Move(12, 122, 336, 18);
  AddControl(ui::ControlKind::TextBox, "Keyword").Move(12, 142, 336, 22);
  ui::Control& search = AddControl(ui::ControlKind::CommandButton, "SearchButton", "&Search");
  search.Move(76, 182, 86, 28);
  search.Let("Default", true);
  AddControl(ui::ControlKind::CommandButton, "CancelSearchButton", "Cancel").Move(170, 182, 86, 28);
  AddControl(ui::ControlKind::CommandButton, "SearchHelpButton", "&Help").Move(262, 182, 86, 28);
  // tab order: list, keyword, Search, Cancel, Help
  int tab = 0;
  for (const char* name : {"LibraryList", "Keyword", "SearchButton", "CancelSearchButton", "SearchHelpButton"})
    (*this)[name].Let("TabIndex", tab++);
  search.OnClick([this] { SearchButton_Click(); });
  (*this)["CancelSearchButton"].OnClick([this] { CancelSearchButton_Click(); });
  (*this)["SearchHelpButton"].OnClick([this] { SearchHelpButton_Click(); });
}

SearchDisLib::~SearchDisLib() {
  if (g_searchWindow == this) g_searchWindow = nullptr;
}

void SearchDisLib::Form_Load() {
  g_searchWindow = this;
  ui::SetFormFont(*this, "Tahoma", 8);
  clsMousePointer& pointer = ::MousePointer();
  pointer.SetPointer(ui::vbHourglass);
  try {
    std::vector<std::string> texts(VQNSearchSupport::kMaxLibraries);
    std::int16_t count = VQNSearchSupport::kMaxLibraries;
    bool anyInstalled = false;
    VQNSearchSupport::LoadLibraryList(texts, count, anyInstalled, false);
    basBranding::BrandForm(*this);
  } catch (...) {
    pointer.SetPointer(ui::vbDefault);
    g_searchWindow = nullptr;
    throw;
  }
  pointer.SetPointer(ui::vbDefault);
}

void SearchDisLib::Form_Activate() {
  try {
    basKZMKitra::SetTopMost(hWnd(), true);
    ui::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    basKZMKitra::SetTopMost(hWnd(), false);
    (*this)["Keyword"].SetFocus();
  } catch (...) {
  }
}

void SearchDisLib::SearchButton_Click() {
  if ((*this)["Keyword"].Text().empty()) {
    basBranding::BrandedMsgBox("Please enter a word or phrase to search for.", win::vbInformation);
    return;
  }
  // the modal show ends; the dialog's runner unloads the window once this handler has finished
  Hide();
  MessageWindowObject() = std::make_unique<VQNSearchMessage>();
  try {
    MessageWindowObject()->Show(ui::vbModeless);
  } catch (const vb::Error& e) {
    if (e.number() != 401) throw;
    basBranding::BrandedMsgBox("Please close form and retry search.", win::vbOKOnly);
    return;
  }
  VQNSearchSupport::FindVQNFiles();
}

void SearchDisLib::CancelSearchButton_Click() { Unload(); }

void SearchDisLib::SearchHelpButton_Click() { basKZMKitra::ShowMainHelp(); }
