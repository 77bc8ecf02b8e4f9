// The latest-version report and the registry routines behind it.
#include <algorithm>
#include <string>
#include <vector>

#include "app/basKZMKitra.h"
#include "app/forms.h"
#include "shared/branding.h"
#include "shared/files.h"
#include "vb/error.h"
#include "vb/fileio.h"
#include "vb/strings.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/shellexec.h"

namespace basKZMKitra {

namespace {

constexpr win::REGSAM kReadRights = win::KEY_QUERY_VALUE | win::KEY_ENUMERATE_SUB_KEYS | win::KEY_NOTIFY;
constexpr const char* kNoProductsRow = "<tr><td>There are no products installed in this category.</td></tr>";

// Title and version go into the page as the registry gives them.
std::string RowText(const std::string& title, const std::string& version) {
  return "<tr><td>" + title + "</td><td>" + version + "</td></tr>";
}

}  // namespace

std::int32_t EnumSubKeyName(win::HKEY key, std::int32_t index, std::string& name, std::int32_t& nameLength) {
  std::string buffer(2048, '\0');
  win::DWORD cch = static_cast<win::DWORD>(buffer.size());
  win::LONG rc = win::RegEnumKeyEx(key, static_cast<win::DWORD>(index), buffer.data(), &cch);
  if (rc == win::ERROR_SUCCESS) {
    buffer.resize(std::min<std::size_t>(cch, buffer.size()));
    name = basBranding::TrimAtNull(buffer);
    nameLength = static_cast<std::int32_t>(cch);
  }
  return static_cast<std::int32_t>(rc);
}

std::vector<std::string> SubKeyNames(win::HKEY key) {
  std::vector<std::string> names;
  for (std::int32_t i = 0;; ++i) {
    std::string name;
    std::int32_t length = 0;
    std::int32_t rc = EnumSubKeyName(key, i, name, length);
    if (rc == win::ERROR_MORE_DATA) continue;  // a name beyond the buffer: passed over
    if (rc != 0) break;                        // the end (259), or a key that cannot be read
    names.push_back(name);
  }
  return names;
}

std::int32_t QueryRegValue(win::HKEY key, const std::string& valueName, com::Variant& value) {
  win::DWORD type = 0, size = 0;
  win::LONG rc = win::RegQueryValueEx(key, valueName.c_str(), &type, nullptr, &size);
  if (rc != win::ERROR_SUCCESS) return static_cast<std::int32_t>(rc);
  if (type == win::REG_SZ) {
    std::string data(size, '\0');
    rc = win::RegQueryValueEx(key, valueName.c_str(), &type, reinterpret_cast<win::BYTE*>(data.data()), &size);
    if (rc == win::ERROR_SUCCESS) {
      data.resize(std::min<std::size_t>(size, data.size()));
      // the closing NUL, when the value has one (an empty value may have none)
      if (!data.empty() && data.back() == '\0') data.pop_back();
      value = data;
    }
    return static_cast<std::int32_t>(rc);
  }
  if (type == win::REG_DWORD) {
    std::uint32_t number = 0;
    size = sizeof number;
    rc = win::RegQueryValueEx(key, valueName.c_str(), &type, reinterpret_cast<win::BYTE*>(&number), &size);
    if (rc == win::ERROR_SUCCESS) value = static_cast<std::int32_t>(number);
    return static_cast<std::int32_t>(rc);
  }
  return -1;
}

std::string ReadMachineValue(const std::string& keyPath, const std::string& valueName) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "Software\\KZM\\" + keyPath, 0, kReadRights, &key) !=
      win::ERROR_SUCCESS)
    return {};
  com::Variant value;
  std::string text;
  if (QueryRegValue(key, valueName, value) == 0) text = value.ToString();
  win::RegCloseKey(key);
  return text;
}

std::string BuildVersionRows(std::string& familyKey) {
  win::HKEY family = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\" + familyKey, 0, kReadRights, &family) !=
      win::ERROR_SUCCESS)
    return {};
  std::vector<std::string> rows;
  const std::string company = basBranding::GetCompanyID();
  for (const std::string& product : SubKeyNames(family)) {
    const std::string productPath = "SOFTWARE\\KZM\\" + familyKey + "\\" + product;
    std::string title = ReadMachineValue(familyKey + "\\" + product, "Title");
    std::string latest;
    win::HKEY productKey = 0;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, productPath, 0, kReadRights, &productKey) == win::ERROR_SUCCESS) {
      for (const std::string& year : SubKeyNames(productKey))
        if (year > latest && year[0] == '2') latest = year;
      win::RegCloseKey(productKey);
    }
    const std::string productCompany =
        basBranding::RegGetString(win::HKEY_LOCAL_MACHINE, productPath, "KZM_Company_Acronym", "");
    const bool included = company == basBranding::kDefaultCompany
                              ? (productCompany.empty() || productCompany == basBranding::kDefaultCompany)
                              : productCompany == company;
    if (!included) continue;
    // Without a year there is no version to read.
    std::string version =
        latest.empty() ? std::string() : ReadMachineValue(familyKey + "\\" + product + "\\" + latest + "\\CurrentVersion", "");
    rows.push_back(RowText(title, version));
  }
  win::RegCloseKey(family);
  std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
    return vb::StrComp(a, b, vb::vbTextCompare) < 0;
  });
  std::string out;
  for (const std::string& r : rows) out += r;
  return out.empty() ? std::string(kNoProductsRow) : out;
}

void ShowLatestVersionReport() {
  std::string yarbel = "Yarbel", velmora = "Velmora";
  std::string page =
      "<html><title>Latest Version Report</title><body><p align=center><b>Latest Version Report</b></p><table><tr>"
      "<th>Installed Product Name</th><th>Latest Version</th></tr><tr/><tr><td><b>Yarbel</b></td><td/></tr>";
  page += BuildVersionRows(yarbel);
  page += "<tr/><tr><td><b>Ombrel</b></td><td/></tr>";
  page += BuildVersionRows(velmora);
  page += "</table>";
  if (basBranding::GetCompanyID() == basBranding::kDefaultCompany)
    page += "<p><b>Note: Products not updated since 2003 will not be listed.<b></p>";
  page += "</body></html>";

  const std::string tempFolder = basBranding::TrimAtNull(win::GetTempPath(), 260);
  const std::string path = tempFolder + "VersionReport.htm";
  const int file = vb::FreeFile();
  vb::Open(path, vb::OpenMode::Output, file);
  try {
    vb::Print(file, page);
  } catch (...) {
    vb::Close(file);
    throw;
  }
  vb::Close(file);

  TemplateTree* main = MainWindow();
  const ui::HWND owner = main ? main->hWnd() : 0;
  if (win::ShellExecute(owner, "open", path, "0", tempFolder, ui::SW_SHOWMAXIMIZED) <= 32)
    vb::Raise(53, "basKZMKitra.ShowLatestVersionReport", "File not found: " + path);
}

}  // namespace basKZMKitra
