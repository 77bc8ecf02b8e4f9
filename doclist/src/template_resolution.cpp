// Template resolution: product installation records, successor products, the library catalogue,
// the document map, the package choice and the folder search.
//
// Texts from the request are only ever compared with attribute and element values here; they never
// become part of a selection expression, and a file pattern built from them stays in the folder.
#include <exception>
#include <string>

#include "doclist/doc_list_builder.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/registry.h"

namespace doclist {

namespace {

struct Successor {
  const char* oldAcronym;
  const char* newAcronym;
};
constexpr Successor kSuccessors[] = {
    {"KUV", "TEJ"}, {"KUW", "MIF"}, {"KUX", "DWO"}, {"KUZ", "FYT"}, {"KUY", "JEK"},
};

constexpr const char* kProductsKey = "SOFTWARE\\KZM\\Velmora\\";
constexpr const char* kLibraryFile = "KZM Library.xml";
constexpr const char* kDocMapFile = "KzmDocMap.xml";

bool HasAttribute(const xml::Node& element, const char* name, std::string_view value) {
  std::optional<std::string> v = element.getAttribute(name);
  return v && *v == value;
}

// The first child element of that name, or Nothing.
xml::Node FirstChildElement(const xml::Node& parent, std::string_view name) {
  for (xml::Node c = parent.firstChild(); c; c = c.nextSibling())
    if (c.nodeType() == xml::NodeType::Element && c.nodeName() == name) return c;
  return {};
}

bool IsBelowProduct(const xml::Node& node, const std::string& acronym) {
  for (xml::Node p = node.parentNode(); p && p.nodeType() == xml::NodeType::Element; p = p.parentNode())
    if (p.nodeName() == "Product" && HasAttribute(p, "Acronym", acronym)) return true;
  return false;
}

}  // namespace

std::string CDocListBuilder::ReadMachineString(std::string_view keyPath, std::string_view valueName) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, keyPath, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return {};
  win::BYTE buffer[512];
  win::DWORD size = sizeof buffer;
  win::DWORD type = 0;
  std::string name(valueName);
  win::LONG rc = win::RegQueryValueEx(key, name.empty() ? nullptr : name.c_str(), &type, buffer, &size);
  win::RegCloseKey(key);
  if (rc != win::ERROR_SUCCESS || size > sizeof buffer) return {};
  std::string text(reinterpret_cast<const char*>(buffer), size);
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

std::string CDocListBuilder::FindProductInstall(std::string& acronym, std::string& installedVersion) {
  for (const Successor& s : kSuccessors) {
    if (acronym != s.oldAcronym) continue;
    std::string successor = s.newAcronym;
    std::string folder = FindProductInstall(successor, installedVersion);
    if (!folder.empty() && TextLess("2007", installedVersion)) {
      acronym = successor;
      return folder;
    }
    break;
  }
  installedVersion.clear();
  // The acronym names one key below the products key, never a path of keys.
  if (acronym.empty() || acronym.find('\\') != std::string::npos) return {};
  std::string productKey = kProductsKey + acronym;
  std::string year = ReadMachineString(productKey, "LatestYear");
  if (year.empty()) return {};
  std::string folder = ReadMachineString(productKey + "\\" + year + "\\InstallDefaults", "AppPath2");
  installedVersion = ReadMachineString(productKey + "\\" + year + "\\CurrentVersion", "");
  return folder;
}

std::string CDocListBuilder::ResolveNewDocument(std::string templateId, const std::string& folder,
                                                std::string& contentVersion, const std::string& acronym) {
  xml::Document catalogue;
  if (!NewDomDocument(&catalogue)) return {};
  if (!catalogue.load(folder + kLibraryFile)) return {};

  xml::Document docMap;
  if (!NewDomDocument(&docMap)) return {};
  docMap.setProperty("SelectionLanguage", "XPath");
  if (docMap.load(folder + kDocMapFile)) {
    std::string package;
    auto cached = m_mapPackages.find(acronym);
    if (cached != m_mapPackages.end())
      package = cached->second;
    else
      package = ChoosePackage(catalogue, acronym);
    m_mapPackages[acronym] = package;
    if (!package.empty()) templateId = FindDocumentInPackage(templateId, docMap, package);
  }

  templateId = win::ToAsciiLower(templateId);
  std::string file;
  bool foundFile = false;
  for (const xml::Node& f : catalogue.getElementsByTagName("File")) {
    xml::Node parent = f.parentNode();
    if (parent && parent.nodeType() == xml::NodeType::Element && parent.nodeName() == "Document" &&
        HasAttribute(parent, "DocID", templateId)) {
      file = f.text();
      foundFile = true;
      break;
    }
  }
  if (!foundFile) return {};
  for (const xml::Node& d : catalogue.getElementsByTagName("Document")) {
    if (!HasAttribute(d, "DocID", templateId)) continue;
    std::optional<std::string> version = d.getAttribute("ContentVersion");
    if (!version) return {};
    contentVersion = *version;
    return file;
  }
  return {};
}

std::string CDocListBuilder::ChoosePackage(const xml::Document& catalogue, const std::string& acronym) {
  std::vector<xml::Node> headings;
  for (const xml::Node& folder : catalogue.getElementsByTagName("Folder")) {
    if (!HasAttribute(folder, "PackageHeading", "true") || !IsBelowProduct(folder, acronym)) continue;
    for (xml::Node c = folder.firstChild(); c; c = c.nextSibling())
      if (c.nodeType() == xml::NodeType::Element && c.nodeName() == "Name") headings.push_back(c);
  }
  std::string title;
  for (const xml::Node& product : catalogue.getElementsByTagName("Product")) {
    if (!HasAttribute(product, "Acronym", acronym)) continue;
    xml::Node name = FirstChildElement(product, "Name");
    if (name) title = name.text();
    break;
  }
  if (headings.empty()) return kCorePackage;
  if (headings.size() == 1) return headings.front().text();
  std::string chosen;
  if (AskForPackage(title, xml::NodeList(std::move(headings)), &chosen)) return chosen;
  return kCorePackage;
}

std::string CDocListBuilder::FindDocumentInPackage(const std::string& templateId, const xml::Document& docMap,
                                                   const std::string& package) {
  xml::NodeList docs = docMap.getElementsByTagName("Doc");
  // The parents of the entries of this document (Ids compared exactly); their Doc children are its
  // packages.
  std::vector<xml::Node> parents;
  for (const xml::Node& d : docs)
    if (HasAttribute(d, "Id", templateId)) parents.push_back(d.parentNode());
  for (const xml::Node& d : docs) {  // document order
    xml::Node parent = d.parentNode();
    bool sibling = false;
    for (const xml::Node& p : parents) sibling = sibling || p == parent;
    if (!sibling || !HasAttribute(d, "Package", package)) continue;
    std::optional<std::string> docId = d.getAttribute("Id");
    return docId ? *docId : templateId;
  }
  return templateId;
}

std::string CDocListBuilder::FindTemplateFile(const std::string& name, const std::string& folder, bool bIsFileName) {
  std::string stem = name;
  if (!bIsFileName) {
    // The title's leading code: the text before its first colon (the whole title without one).
    size_t colon = stem.find(':');
    if (colon != std::string::npos) stem.resize(colon);
    if (stem.compare(0, 9, "APPENDIX ") == 0) stem.erase(0, 9);
  }
  // The search stays in the template folder; an empty code would match any file.
  if (stem.empty() || stem.find_first_of("\\/:") != std::string::npos || stem == "." || stem == "..")
    return {};
  if (!bIsFileName) stem += "*.*";
  try {
    for (const win::FindData& entry : win::FindFiles(folder + stem)) {
      if ((entry.attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      if (entry.name == "." || entry.name == "..") continue;
      return entry.name;
    }
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace doclist
