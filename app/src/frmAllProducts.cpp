/*
 * Shows a tree of offerings beside an embedded browser, with a page for whichever node is clicked.
 * A node key is split into a page name and a class ID. Navigate loads either a local HTML page
 * found in the template folders or, when the connect box is ticked and the class ID is a positive
 * number, a web address built from a configurable host. Navigate opens a busy pointer section, and
 * NavigateComplete or NavigateError ends it. m_bLoaded stays false from Form_Load until
 * Form_Activate has recorded the layout, and it gates resizing, the external browser step and the
 * completion and error handlers.
 */
#include "app/frmAllProducts.h"

#include <cstdint>

#include "app/TreeSupport.h"
#include "app/TreeSupportDocuments.h"
#include "app/basKZMKitra.h"
#include "app/clsKZMProductStatus.h"
#include "app/clsMousePointer.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "ui/formwindow.h"
#include "ui/pointer.h"
#include "ui/webbrowser.h"
#include "ui/windows.h"
#include "vb/error.h"
#include "win/msgbox.h"
#include "win/shellexec.h"

namespace {

using ui::PixelsToTwips;
using ui::TwipsToPixels;

// Captions of the connect box. The connected caption is set only when a navigation completes, and
// the other is set again when the box is unticked.
constexpr const char* kNotConnected = "View latest information on the web (not connected)";
constexpr const char* kConnected = "View latest information on the web (connected)";
// The file that Search opens from the TreeData folder under the KZM path.
constexpr const char* kTemplateReport = "KZM LIBRARY TEMPLATE REPORT.HTM";
// Host used when the ProductInfoHost setting is empty or refused.
constexpr const char* kDefaultProductInfoHost = "products.kzm.example";
// Smallest outer form size, in twips, for which Form_Resize still moves controls. Below it the
// controls stay where they were last placed.
constexpr int kMinWidth = 9235;   // twips
constexpr int kMinHeight = 5000;  // twips
constexpr std::int16_t kArrowHourglass = 13;

// The form works in pixels, but the recorded layout is kept in twips. Tw reads a pixel property as
// twips, and SetTw writes twips back as pixels.
int Tw(const ui::Control& c, const char* property) { return PixelsToTwips(static_cast<int>(c.Get(property).ToLong())); }
void SetTw(ui::Control& c, const char* property, int twips) { c.Let(property, TwipsToPixels(twips)); }

// IsPositiveNumber can raise vb::Error, and that case is treated as not positive, so Navigate
// falls back to the local page.
bool PositiveNumber(const std::string& text) {
  try {
    return basKZMKitra::IsPositiveNumber(text);
  } catch (const vb::Error&) {
    return false;  // beyond the 16-bit range
  }
}

}  // namespace

namespace AllProducts {

// A key "ABC`123" gives page "ABC" and class ID "123". A key without an accent is taken whole as
// the page name and gives an empty class ID, because substr up to npos takes the rest. The page
// "MIF" is shown as "MFQ".
void SplitOfferingKey(const std::string& nodeKey, std::string& pageName, std::string& classID) {
  size_t accent = nodeKey.find('`');
  pageName = nodeKey.substr(0, accent);
  classID = accent == std::string::npos ? std::string() : nodeKey.substr(accent + 1);
  if (pageName == "MIF") pageName = "MFQ";
}

std::string WebAddress(const std::string& host, const std::string& classID) {
  return "http://" + host + "/sitecomposer/Index.cfm?numProdClassID=" + classID +
         "&txtFuse=dspShellProductDetail&numSiteID=2&numTaxonomyTypeID=29&numTaxonomyID=232";
}

// Each folder is taken by value, so a missing trailing backslash is added to the copy and not to
// the caller's list. The first folder holding HTML\<page>.htm wins. If none does, the TreeData
// page under the KZM path is returned without checking that it exists.
std::string LocalAddress(const std::vector<std::string>& templateFolders, const std::string& pageName) {
  std::string page = "HTML\\" + pageName + ".htm";
  for (std::string folder : templateFolders) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    if (basBranding::FileExists(folder + page)) return "file://" + folder + page;
  }
  return "file://" + basBranding::GetKZMPath(true) + "TreeData\\" + page;
}

// The setting is read again on every web navigation, so a changed value takes effect at the next
// click.
std::string ProductInfoHost() {
  std::string host = basBranding::GetSettingString(basKZMKitra::kAppName, basKZMKitra::kSettingsSection,
                                                   "ProductInfoHost", kDefaultProductInfoHost);
  // Only a host name goes into the address: anything that would add a path, query or user is refused.
  if (host.empty() || host.find_first_of("/\\?#@: \t\r\n\"") != std::string::npos) return kDefaultProductInfoHost;
  return host;
}

}  // namespace AllProducts

// Positions are in pixels because the scale mode is set first. The tree only gets its position
// here, and the other controls are created and wired to their handlers.
frmAllProducts::frmAllProducts() : ui::Form("frmAllProducts", "KZM's Kitra Offerings") {
  SetScaleMode(ui::vbPixels);
  SetFont("Tahoma", 8);
  SetClientSize(962, 562);  // the client area of the outer size set at load; the bottom row ends 8 above it
  ssTreeKZMKitra.Move(8, 8, 300, 496);
  ssTreeKZMKitra.SetMultiSelect(false);
  ui::Control& web = AddControl(ui::ControlKind::WebBrowser, "webKZMKitra");
  web.Move(316, 8, 638, 496);
  ui::Control& connect = AddControl(ui::ControlKind::CheckBox, "chkConnectToWeb", kNotConnected);
  connect.Move(8, 512, 420, 20);
  ui::Control& use = AddControl(ui::ControlKind::CheckBox, "chkUseBrowser", "Connect to the web using my browser");
  use.Move(8, 534, 420, 20);
  // Stays disabled until the connect box is ticked, which chkConnectToWeb_Click and
  // NavigateComplete handle.
  use.SetEnabled(false);
  ui::Control& search = AddControl(ui::ControlKind::CommandButton, "cmdSearch", "&Search");
  search.Move(440, 519, 100, 28);
  search.Let("ToolTipText", std::string("Click here to view and/or search for documents in a library"));
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(764, 519, 90, 28);
  ok.Let("Default", true);
  ui::Control& help = AddControl(ui::ControlKind::CommandButton, "cmdHelp", "&Help");
  help.Move(864, 519, 90, 28);
  int tab = 0;
  // The pre-increment numbers the five controls 1 to 5 in tab order.
  for (ui::Control* c : {&connect, &use, &search, &ok, &help}) c->Let("TabIndex", ++tab);

  connect.OnClick([this] { chkConnectToWeb_Click(); });
  use.OnClick([this] { chkUseBrowser_Click(); });
  search.OnClick([this] { cmdSearch_Click(); });
  ok.OnClick([this] { cmdOK_Click(); });
  help.OnClick([this] { cmdHelp_Click(); });

  ui::WebBrowser& browser = ui::WebBrowserOf(web);
  browser.onNavigateComplete2 = [this](const std::string& url) { NavigateComplete(url); };
  browser.onNavigateError = [this](const std::string& url, const std::string&, long, bool&) { NavigateError(url); };

  ssTreeKZMKitra.onNodeClick = [this](ui::TreeNode& node) { ShowOffering(node.Key()); };
  // The focus flag lets Form_KeyDown drop Ctrl+V only while the tree has focus.
  ssTreeKZMKitra.onGotFocus = [this] { m_bTreeHasFocus = true; };
  ssTreeKZMKitra.onLostFocus = [this] { m_bTreeHasFocus = false; };
  // Label edits, drags and deletes are all cancelled, so the tree cannot be changed from the
  // window.
  ssTreeKZMKitra.onBeforeLabelEdit = [](ui::TreeNode&, bool& cancel) { cancel = true; };
  ssTreeKZMKitra.onBeforeDrag = [](ui::TreeNode&, bool& cancel) { cancel = true; };
  ssTreeKZMKitra.onBeforeDelete = [](ui::TreeNode&, bool& cancel) { cancel = true; };
}

// Only a Value of exactly 1 counts as ticked.
bool frmAllProducts::Ticked(const char* box) const { return (*this)[box].Get("Value").ToLong() == 1; }

// m_bLoaded is false here, so any resize raised by the two size calls below is ignored until
// Form_Activate has recorded the layout.
void frmAllProducts::Form_Load() {
  m_bLoaded = false;
  ssTreeKZMKitra.Attach(*this);
  ui::OnFormResize(*this, [this] { Form_Resize(); });
  ui::OnFormKeyDown(*this, [this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
  // The outer size is given in twips.
  ui::SetFormWidth(*this, 14550);
  ui::SetFormHeight(*this, 8850);
  TreeSupport::LoadTree(ssTreeKZMKitra, nullptr, true, false);
  m_folders.clear();
  std::vector<std::string> found;
  std::int32_t count = 0;
  clsKZMProductStatus status;
  // Both registry keys append to the same found and count, so their folders end up in one list.
  status.nGetNestedKeyValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Yarbel", "InstallDefaults", "AppPath2", found, count);
  status.nGetNestedKeyValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Velmora", "InstallDefaults", "AppPath2", found, count);
  // found is read from index 1 up to count, as a one-based list. The size check stops a count
  // larger than the vector from reading past its end.
  for (std::int32_t i = 1; i <= count && i < static_cast<std::int32_t>(found.size()); ++i)
    m_folders.push_back(found[static_cast<size_t>(i)]);
  basBranding::BrandForm(*this);
}

// Each activation shows the selected node again and records the current size as the new baseline.
// m_bLoaded is set last, so Form_Resize never runs against an unrecorded layout.
void frmAllProducts::Form_Activate() {
  if (ui::TreeNode* node = ssTreeKZMKitra.SelectedItem()) ShowOffering(node->Key());
  RecordLayout();
  m_bLoaded = true;
}

// Clears a busy pointer left by a navigation that never completed.
void frmAllProducts::Form_Unload() { ::MousePointer().Reset(); }

// Snapshot, in twips, of the form size and of the control positions that Form_Resize offsets by
// the change in size.
void frmAllProducts::RecordLayout() {
  ui::Control& web = (*this)["webKZMKitra"];
  ui::Control& ok = (*this)["cmdOK"];
  m_layout.height = ui::FormHeight(*this);
  m_layout.width = ui::FormWidth(*this);
  m_layout.connectTop = Tw((*this)["chkConnectToWeb"], "Top");
  m_layout.browserHeight = Tw(web, "Height");
  m_layout.browserWidth = Tw(web, "Width");
  m_layout.okTop = Tw(ok, "Top");
  m_layout.okLeft = Tw(ok, "Left");
}

// The page name and class ID are kept in members, so a later click on the connect box can show the
// same offering again.
void frmAllProducts::ShowOffering(const std::string& nodeKey) {
  AllProducts::SplitOfferingKey(nodeKey, m_sPageName, m_sClassID);
  Navigate();
}

// With the connect box ticked but a class ID that is empty or not positive, the local page is
// still shown. m_sAddress keeps the last address for UseBrowserStep.
void frmAllProducts::Navigate() {
  // Closed by the navigation's completion.
  ::MousePointer().SetPointer(kArrowHourglass);
  ui::WebBrowser& browser = ui::WebBrowserOf((*this)["webKZMKitra"]);
  if (Ticked("chkConnectToWeb") && PositiveNumber(m_sClassID)) {
    m_sAddress = AllProducts::WebAddress(AllProducts::ProductInfoHost(), m_sClassID);
    browser.Navigate(m_sAddress);
    UseBrowserStep();
  } else {
    m_sAddress = AllProducts::LocalAddress(m_folders, m_sPageName);
    browser.Navigate(m_sAddress);
  }
}

// Hands the current address to the external opener only when the use box is both enabled and
// ticked. It is called after a web navigation starts, after each completion while connected, and
// on a click of the use box once the window is loaded.
void frmAllProducts::UseBrowserStep() {
  ui::Control& use = (*this)["chkUseBrowser"];
  if (use.Enabled() && Ticked("chkUseBrowser")) basKZMKitra::KZMOnTheWeb(com::Variant::Missing(), m_sAddress);
}

// Runs both on a user click and when NavigateComplete ticks the box from code. The use box follows
// the connect box, and Navigate switches the same offering between the local and the web page.
void frmAllProducts::chkConnectToWeb_Click() {
  bool ticked = Ticked("chkConnectToWeb");
  (*this)["chkUseBrowser"].SetEnabled(ticked);
  if (!ticked) (*this)["chkConnectToWeb"].SetCaption(kNotConnected);
  Navigate();
}

// The gate keeps a click raised during loading from opening the external browser.
void frmAllProducts::chkUseBrowser_Click() {
  if (m_bLoaded) UseBrowserStep();
}

// Before activation has finished, a completion only ends the busy pointer.
void frmAllProducts::NavigateComplete(const std::string&) {
  if (!m_bLoaded) {
    if (::MousePointer().Depth() > 0) ::MousePointer().SetPointer(ui::vbDefault);
    return;
  }
  // A link followed inside a local page: the window goes over to the web. Once there, a further
  // link changes nothing (going over again would navigate again, and so on without end).
  if (::MousePointer().Depth() == 0 && !Ticked("chkConnectToWeb")) {
    // m_bLoaded is false while the box is ticked from code, so any completion or error handled
    // during that step takes the not-loaded path.
    m_bLoaded = false;
    // Its click handler shows the offering again.
    (*this)["chkConnectToWeb"].Let("Value", static_cast<std::int16_t>(1));
    (*this)["chkUseBrowser"].SetEnabled(true);
    m_bLoaded = true;
  }
  // The pointer is reset only while a busy section is open.
  if (::MousePointer().Depth() > 0) ::MousePointer().SetPointer(ui::vbDefault);
  // Every completion while connected sets the connected caption and offers the address to the
  // external browser again.
  if (Ticked("chkConnectToWeb")) {
    (*this)["chkConnectToWeb"].SetCaption(kConnected);
    UseBrowserStep();
  }
}

void frmAllProducts::NavigateError(const std::string& url) {
  // A failed navigation never completes: its busy section ends here.
  if (::MousePointer().Depth() > 0) ::MousePointer().SetPointer(ui::vbDefault);
  // During loading a failed page is silent. Afterwards the failing address is shown in a message
  // box.
  if (!m_bLoaded) return;
  basBranding::BrandedMsgBox("Can't connect to '\r\n\r\n" + url + "\"\r\n\r\nEnsure you have a connection to the internet "
                             "and try again later.",
                             win::vbOKOnly);
}

void frmAllProducts::cmdSearch_Click() {
  std::string folder = basBranding::GetKZMPath(true) + "TreeData\\";
  // ShellExecute returns a value of 32 or less on failure. That case is reported as error 53,
  // naming the report file.
  std::intptr_t result = win::ShellExecute(hWnd(), "open", folder + kTemplateReport, "0", folder, ui::SW_SHOWMAXIMIZED);
  if (result <= 32)
    basKZMKitra::ReportError("frmAllProducts.cmdSearch_Click",
                             vb::Error(53, "frmAllProducts.cmdSearch_Click", "File not found: " + folder + kTemplateReport));
  // The hosts kept from documents made earlier are released (not quit).
  TreeSupport::ReleaseOfficeApps();
}

void frmAllProducts::cmdOK_Click() { Unload(ui::vbFormCode); }

void frmAllProducts::cmdHelp_Click() { basKZMKitra::ShowMainHelp(); }

// KeyCode 86 is V. Only Ctrl with no other modifier, while the tree has focus, is dropped by
// zeroing both values, so Ctrl+Shift+V still passes through.
void frmAllProducts::Form_KeyDown(int& KeyCode, int& Shift) {
  if (KeyCode == 86 && Shift == ui::vbCtrlMask && m_bTreeHasFocus) {
    KeyCode = 0;
    Shift = 0;
  }
}

// Every position is recomputed from the layout recorded at activation rather than from the
// previous size. This covers the cases where resizing is skipped before activation, while unloaded
// and while minimized.
void frmAllProducts::Form_Resize() {
  if (!m_bLoaded || !IsLoaded() || ui::GetWindowState(*this) == ui::vbMinimized) return;
  int width = ui::FormWidth(*this);
  int height = ui::FormHeight(*this);
  // Below the minimum size the controls are left as they were last placed.
  if (width < kMinWidth || height < kMinHeight) return;
  // For example, a recorded height of 8850 and a new height of 9850 give a dH of 1000, so the tree
  // and browser grow by 1000 twips and the bottom row moves down by 1000.
  int dH = height - m_layout.height;
  int dW = width - m_layout.width;
  ui::Control& web = (*this)["webKZMKitra"];
  ui::Control& search = (*this)["cmdSearch"];
  ui::Control& ok = (*this)["cmdOK"];
  ui::Control& help = (*this)["cmdHelp"];
  ui::Control& connect = (*this)["chkConnectToWeb"];
  ui::Control& use = (*this)["chkUseBrowser"];
  int treeHeight = m_layout.browserHeight + dH;
  ssTreeKZMKitra.Move(ssTreeKZMKitra.Left(), ssTreeKZMKitra.Top(), -1, TwipsToPixels(treeHeight));
  // The browser copies the tree's actual height after pixel rounding, so the two stay the same
  // height.
  SetTw(web, "Height", PixelsToTwips(ssTreeKZMKitra.Height()));
  SetTw(web, "Width", m_layout.browserWidth + dW);
  // Search, OK and Help share one row placed from OK's recorded top. Search moves only down, while
  // OK and Help also move right by dW.
  SetTw(search, "Top", m_layout.okTop + dH);
  SetTw(ok, "Top", Tw(search, "Top"));
  SetTw(help, "Top", Tw(search, "Top"));
  // The gaps are measured before anything moves, so Help keeps its distance from OK and the use
  // box keeps its distance below the connect box.
  int helpGap = Tw(help, "Left") - Tw(ok, "Left");
  SetTw(ok, "Left", m_layout.okLeft + dW);
  SetTw(help, "Left", Tw(ok, "Left") + helpGap);
  int useGap = Tw(use, "Top") - Tw(connect, "Top");
  SetTw(connect, "Top", m_layout.connectTop + dH);
  SetTw(use, "Top", Tw(connect, "Top") + useGap);
}
