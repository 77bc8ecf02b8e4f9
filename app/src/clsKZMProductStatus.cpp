// The product status: catalogue order groups that qualify for the company, each with the product
// years found in the installation records (or, in catalogue mode, one entry per offering page).
#include "app/clsKZMProductStatus.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "app/basKZMKitra.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "vb/convert.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "win/ascii_case.h"
#include "win/files.h"
#include "win/library.h"
#include "win/xml_escape.h"
#include "xml/dom.h"

namespace clsKZMProductStatusImpl {

std::vector<std::pair<std::string, std::string>>& g_VQNProducts() {
  static std::vector<std::pair<std::string, std::string>> list;
  return list;
}

}  // namespace clsKZMProductStatusImpl

namespace {

constexpr win::REGSAM kReadRights = win::KEY_QUERY_VALUE | win::KEY_ENUMERATE_SUB_KEYS | win::KEY_NOTIFY;

const char* const kFragments[9] = {
    "",
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><KZMMSOfficeProductsStatus>",
    "<ProductGroup><Title><![CDATA[?Title?]]></Title><TitleShort><![CDATA[?TitleShort?]]></TitleShort>"
    "<IconLarge><![CDATA[?IconLarge?]]></IconLarge><IconSmall><![CDATA[?IconSmall?]]></IconSmall>",
    "<ProductRegistryNode Version=\"?yyyy?\" Installed=\"?Installed?\" VQNType=\"?VQNType?\" "
    "LatestFlag=\"?latest?\" numProdClassID=\"?numProdClassID?\"><ProductKey><![CDATA[?Node?]]></ProductKey>",
    "<ProductName><![CDATA[?ProductName?]]></ProductName>",
    "<TemplatePath><![CDATA[?TemplatePath?]]></TemplatePath>",
    "</ProductRegistryNode>",
    "</ProductGroup>",
    "</KZMMSOfficeProductsStatus>",
};

bool IsVQNKey(const std::string& key) {
  return key == "VantrelLibrary" || key == "VantrelHaldric" || key == "VantrelTellan";
}

// Replaces every occurrence of the placeholder, ignoring case.
void ReplaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (i + placeholder.size() <= text.size() &&
        win::EqualAsciiNoCase(std::string_view(text).substr(i, placeholder.size()), placeholder)) {
      out += value;
      i += placeholder.size();
    } else {
      out += text[i++];
    }
  }
  text = std::move(out);
}

// Appends the text with each placeholder in it (compared ignoring case) replaced by its value, in one
// pass over the text: the values are never searched for placeholders.
void AppendFilled(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> fill,
                  std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    size_t at = text.find('?', i);
    if (at == std::string_view::npos) at = text.size();
    out.append(text, i, at - i);
    if (at == text.size()) break;
    i = at + 1;
    for (const auto& [placeholder, value] : fill) {
      if (win::EqualAsciiNoCase(text.substr(at, placeholder.size()), placeholder)) {
        out += value;
        i = at + placeholder.size();
        break;
      }
    }
    if (i == at + 1) out += '?';
  }
}

void AppendProductNode(const std::string& year, bool installed, const std::string& key, const std::string& path,
                       const std::string& name, bool latest, const std::string& classID, std::string& out) {
  const std::string escapedYear = win::EscapeXmlAttribute(year), escapedClassID = win::EscapeXmlAttribute(classID);
  const std::string cdataPath = win::CDataContent(path), cdataKey = win::CDataContent(key),
                    cdataName = win::CDataContent(name);
  for (int f = 3; f <= 6; ++f)
    AppendFilled(kFragments[f],
                 {{"?yyyy?", escapedYear},
                  {"?Installed?", installed ? "True" : "False"},
                  {"?VQNType?", key.find("Vantrel") != std::string::npos ? "True" : "False"},
                  {"?TemplatePath?", cdataPath},
                  {"?Node?", cdataKey},
                  {"?ProductName?", cdataName},
                  {"?latest?", latest ? "True" : "False"},
                  {"?numProdClassID?", escapedClassID}},
                 out);
}

// A value read through a fixed buffer: longer values count as missing; cut at the first NUL.
std::optional<std::string> ReadValue(win::HKEY root, const std::string& subKey, const char* name, win::DWORD size) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(root, subKey, 0, kReadRights, &key) != 0) return std::nullopt;
  std::string buffer(size, '\0');
  win::DWORD type = 0, cb = size;
  win::LONG rc = win::RegQueryValueEx(key, name, &type, reinterpret_cast<win::BYTE*>(buffer.data()), &cb);
  win::RegCloseKey(key);
  if (rc != 0) return std::nullopt;
  buffer.resize(std::min<win::DWORD>(cb, size));
  return basBranding::TrimAtNull(buffer);
}

// The names through one buffer of bufferSize characters, each cut at its first NUL.
std::vector<std::string> SubKeys(win::HKEY key, win::DWORD bufferSize) {
  std::vector<std::string> names;
  std::string buffer(bufferSize, '\0');
  for (win::DWORD i = 0;; ++i) {
    win::DWORD cch = bufferSize;
    if (win::RegEnumKeyEx(key, i, buffer.data(), &cch) != 0) break;
    std::string_view name(buffer.data(), std::min<win::DWORD>(cch, bufferSize));
    names.emplace_back(name.substr(0, name.find('\0')));
  }
  return names;
}

std::optional<long> WholeNumber(const std::string& text) {
  if (!vb::IsNumeric(text)) return std::nullopt;
  try {
    return vb::CLng(text);
  } catch (const vb::Error&) {
    return std::nullopt;  // out of range
  }
}

bool Qualifies(const xml::Node& group, const std::string& company) {
  if (company != basBranding::kDefaultCompany)
    return static_cast<bool>(group.selectSingleNode(".//Acronymn[@companyID=$c]", {{"c", company}}));
  return group.selectSingleNode(".//Acronymn[not(@companyID)]") ||
         group.selectSingleNode(".//Acronymn[@companyID='KZM']");
}

std::string RequiredAttribute(const xml::Node& node, const char* name) {
  std::optional<std::string> v = node.getAttribute(name);
  if (!v) vb::Raise(91);
  return *v;
}

// The tree-order server's text, when its library is installed; nothing otherwise.
std::optional<std::string> ServerText() {
  std::string addIns = basBranding::GetKZMPath(true);
  if (addIns.empty() || !basBranding::FileExists(addIns + "Quendrix.dll")) return std::nullopt;
  win::HMODULE module = win::LoadLibrary("Quendrix");
  if (!module) module = win::LoadLibrary(addIns + "Quendrix.dll");
  if (!module) return std::nullopt;
  using LengthFn = std::int32_t (*)();
  using TextFn = void (*)(char*);
  auto length = reinterpret_cast<LengthFn>(win::GetProcAddress(module, "GetXmlLength"));
  auto text = reinterpret_cast<TextFn>(win::GetProcAddress(module, "GetXml"));
  if (!length || !text) return std::nullopt;
  std::int32_t n = length();
  if (n < 0) return std::nullopt;
  // One more byte than the text, for the terminating NUL the server writes.
  std::string buffer(static_cast<size_t>(n) + 1, '\x01');
  text(buffer.data());
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

class StatusBuilder {
 public:
  StatusBuilder(bool vraxOnly, bool allProducts) : vraxOnly_(vraxOnly), allProducts_(allProducts) {
    company_ = basBranding::GetCompanyID();
    addIns_ = basBranding::GetKZMPath(true);
  }
  ~StatusBuilder() {
    for (auto& [where, f] : families_)
      if (f.key) win::RegCloseKey(f.key);
  }
  StatusBuilder(const StatusBuilder&) = delete;
  StatusBuilder& operator=(const StatusBuilder&) = delete;

  void AppendGroup(const xml::Node& group, std::string& out) {
    std::string text = kFragments[2];
    ReplaceAll(text, "?Title?", win::CDataContent(RequiredAttribute(group, "TreeTitle")));
    ReplaceAll(text, "?TitleShort?", win::CDataContent(RequiredAttribute(group, "TreeTitleShort")));
    ReplaceAll(text, "?IconLarge?", win::CDataContent(RequiredAttribute(group, "IconLarge")));
    ReplaceAll(text, "?IconSmall?", win::CDataContent(RequiredAttribute(group, "IconSmall")));
    if (!Qualifies(group, company_)) return;
    out += text;
    xml::NodeList nested = group.selectNodes("ProductTreeGroup");
    for (long i = 0; i < nested.length(); ++i) AppendGroup(nested.item(i), out);
    xml::NodeList products = group.selectNodes("Acronymn");
    for (long i = 0; i < products.length(); ++i) {
      if (allProducts_)
        AppendOffering(products.item(i), out);
      else
        AppendInstalled(products.item(i).text(), out);
    }
    out += kFragments[7];
  }

 private:
  void AppendOffering(const xml::Node& product, std::string& out) {
    std::string key = product.text();
    if (!basBranding::FileExists(addIns_ + "TreeData\\HTML\\" + key + ".htm")) return;
    AppendProductNode("2004", true, key, "N/A", RequiredAttribute(product, "Name"), true,
                      RequiredAttribute(product, "numProdClassID"), out);
  }

  void AppendInstalled(const std::string& key, std::string& out) {
    ScanFamily("Velmora", key, out);
    if (!vraxOnly_) ScanFamily("Yarbel", key, out);
  }

  void ScanFamily(const std::string& family, const std::string& key, std::string& out) {
    for (win::HKEY hive : {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE}) ScanHive(hive, family, key, out);
  }

  // A family's key in a hive and its product names: opened and read at the first product of the
  // scan looked for in it, kept to the scan's end, so that every product does not list them again.
  struct Family {
    win::HKEY key = 0;  // 0 when the family has no key in the hive
    std::vector<std::string> products;
  };
  const Family& FamilyIn(win::HKEY hive, const std::string& family) {
    auto [it, added] = families_.try_emplace({hive, family});
    Family& f = it->second;
    if (added && win::RegOpenKeyEx(hive, "Software\\KZM\\" + family, 0, kReadRights, &f.key) == 0)
      f.products = SubKeys(f.key, 2000);
    return f;
  }

  void ScanHive(win::HKEY hive, const std::string& family, const std::string& key, std::string& out) {
    std::string familyPath = "Software\\KZM\\" + family;
    const Family& f = FamilyIn(hive, family);
    if (!f.key) return;
    win::HKEY familyKey = f.key;
    for (const std::string& name : f.products) {
      if (name != key) continue;
      win::HKEY productKey = 0;
      if (win::RegOpenKeyEx(familyKey, name, 0, kReadRights, &productKey) != 0) continue;
      std::vector<std::string> years;
      for (const std::string& sub : SubKeys(productKey, 2000)) {
        if (sub == "CurrentVersion" || sub == "InstallDefaults") {
          // Older layout: the single year "2002", once.
          if (std::find(years.begin(), years.end(), "2002") == years.end()) years.push_back("2002");
          continue;
        }
        years.push_back(sub);
        if (IsVQNKey(key)) clsKZMProductStatusImpl::g_VQNProducts().emplace_back(sub, key);
      }
      win::RegCloseKey(productKey);
      if (years.empty()) continue;
      std::optional<long> latest;
      for (const std::string& y : years)
        if (std::optional<long> n = WholeNumber(y)) latest = latest ? std::max(*latest, *n) : *n;
      std::string title = vb::Trim(ReadValue(hive, familyPath + "\\" + name, "Title", 128).value_or(""));
      for (const std::string& y : years) {
        std::optional<long> n = WholeNumber(y);
        if (!n) continue;
        bool installed = false;
        std::string path;
        std::int32_t h = static_cast<std::int32_t>(hive);
        clsKZMProductStatus().GetYRBInfo(key, family, y, installed, path, h);
        AppendProductNode(y, installed, key, path, title, *n == *latest, "", out);
      }
    }
  }

  bool vraxOnly_, allProducts_;
  std::string company_, addIns_;
  std::map<std::pair<win::HKEY, std::string>, Family> families_;
};

std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// Version of the catalogue order copy in a folder; -1 when missing, unparsable, or without a
// numeric Version.
long CopyVersion(const std::string& folder) {
  xml::Document doc(xml::SelectionLanguage::XPath);
  if (!doc.load(WithBackslash(folder) + "TreeOrder.xml")) return -1;
  xml::Node root = doc.selectSingleNode("/KZMTree");
  if (!root) return -1;
  std::optional<std::string> version = root.getAttribute("Version");
  if (!version) return -1;
  return WholeNumber(*version).value_or(-1);
}

}  // namespace

std::string clsKZMProductStatus::sGetProductStatusXML(bool& bVraxOnly, bool& bAllProducts) {
  xml::Document order(xml::SelectionLanguage::XPath);
  if (std::optional<std::string> server = ServerText())
    order.loadXML(*server);
  else
    order.load(sGetTreeOrderXML());
  std::string out = kFragments[1];
  StatusBuilder builder(bVraxOnly, bAllProducts);
  xml::NodeList groups = order.selectNodes("/KZMTree/ProductTreeGroup");
  for (long i = 0; i < groups.length(); ++i) builder.AppendGroup(groups.item(i), out);
  return out + kFragments[8];
}

void clsKZMProductStatus::GetYRBInfo(const std::string& sProductType, const std::string& ProductGroup,
                                     const std::string& version, bool& bInstalled, std::string& appPath,
                                     std::int32_t& hHive) {
  std::string base = "Software\\KZM\\" + ProductGroup + "\\" + sProductType;
  std::optional<std::string> value;
  try {
    if (version == "2002")
      value = ReadValue(win::HKEY_LOCAL_MACHINE, base + "\\InstallDefaults", "AppPath2", 256);
    else if (std::optional<std::string> v = ReadValue(static_cast<win::HKEY>(static_cast<std::uint32_t>(hHive)),
                                                      base + "\\" + version + "\\InstallDefaults", "AppPath2", 256))
      value = vb::Trim(*v);
  } catch (const vb::Error&) {
    value.reset();
  }
  bInstalled = value.has_value();
  appPath = value.value_or("");
}

std::string clsKZMProductStatus::sGetTreeOrderXML() {
  if (std::optional<std::string> server = ServerText()) {
    xml::Document doc(xml::SelectionLanguage::XPath);
    doc.loadXML(*server);
    std::string path = win::GetTempPath() + "TreeOrder.xml";
    doc.save(path);
    return path;
  }
  std::vector<std::string> folders(1, basBranding::GetKZMPath(true) + "TreeData\\");
  std::vector<std::string> found;
  std::int32_t count = 0;
  nGetNestedKeyValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Yarbel", "InstallDefaults", "AppPath2", found, count);
  nGetNestedKeyValues("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\Velmora", "InstallDefaults", "AppPath2", found, count);
  for (std::int32_t i = 1; i <= count && i < static_cast<std::int32_t>(found.size()); ++i)
    folders.push_back(found[static_cast<size_t>(i)]);
  std::string best = folders[0];
  long bestVersion = CopyVersion(best);
  // A folder named twice holds the same copy: its order file is read once.
  std::set<std::string> read{WithBackslash(best)};
  for (size_t i = 1; i < folders.size(); ++i) {
    if (!read.insert(WithBackslash(folders[i])).second) continue;
    long v = CopyVersion(folders[i]);
    if (v > bestVersion) {
      best = folders[i];
      bestVersion = v;
    }
  }
  return WithBackslash(best) + "TreeOrder.xml";
}

std::int32_t clsKZMProductStatus::nGetNestedKeyValues(const std::string& pKey, const std::string& sSearchKey,
                                                      const std::string& sStringValueKey,
                                                      std::vector<std::string>& sRetValue, std::int32_t& nRetCount) {
  size_t slash = pKey.find('\\');
  std::string rootName = pKey.substr(0, slash), subPath = slash == std::string::npos ? "" : pKey.substr(slash + 1);
  win::HKEY root = 0;
  for (const char* name : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                           "HKEY_CURRENT_CONFIG"})
    if (rootName == name) root = win::RootKeyByName(name);
  win::HKEY key = 0;
  if (root == 0 || win::RegOpenKeyEx(root, subPath, 0, kReadRights, &key) != 0) return -1;
  for (const std::string& name : basKZMKitra::SubKeyNames(key)) {
    if (name == sSearchKey) {
      if (std::optional<std::string> value = ReadValue(key, name, sStringValueKey.c_str(), 2048)) {
        ++nRetCount;
        if (sRetValue.size() < static_cast<size_t>(nRetCount) + 1) sRetValue.resize(static_cast<size_t>(nRetCount) + 1);
        sRetValue[static_cast<size_t>(nRetCount)] = *value;
      }
    } else {
      nGetNestedKeyValues(pKey + "\\" + name, sSearchKey, sStringValueKey, sRetValue, nRetCount);
    }
  }
  win::RegCloseKey(key);
  return 259;
}
