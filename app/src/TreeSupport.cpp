// TreeSupport: the tree and the list bar built from the product status and the library catalogues.
#include "app/TreeSupport.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

#include "app/basKZMKitra.h"
#include "app/clsKZMProductStatus.h"
#include "app/forms.h"
#include "shared/branding.h"
#include "shared/captions.h"
#include "shared/files.h"
#include "ui/controls.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/ascii_case.h"
#include "win/files.h"

namespace TreeSupport {

// Builds a tree control, and optionally a list bar, from a product status XML document and library
// catalogue XML files. LoadTree picks the status document: a fresh all-offerings one, or the
// scanned one cached in g_objStatusDOM. LoadProductGroups then walks the ProductGroup elements
// recursively, adding group nodes and list bar groups. For each installed product it finds the
// Product entries in either the product's own catalogue or the shared library catalogue, which is
// cached in g_objLibraryDOM and indexed in g_libraryIndex, and LoadDocumentsBelow adds their
// Folder and Document nodes. A node key is a Guid, optionally followed by the separator and the
// own catalogue's path, which ResolveNodeKey splits again so GetLibraryNode and
// ShowNodeDescription can find the catalogue entry. g_bListBarLoaded keeps list bar groups and
// images from being added again until a refresh, and ReleaseTreeDocuments drops both cached
// documents and the index.
std::optional<xml::Document> g_objStatusDOM;
std::optional<xml::Document> g_objLibraryDOM;
bool g_bListBarLoaded = false;

namespace {

// Joins a catalogue Guid to the path of the product's own catalogue in a node key; ResolveNodeKey
// splits at its first occurrence.
constexpr char kKeySeparator = '`';  // character 96
constexpr const char* kLibraryFile = "KZM Library.xml";
// Keys into the tree and list bar image lists, which LoadImages fills with the file names found in
// the Images folder.
const std::string kProductImage = "LicensedProduct16.ico";
const std::string kFolderImage = "Open Chapter16.ico";
const std::string kWordImage = "Word16.ico";
const std::string kExcelImage = "Excel16.ico";
const std::string kPageImage = "Default Page16.ico";
const std::string kWebImage = "KZM.ico";
// The web group's caption domain when the caption file names no web address.
constexpr const char* kDefaultWebDomain = "kzm.example";

// The text of a required child element; a missing one raises 91 as reading Nothing does.
std::string ChildText(const xml::Node& element, const char* name) {
  xml::Node child = element.selectSingleNode(name);
  if (!child) vb::Raise(91);
  return child.text();
}

// The value of an attribute the element must carry; when it is absent this raises 91, which the
// callers' handlers report.
std::string RequiredAttribute(const xml::Node& element, const char* name) {
  std::optional<std::string> value = element.getAttribute(name);
  if (!value) vb::Raise(91);
  return std::move(*value);
}

// As ChildText and RequiredAttribute, as views into the document (xml::Node::textView).
std::string_view ChildTextView(const xml::Node& element, const char* name, std::string& spare) {
  xml::Node child = element.selectSingleNode(name);
  if (!child) vb::Raise(91);
  return child.textView(spare);
}

std::string_view RequiredAttributeView(const xml::Node& element, const char* name, std::string& spare) {
  std::optional<std::string_view> value = element.getAttributeView(name, spare);
  if (!value) vb::Raise(91);
  return *value;
}

// Records the error as the last error, then hands it to the shared error report with the name of
// the failing function.
void Report(const char* source, const vb::Error& e) {
  vb::SetLastErr(e);
  basKZMKitra::ReportError(source, e);
}

void LoadDocumentsBelow(ui::TreeControl& tree, const xml::Node& element, ui::TreeNode* parent,
                        const std::string& parentKey, const std::string& keySuffix);

// Loads the shared catalogue from the add-ins folder's TreeData folder on first use and keeps it
// until ReleaseTreeDocuments.
xml::Document& LibraryDocument() {
  if (!g_objLibraryDOM) {
    xml::Document library(xml::SelectionLanguage::XPath);
    library.load(basBranding::GetKZMPath(true) + "TreeData\\" + kLibraryFile);
    g_objLibraryDOM = library;
  }
  return *g_objLibraryDOM;
}

// Below the parent node when it is given, else below the node keyed parentKey (none: top level).
ui::TreeNode& AddTreeNode(ui::TreeControl& tree, ui::TreeNode* parent, const std::string& parentKey, std::string key,
                          std::string text, const std::string& imageKey, const char* kind) {
  // The same image index serves as the normal and the selected image. The tag set below is what
  // Prune, ShowNodeDescription and GetLibraryNode test.
  int image = static_cast<int>(TreeImageIndex(tree, imageKey));
  ui::TreeNode& node = parent ? tree.AddNode(*parent, std::move(key), std::move(text), image, image)
                              : tree.AddNode(parentKey, std::move(key), std::move(text), image, image);
  node.SetTag(kind);
  return node;
}

ui::TreeNode& AddTreeNode(ui::TreeControl& tree, const std::string& parentKey, std::string key, std::string text,
                          const std::string& imageKey, const char* kind) {
  return AddTreeNode(tree, nullptr, parentKey, std::move(key), std::move(text), imageKey, kind);
}

// Compares the last three characters without case: "Report.dot" gives the Word image and
// "Sheet.XLT" the Excel one, but "Report.dotx" ends in "otx" and gets the page image.
const std::string& DocumentImage(std::string_view file) {
  std::string_view ext = file.size() > 3 ? file.substr(file.size() - 3) : file;
  if (win::EqualAsciiNoCase(ext, "DOT")) return kWordImage;
  if (win::EqualAsciiNoCase(ext, "XLT")) return kExcelImage;
  return kPageImage;
}

// The product's text in the tree: groups of dated products, and evaluations, show the year.
std::string ProductText(const std::string& name, const std::string& year, const std::string& groupTitle) {
  // For example, year "20230415" in a dated group gives "Name (4/23)", year "2023" gives "Name
  // 2023", and an undated group keeps the name alone.
  bool dated = win::EqualAsciiNoCase(groupTitle, "Yarbel") ||
               win::EqualAsciiNoCase(groupTitle, "Disclosure Libraries") ||
               win::EqualAsciiNoCase(groupTitle, "Tovalon") || win::ContainsAsciiNoCase(name, "Evaluation");
  if (!dated) return name;
  if (year.size() == 8) {
    // yyyymmdd: the month without a leading zero, then the two-digit year.
    std::string month = year.substr(4, 2);
    if (month.size() == 2 && month[0] == '0') month.erase(0, 1);
    return name + " (" + month + "/" + year.substr(2, 2) + ")";
  }
  return name + " " + year;
}

// Current-only view: the year goes on when it is the largest registered for the key among the
// top-level groups' entries (or the only one). Keys are compared in code, never put in a query.
bool IsCurrentYear(const xml::Node& compare, const std::string& productKey, const std::string& year) {
  std::vector<std::string> versions;
  // Only top-level groups are searched, so entries in nested groups are not counted.
  xml::NodeList groups = compare.selectNodes("/KZMMSOfficeProductsStatus/ProductGroup");
  for (const xml::Node& group : groups) {
    for (const xml::Node& entry : group.selectNodes("ProductRegistryNode")) {
      xml::Node key = entry.selectSingleNode("ProductKey");
      if (!key || key.text() != productKey) continue;
      // An entry without a Version counts as an empty string, which never wins the comparison
      // below unless it is the only value.
      versions.push_back(entry.getAttribute("Version").value_or(""));
    }
  }
  if (versions.size() <= 1) return true;
  std::string largest = versions.front();
  for (const std::string& v : versions)
    if (win::ToAsciiUpper(v) > win::ToAsciiUpper(largest)) largest = v;
  return win::EqualAsciiNoCase(year, largest);
}

// The Product entries of the shared catalogue by acronym and year (missing attributes never match),
// so that looking up every product year reads it once. It belongs to the catalogue as loaded: a
// reload (a new first node) or another catalogue builds it again; released with the documents.
struct ProductIndex {
  xml::Node catalogue;
  xml::Node first;
  std::map<std::pair<std::string, std::string>, std::vector<xml::Node>> products;
};
// A single cache, so only one catalogue is indexed at a time.
ProductIndex g_libraryIndex;

const ProductIndex& IndexOf(const xml::Node& catalogue) {
  xml::Node first = catalogue.firstChild();
  // Reused only while it is the same catalogue node with the same first child; otherwise the index
  // is rebuilt below.
  if (g_libraryIndex.catalogue && g_libraryIndex.catalogue == catalogue && g_libraryIndex.first == first)
    return g_libraryIndex;
  g_libraryIndex = ProductIndex{catalogue, first, {}};
  for (const xml::Node& product : catalogue.selectNodes("/Library/Product")) {
    auto acronym = product.getAttribute("Acronym");
    auto year = product.getAttribute("Year");
    // Entries sharing an acronym and year stay in document order within the same vector.
    if (acronym && year) g_libraryIndex.products[{*acronym, *year}].push_back(product);
  }
  return g_libraryIndex;
}

// The catalogue's Product entries of one product year, in document order.
std::vector<xml::Node> CatalogueProducts(const xml::Node& catalogue, const std::string& productKey,
                                         const std::string& year) {
  // Only the cached shared catalogue is indexed; any other catalogue is scanned in full on each
  // call.
  if (g_objLibraryDOM && catalogue == *g_objLibraryDOM) {
    const ProductIndex& index = IndexOf(catalogue);
    auto it = index.products.find({productKey, year});
    return it == index.products.end() ? std::vector<xml::Node>() : it->second;
  }
  std::vector<xml::Node> out;
  for (const xml::Node& product : catalogue.selectNodes("/Library/Product"))
    if (product.getAttribute("Acronym") == productKey && product.getAttribute("Year") == year) out.push_back(product);
  return out;
}

void LoadInstalledProduct(ui::TreeControl& tree, const xml::Node& entry, const xml::Node& compare,
                          const std::string& groupTitle, const std::string& productKey, const std::string& year,
                          const std::string& ownCatalogue) {
  // Without a comparison copy, the years are compared within the entry's own document.
  if (basKZMKitra::Settings().showCurrentOnly &&
      !IsCurrentYear(compare ? compare : xml::Node(entry.ownerDocument()), productKey, year))
    return;
  xml::Node catalogue;
  std::string suffix;
  // The own catalogue is the TemplatePath folder's library file, loaded fresh on each call; its
  // path goes into every key below so ResolveNodeKey can load it again.
  if (basBranding::FileExists(ownCatalogue)) {
    xml::Document own(xml::SelectionLanguage::XPath);
    own.load(ownCatalogue);
    catalogue = own;
    suffix = std::string(1, kKeySeparator) + ownCatalogue;
  } else {
    catalogue = LibraryDocument();
  }
  for (const xml::Node& product : CatalogueProducts(catalogue, productKey, year)) {
    // The year shown comes from the catalogue's Year attribute, and the name is trimmed.
    std::string text = ProductText(vb::Trim(ChildText(product, "Name")), RequiredAttribute(product, "Year"), groupTitle);
    std::string key = RequiredAttribute(product, "Guid") + suffix;
    // The same product year reached twice (both hives, two groups): the first node stays.
    if (tree.FindNode(key)) continue;
    ui::TreeNode& node = AddTreeNode(tree, groupTitle, key, text, kProductImage, NodeKindProduct);
    // The documents below carry the same key suffix, so they resolve to the same catalogue.
    LoadDocumentsBelow(tree, product, &node, node.Key(), suffix);
  }
}

// Removes products and groups left without content, deepest first. Children are always added
// after their parents, so one walk from the last node to the first sees every node after all of
// its descendants.
void Prune(ui::TreeControl& tree) {
  // Node indices run from 1 to NodeCount; group nodes also carry the product tag, so groups left
  // empty are removed as well.
  for (long i = tree.NodeCount(); i >= 1; --i) {
    ui::TreeNode& node = tree.Node(i);
    if (node.Tag() == NodeKindProduct && node.Children() == 0) tree.RemoveNode(i);
  }
}

// The publisher's web domain: the host of the caption file's web address, without "www.".
std::string WebDomain() {
  if (!xmlCaptionLoaderManager::IsCaptionsLoaded()) xmlCaptionLoaderManager::xmlCaptionLoader();
  std::string address = xmlCaptionLoaderManager::GetWebOnTheWeb2();
  size_t scheme = address.find("://");
  std::string host = scheme == std::string::npos ? address : address.substr(scheme + 3);
  host = host.substr(0, host.find_first_of("/?#:"));
  if (win::EqualAsciiNoCase(host.substr(0, std::min<size_t>(host.size(), 4)), "www.")) host.erase(0, 4);
  return host.empty() ? std::string(kDefaultWebDomain) : host;
}

void AddWebGroup(ui::ListBar& listBar) {
  std::string company = basBranding::GetCompanyID();
  // The sister company is shown as "NVQ". The group key is the company ID plus "net", and the
  // group goes after all existing groups.
  std::string name = company == basBranding::kSisterCompany ? std::string("NVQ") : company;
  listBar.AddGroup(listBar.GroupCount() + 1, company + "net", name + " " + WebDomain(),
                   static_cast<int>(ListBarImageIndex(listBar, kWebImage)));
}

// The "*.ico" files of the add-ins folder's "Images\", as (key, picture) in listing order.
template <typename Add>
void LoadImages(Add add) {
  std::vector<std::string> files;
  long count = 0;
  // Lists only the Images folder itself, with no content filter.
  FindFiles(basBranding::GetKZMPath(true) + "Images\\", "*.ico", "", false, files, count, false);
  for (long i = 0; i < count && i < static_cast<long>(files.size()); ++i) {
    std::string name = basBranding::GetFileName(files[static_cast<size_t>(i)]);
    ui::Picture picture = basBranding::LoadBrandedPicture(name);
    // A picture that fails to load stops the rest of the images; the caller's handler reports it.
    if (!picture) vb::Raise(481);  // Invalid picture
    // Image indices are 1-based, in the order FindFiles lists the files.
    add(i + 1, name, picture);
  }
}

}  // namespace

void LoadTree(ui::TreeControl& tree, ui::ListBar* listBar, bool bAllOfferings, bool bRefresh) {
  try {
    // A refresh clears the list bar flag, the tree images and the list bar groups so that all
    // three are built again below.
    if (bRefresh) {
      g_bListBarLoaded = false;
      tree.Images().Clear();
      if (listBar) listBar->ClearGroups();
    }
    tree.ClearNodes();
    // The all-offerings view reloads the tree images on every call but leaves the list bar images
    // alone.
    if (bAllOfferings) {
      LoadTreeImages(tree);
    } else if (!g_bListBarLoaded) {
      if (listBar) LoadListBarImages(*listBar);
      LoadTreeImages(tree);
    }
    // Loads the shared catalogue up front, so a failure to load it is reported by this function.
    LibraryDocument();

    xml::Node status, compare;
    if (bAllOfferings) {
      bool vraxOnly = false, allProducts = true;
      xml::Document offerings(xml::SelectionLanguage::XPath);
      // The all-offerings document is built fresh on every call and never cached.
      offerings.loadXML(clsKZMProductStatus().sGetProductStatusXML(vraxOnly, allProducts));
      status = offerings;
    } else {
      // The scanned status is cached until ResetProductStatus or ReleaseTreeDocuments.
      if (!g_objStatusDOM) {
        bool vraxOnly = false, allProducts = false;
        xml::Document scanned(xml::SelectionLanguage::XPath);
        scanned.loadXML(clsKZMProductStatus().sGetProductStatusXML(vraxOnly, allProducts));
        g_objStatusDOM = scanned;
      }
      status = *g_objStatusDOM;
      // IsCurrentYear compares versions in this separate copy, reloaded from the cached document's
      // serialized XML.
      if (basKZMKitra::Settings().showCurrentOnly) {
        xml::Document copy(xml::SelectionLanguage::XPath);
        copy.loadXML(g_objStatusDOM->xml());
        compare = copy;
      }
    }

    LoadProductGroups(status.selectNodes("KZMMSOfficeProductsStatus/ProductGroup"), tree, listBar, bAllOfferings,
                      compare, "");
    // The web group goes after the product groups, and only on the first load since the last
    // refresh.
    if (!g_bListBarLoaded && listBar) AddWebGroup(*listBar);
    // All-offerings product nodes have no children, so pruning would remove them.
    if (!bAllOfferings) Prune(tree);
    // If an error is caught below, this line is skipped and the flag keeps its earlier value.
    g_bListBarLoaded = true;
  } catch (const vb::Error& e) {
    Report("TreeSupport.LoadTree", e);
    basKZMKitra::EndKitraProcess();
  }
}

void LoadProductGroups(const xml::NodeList& groups, ui::TreeControl& tree, ui::ListBar* listBar, bool bAllOfferings,
                       const xml::Node& compare, const std::string& parentKey) {
  try {
    for (const xml::Node& group : groups) {
      std::string title = vb::Trim(ChildText(group, "Title"));
      std::string iconLarge = vb::Trim(ChildText(group, "IconLarge"));
      std::string titleShort = vb::Trim(ChildText(group, "TitleShort"));
      std::string iconSmall = vb::Trim(ChildText(group, "IconSmall"));
      // Recursive calls pass no list bar, so only top-level groups become list bar groups.
      if (listBar && !g_bListBarLoaded)
        listBar->AddGroup(listBar->GroupCount() + 1, title, titleShort,
                          static_cast<int>(ListBarImageIndex(*listBar, iconLarge)));
      // The group node is keyed by its title and tagged as a product, so Prune removes it when it
      // is left empty.
      AddTreeNode(tree, parentKey, title, title, iconSmall, NodeKindProduct).SetExpanded(true);
      // Nested groups are added before this group's own products.
      LoadProductGroups(group.selectNodes("ProductGroup"), tree, nullptr, bAllOfferings, compare, title);

      for (const xml::Node& entry : group.selectNodes("ProductRegistryNode")) {
        std::string productKey = vb::Trim(ChildText(entry, "ProductKey"));
        std::string year = vb::Trim(RequiredAttribute(entry, "Version"));
        // TemplatePath is joined to the file name without adding a separator.
        std::string ownCatalogue = vb::Trim(ChildText(entry, "TemplatePath")) + kLibraryFile;
        if (bAllOfferings) {
          std::string key = productKey + kKeySeparator + RequiredAttribute(entry, "numProdClassID");
          std::string name = ChildText(entry, "ProductName");
          // Node keys must be unique, so a product already in the tree is skipped.
          if (tree.FindNode(key)) continue;  // listed in two groups: the first node stays
          AddTreeNode(tree, title, key, name, kProductImage, NodeKindProduct);
        } else if (win::EqualAsciiNoCase(RequiredAttribute(entry, "Installed"), "True")) {
          LoadInstalledProduct(tree, entry, compare, title, productKey, year, ownCatalogue);
        }
      }
    }
  } catch (const vb::Error& e) {
    Report("TreeSupport.LoadProductGroups", e);
    basKZMKitra::EndKitraProcess();
  }
}

void LoadTreeDocuments(ui::TreeControl& tree, const xml::Node& element, const std::string& parentKey,
                       const std::string& keySuffix) {
  // When no node has parentKey, the parent is null and AddTreeNode looks the key up again itself.
  LoadDocumentsBelow(tree, element, tree.FindNode(parentKey), parentKey, keySuffix);
}

namespace {

// LoadTreeDocuments with the parent node found (null: adding below parentKey raises as it does).
void LoadDocumentsBelow(ui::TreeControl& tree, const xml::Node& element, ui::TreeNode* parent,
                        const std::string& parentKey, const std::string& keySuffix) {
  try {
    std::string spare;
    for (const xml::Node& child : element.children()) {
      // Text and comment nodes are skipped; other element names are skipped together with all
      // their children.
      if (child.nodeType() != xml::NodeType::Element) continue;
      std::string_view name = child.nodeNameView(spare);
      bool folder = win::EqualAsciiNoCase(name, "Folder");
      if (!folder && !win::EqualAsciiNoCase(name, "Document")) continue;
      // Each view taken with spare is copied or used before the next call that passes spare.
      std::string_view guid = RequiredAttributeView(child, "Guid", spare);
      std::string key;
      key.reserve(guid.size() + keySuffix.size());
      key.append(guid).append(keySuffix);
      std::string text = vb::Trim(ChildTextView(child, "Name", spare));
      const std::string& image = folder ? kFolderImage : DocumentImage(ChildTextView(child, "File", spare));
      ui::TreeNode& node = AddTreeNode(tree, parent, parentKey, std::move(key), std::move(text), image,
                                       folder ? NodeKindFolder : NodeKindDocument);
      // Depth-first, so every node is added after its parent, which Prune relies on.
      LoadDocumentsBelow(tree, child, &node, node.Key(), keySuffix);
    }
  } catch (const vb::Error& e) {
    // An error ends only this level: the caller's loop goes on with the next sibling, and the
    // process is not ended here.
    Report("TreeSupport.LoadTreeDocuments", e);
  }
}

}  // namespace

void LoadTreeImages(ui::TreeControl& tree) {
  try {
    // Adds to the existing tree images without clearing them; LoadTree clears them on a refresh.
    LoadImages([&](long index, const std::string& key, const ui::Picture& picture) {
      tree.Images().Add(index, key, picture);
    });
  } catch (const vb::Error& e) {
    Report("TreeSupport.LoadTreeImages", e);
    basKZMKitra::EndKitraProcess();
  }
}

void LoadListBarImages(ui::ListBar& listBar) {
  try {
    listBar.Images().Clear();
    // The list bar images are cleared first, so reloading them does not duplicate keys.
    LoadImages([&](long index, const std::string& key, const ui::Picture& picture) {
      listBar.Images().Add(index, key, picture);
    });
  } catch (const vb::Error& e) {
    Report("TreeSupport.LoadListBarImages", e);
    basKZMKitra::EndKitraProcess();
  }
}

long TreeImageIndex(ui::TreeControl& tree, const std::string& imageKey) { return tree.Images().IndexOfKey(imageKey); }

long ListBarImageIndex(ui::ListBar& listBar, const std::string& imageKey) {
  return listBar.Images().IndexOfKey(imageKey);
}

void ShowNodeDescription(const ui::TreeNode& node) {
  TemplateTree* window = basKZMKitra::MainWindow();
  if (window) {
    // The flag stays set only while the tool is updated, and it is cleared again if that update
    // throws.
    basKZMKitra::g_bToolsUpdating = true;
    try {
      // New is enabled only for document nodes.
      window->tbMain.Tools("ID_NEW").SetEnabled(node.Tag() == NodeKindDocument);
    } catch (...) {
      basKZMKitra::g_bToolsUpdating = false;
      throw;
    }
    basKZMKitra::g_bToolsUpdating = false;
  }
  xml::Node entry = GetLibraryNode(node);
  // Groups and products have no catalogue entry, so their description is empty.
  std::string description = entry ? vb::Trim(ChildText(entry, "Desc")) : std::string();
  std::string shown;
  for (char c : description) {
    shown += c;
    // Ampersands are doubled so that the label shows them as text: "R&D" becomes "R&&D".
    if (c == '&') shown += '&';
  }
  if (window) (*window)["lblDesc"].SetCaption(shown);
}

void GetLibraryNode(const ui::TreeNode& node, xml::Node& libraryNode) {
  libraryNode = xml::Node();
  const char* query = nullptr;
  // Only folder and document nodes are looked up; for any other node the result stays empty.
  if (node.Tag() == NodeKindFolder)
    query = "//Folder[@Guid=$guid]";
  else if (node.Tag() == NodeKindDocument)
    query = "//Document[@Guid=$guid]";
  if (!query) return;
  std::string identifier;
  bool ownCatalogue = false;
  xml::Document catalogue = ResolveNodeKey(node.Key(), identifier, ownCatalogue);
  // The Guid is bound as a query variable rather than written into the query text.
  libraryNode = catalogue.selectSingleNode(query, {{"guid", identifier}});
}

xml::Node GetLibraryNode(const ui::TreeNode& node) {
  xml::Node entry;
  GetLibraryNode(node, entry);
  return entry;
}

// For example, "{id}`T\KZM Library.xml" gives the identifier "{id}" and loads that file fresh; a
// key without the separator gives the whole key and the cached shared catalogue.
xml::Document ResolveNodeKey(const std::string& nodeKey, std::string& identifier, bool& ownCatalogue) {
  size_t at = nodeKey.find(kKeySeparator);
  if (at == std::string::npos) {
    identifier = nodeKey;
    ownCatalogue = false;
    return LibraryDocument();
  }
  identifier = nodeKey.substr(0, at);
  ownCatalogue = true;
  xml::Document own(xml::SelectionLanguage::XPath);
  own.load(nodeKey.substr(at + 1));
  return own;
}

bool HasVQNProducts() {
  // False until the status has been scanned; only entries in top-level groups are checked.
  if (!g_objStatusDOM) return false;
  return static_cast<bool>(
      g_objStatusDOM->selectSingleNode("KZMMSOfficeProductsStatus/ProductGroup/ProductRegistryNode[@VQNType='True']"));
}

// The next LoadTree in the installed view scans the product status again.
void ResetProductStatus() { g_objStatusDOM.reset(); }

void ReleaseTreeDocuments() {
  g_objStatusDOM.reset();
  g_objLibraryDOM.reset();
  // The index also holds nodes of the released catalogue, so it is emptied with it.
  g_libraryIndex = ProductIndex{};
}

void FindFiles(const std::string& folder, const std::string& pattern, const std::string& text, bool exclude,
               std::vector<std::string>& files, long& count, bool recurse) {
  for (const win::FindData& found : win::FindFiles(folder + pattern)) {
    // Matching files come first and subfolders are listed afterwards. With text given, exclude
    // false keeps files containing it and exclude true keeps files that do not.
    if (found.name == "." || found.name == ".." || (found.attributes & win::FILE_ATTRIBUTE_DIRECTORY)) continue;
    std::string path = folder + found.name;
    if (!text.empty() && FileContains(path, text) == exclude) continue;
    // The first character of each path is upper-cased; count goes up alongside files across every
    // level of recursion.
    path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    files.push_back(path);
    ++count;
  }
  if (!recurse) return;
  for (const win::FindData& found : win::FindFiles(folder + "*")) {
    if (found.name == "." || found.name == ".." || !(found.attributes & win::FILE_ATTRIBUTE_DIRECTORY)) continue;
    FindFiles(folder + found.name + "\\", pattern, text, exclude, files, count, recurse);
  }
}

// An unreadable file, or any exception, counts as not containing the text, so an exclude search
// keeps such files.
bool FileContains(const std::string& path, const std::string& text) {
  try {
    std::string content;
    if (!win::ReadFileBytes(path, &content)) return false;
    return win::ContainsAsciiNoCase(content, text);
  } catch (...) {
    return false;
  }
}

}  // namespace TreeSupport
