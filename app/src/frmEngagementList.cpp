/*
 * Lets the user pick one engagement to add, from XML catalogues matched to the installed products.
 * The product status XML lists products with a key, a version and a template folder. Each
 * product's folder supplies its own catalogue, or the shared one is used. Each matching engagement
 * adds its first child's text to the list and a "key;version[;package]" entry to m_entries at the
 * same index. Confirm parses the selected entry, looks the product and engagement up again and
 * stores a selection XML, which GetData returns after the window has closed.
 */
#include "app/frmEngagementList.h"

#include "app/basKZMKitra.h"
#include "app/clsKZMProductStatus.h"
#include "app/forms.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "vb/error.h"
#include "vb/strings.h"

namespace {

// The button caption used while the current-only setting is on.
constexpr const char* kCurrentOnlyCaption = "View My Current and Prior Releases";

// Trimmed text of the first matching child, or empty when there is none.
std::string ChildText(const xml::Node& node, const char* name) {
  xml::Node child = node.selectSingleNode(name);
  return child ? vb::Trim(child.text()) : std::string();
}

// An absent attribute reads as an empty string, so it compares equal to an empty one.
std::string Attribute(const xml::Node& node, const char* name) { return node.getAttribute(name).value_or(""); }

// The catalogue of a template folder: its own copy when there is one, else the shared one.
const xml::Document& CatalogueFor(const std::string& folder, const xml::Document& shared,
                                  std::optional<xml::Document>& own) {
  // The name is appended directly, so the folder must already end with a separator.
  std::string path = folder + EngagementList::kCatalogueName;
  // The returned reference points into own when a local copy is loaded. Each call replaces what
  // own held before, so it is valid only until the next call with the same own.
  if (!basBranding::FileExists(path)) return shared;
  own.emplace(xml::SelectionLanguage::XPath);
  own->load(path);
  return *own;
}

// Runs one step of the window's opening; a failure ends only that step.
template <typename F>
void Step(F f) {
  // Swallows vb::Error so that the later steps of Form_Load still run. Failures are not reported.
  try {
    f();
  } catch (const vb::Error&) {
  }
}

}  // namespace

namespace EngagementList {

// Either every product node, or only those whose LatestFlag is exactly "True". Load and Confirm
// use the same filter, so they see the same products while the setting is unchanged.
std::vector<xml::Node> ProductNodes(const xml::Document& status, bool currentOnly) {
  std::vector<xml::Node> out;
  for (const xml::Node& n : status.selectNodes("KZMMSOfficeProductsStatus/ProductGroup/ProductRegistryNode"))
    if (!currentOnly || n.getAttribute("LatestFlag").value_or("") == "True") out.push_back(n);
  return out;
}

// An engagement is kept only when both its path equals the product key and its year equals the
// version.
std::vector<xml::Node> Engagements(const xml::Document& catalogue, const std::string& key, const std::string& year) {
  std::vector<xml::Node> out;
  for (const xml::Node& e : catalogue.selectNodes("root/engagement"))
    if (Attribute(e, "path") == key && Attribute(e, "year") == year) out.push_back(e);
  return out;
}

// The package attribute is compared as an optional, so an engagement without a package matches
// only a request without one. The first match wins, and an empty node means no match.
xml::Node FindEngagement(const xml::Document& catalogue, const std::string& key, const std::string& year,
                         const std::optional<std::string>& package) {
  for (const xml::Node& e : Engagements(catalogue, key, year))
    if (e.getAttribute("package") == package) return e;
  return xml::Node();
}

// Folder "C:\T\" gives <selection path="C:\T\"> wrapping the engagement's own XML.
std::string SelectionPayload(const std::string& folder, const xml::Node& engagement) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><selection path=\"" + folder + "\">" + engagement.xml() +
         "</selection>";
}

}  // namespace EngagementList

frmEngagementList::frmEngagementList() : ui::Form("frmEngagementList", "KZM Engagements") {
  SetScaleMode(ui::vbPixels);
  SetFont("Tahoma", 8);
  SetClientSize(480, 274);
  AddControl(ui::ControlKind::Label, "Label1", "Please select the KZM's Ombrel Engagement you wish to add:")
      .Move(8, 8, 464, 17);
  ui::Control& list = AddControl(ui::ControlKind::ListBox, "List1");
  list.Move(8, 30, 464, 200);
  ui::Control& view = AddControl(ui::ControlKind::CommandButton, "btnView", kCurrentOnlyCaption);
  view.Move(8, 240, 208, 25);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(234, 240, 75, 25);
  ok.Let("Default", true);
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(315, 240, 75, 25);
  cancel.Let("Cancel", true);
  ui::Control& help = AddControl(ui::ControlKind::CommandButton, "cmdHelp", "&Help");
  help.Move(396, 240, 75, 25);
  int tab = 0;
  for (ui::Control* c : {&list, &ok, &cancel, &help, &view}) c->Let("TabIndex", tab++);

  list.OnDblClick([this] { List1_DblClick(); });
  ok.OnClick([this] { cmdOK_Click(); });
  cancel.OnClick([this] { cmdCancel_Click(); });
  help.OnClick([this] { cmdHelp_Click(); });
  view.OnClick([this] { btnView_Click(); });
}

// The list and m_entries are cleared together, so a list row and its entry always share one index.
// m_status and m_shared are kept for Confirm.
void frmEngagementList::LoadEngagementList() {
  ui::Control& list = (*this)["List1"];
  list.Clear();
  m_entries.clear();
  m_status.emplace(xml::SelectionLanguage::XPath);
  m_shared.emplace(xml::SelectionLanguage::XPath);
  {
    clsKZMProductStatus status;
    bool vraxOnly = true;
    bool allProducts = false;
    m_status->loadXML(status.sGetProductStatusXML(vraxOnly, allProducts));
  }
  std::vector<xml::Node> products = EngagementList::ProductNodes(*m_status, basKZMKitra::Settings().showCurrentOnly);
  // A missing or malformed shared catalogue leaves the document empty.
  m_shared->load(basBranding::GetKZMPath(true) + "TreeData\\" + EngagementList::kCatalogueName);
  // One slot is shared by all products, and each CatalogueFor call reloads it for that product's
  // folder.
  std::optional<xml::Document> own;
  for (const xml::Node& product : products) {
    std::string version = vb::Trim(Attribute(product, "Version"));
    std::string key = ChildText(product, "ProductKey");
    std::string folder = ChildText(product, "TemplatePath");
    const xml::Document& catalogue = CatalogueFor(folder, *m_shared, own);
    for (const xml::Node& e : EngagementList::Engagements(catalogue, key, version)) {
      // An engagement without any content ends the list there.
      xml::Node first = e.firstChild();
      if (!first) return;
      list.AddItem(first.text());
      // For example, key "A", version "2020" and package "P1" give "A;2020;P1". Without a package
      // the entry has only two parts.
      std::string entry = key + ";" + version;
      if (std::optional<std::string> package = e.getAttribute("package")) entry += ";" + *package;
      m_entries.push_back(std::move(entry));
    }
  }
}

// Empty when the window was cancelled, nothing was selected or the lookup failed.
void frmEngagementList::GetData(std::string& vntXML) const { vntXML = m_sSelection; }

void frmEngagementList::Form_Load() {
  Step([&] { m_sSelection.clear(); });
  Step([&] { LoadEngagementList(); });
  Step([&] {
    ui::Control& list = (*this)["List1"];
    // Selects the first row, so OK works without a click.
    if (list.ListCount() > 0) list.SetListIndex(0);
  });
  Step([&] {
    (*this)["btnView"].SetCaption(basKZMKitra::Settings().showCurrentOnly ? kCurrentOnlyCaption
                                                                         : "View My Current Releases Only");
  });
  Step([&] { basBranding::BrandForm(*this); });
}

void frmEngagementList::Form_Activate() { basKZMKitra::SetTopMost(hWnd(), true); }

// Releases both documents. m_sSelection stays for GetData.
void frmEngagementList::Form_Unload() {
  m_status.reset();
  m_shared.reset();
}

// With no row selected, or after the documents were released, the window just closes and the
// selection stays as Form_Load cleared it.
void frmEngagementList::Confirm() {
  long row = (*this)["List1"].ListIndex();
  if (row >= 0 && row < static_cast<long>(m_entries.size()) && m_status) {
    try {
      std::vector<std::string> parts = vb::Split(m_entries[static_cast<size_t>(row)], ";");
      const std::string& key = parts.at(0);
      const std::string& version = parts.at(1);
      std::optional<std::string> package;
      // The third part, when present, is the package.
      if (parts.size() > 2) package = parts[2];
      std::string folder;
      bool found = false;
      // Finds the product again by version and key to recover its template folder, using the
      // current-only filter in force now.
      for (const xml::Node& n : EngagementList::ProductNodes(*m_status, basKZMKitra::Settings().showCurrentOnly)) {
        if (Attribute(n, "Version") != version || ChildText(n, "ProductKey") != key) continue;
        folder = ChildText(n, "TemplatePath");
        found = true;
        break;
      }
      std::optional<xml::Document> own;
      xml::Node engagement;
      if (found) engagement = EngagementList::FindEngagement(CatalogueFor(folder, *m_shared, own), key, version, package);
      // The catalogue changed under the open window: nothing is handed back.
      if (!engagement)
        vb::Raise(5, "frmEngagementList.cmdOK_Click", "The engagement is no longer in its catalogue.");
      m_sSelection = EngagementList::SelectionPayload(folder, engagement);
    } catch (const vb::Error& e) {
      m_sSelection.clear();
      basKZMKitra::ReportError("frmEngagementList.cmdOK_Click", e);
    }
  }
  // Closes in every case, whether or not a selection was stored.
  Unload(ui::vbFormCode);
}

void frmEngagementList::cmdOK_Click() { Confirm(); }
void frmEngagementList::List1_DblClick() { Confirm(); }

// Closes without touching the stored selection.
void frmEngagementList::cmdCancel_Click() { Unload(ui::vbFormCode); }

void frmEngagementList::cmdHelp_Click() { basKZMKitra::ShowMainHelp(); }

// The setting is toggled, saved and the main window refreshed. Any failure there is reported, and
// the caption and list are still rebuilt afterwards from whatever the setting now holds.
void frmEngagementList::btnView_Click() {
  basKZMKitra::AppSettings& settings = basKZMKitra::Settings();
  ui::Control& view = (*this)["btnView"];
  try {
    settings.showCurrentOnly = !settings.showCurrentOnly;
    basKZMKitra::SaveSettings();
    // Loads the main window, unshown, when it is not loaded yet.
    basKZMKitra::GetMainWindow().RefreshView(true);
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("frmEngagementList.btnView_Click", e);
  }
  view.SetCaption(settings.showCurrentOnly ? kCurrentOnlyCaption : "View My Current Releases");
  try {
    LoadEngagementList();
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("frmEngagementList.btnView_Click", e);
  }
}
