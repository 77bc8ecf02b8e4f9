#include "sysinfo/scan_definition.h"
#include "sysinfo/sysinfo.h"
#include "sysinfo/text.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/shell.h"
#include "win/shellexec.h"
#include "win/sysinfo.h"
#include "win/version.h"

namespace sysinfo {

namespace {

constexpr int kShowMaximized = 3;  // SW_SHOWMAXIMIZED

void LibraryAnchor() {}

}  // namespace

CVersionInfo::CVersionInfo(const void* address) {
  moduleFileName_ = win::ModuleFileNameOf(address ? address : reinterpret_cast<const void*>(&LibraryAnchor));
  win::FileVersionInfo info;
  if (!moduleFileName_.empty() && win::GetFileVersionInfo(moduleFileName_, &info)) {
    hasVersion_ = true;
    auto it = info.strings.find("ProductVersion");
    if (it != info.strings.end()) productVersion_ = it->second;
  }
}

std::string CVersionInfo::GetProductVersion() const {
  return hasVersion_ ? productVersion_ : std::string("<no version info found>");
}

std::string CSysInfo::BrandText(std::string_view text, int mode) const {
  return sysinfo::BrandText(text, mode, m_strBrandCode.empty() ? std::string_view("KZM") : m_strBrandCode);
}

std::string CSysInfo::ReadFileBlock(std::string_view path, std::string_view note) const {
  return sysinfo::ReadFileBlock(path, note);
}

std::string CSysInfo::FormatReportLine(std::string_view line, bool full) const {
  return sysinfo::FormatReportLine(line, full);
}

std::string CSysInfo::GroupDigits(std::string_view digits, int width) const { return sysinfo::GroupDigits(digits, width); }

std::string CSysInfo::ReportFileName() const { return BrandText("KZMSysInfo.txt", 0); }

void CSysInfo::PrepareFolders(const void* moduleAddress) {
  m_strWindowsPath = WithBackslash(win::GetWindowsDirectory());
  m_strSystemPath = WithBackslash(win::GetSystemDirectory());
  m_strProductPath = WithBackslash(m_strProductPath);
  CRegistryHelper registry;
  m_strProgramFilesPath = WithBackslash(registry.GetStringValue(
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir", "C:\\Program Files"));
  m_strCommonFilesPath = WithBackslash(registry.GetStringValue(
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CommonFilesDir",
      "C:\\Program Files\\Common Files"));
  if (!win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &m_strMyDocumentsPath)) m_strMyDocumentsPath.clear();
  if (!win::SHGetSpecialFolderPath(win::CSIDL_COMMON_DOCUMENTS, &m_strCommonDocumentsPath))
    m_strCommonDocumentsPath.clear();
  m_strOSName = "Unknown";
  m_strModuleVersion = ReplaceAll(CVersionInfo(moduleAddress).GetProductVersion(), ", ", ".");
}

std::string CSysInfo::BuildReportHeader() const {
  CRegistryHelper registry;
  std::string user = registry.GetStringValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\InstallDefaults\\RegisteredUser", " ");
  std::string company =
      registry.GetStringValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZM\\InstallDefaults\\RegisteredCompany", " ");
  std::string text;
  if (!ReadFileBounded(m_strProductPath + BrandText("KZMSysSupport.txt", 0), kMaxFileBlockBytes, &text)) text.clear();
  // The last character goes (the final line feed, with its carriage return: no stray CR is left).
  if (!text.empty()) {
    bool lf = text.back() == '\n';
    text.pop_back();
    if (lf && !text.empty() && text.back() == '\r') text.pop_back();
  }
  std::size_t lf = text.find('\n');
  std::string first = lf == std::string::npos ? std::string() : text.substr(0, lf);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (!first.empty()) text = ReplaceAll(text, first, first + "\r\nKZMSys32 Version %s");
  // The installed text is a template for three values; any other "%" in it stands as written.
  std::string out = FillTemplate(text, {m_strModuleVersion, user, company});
  if (out.size() < 4 || out.compare(out.size() - 4, 4, "\r\n\r\n") != 0) out += "\r\n";
  return out;
}

bool CSysInfo::WriteReportFile() {
  lastReportPath_.clear();
  const std::string product = WithBackslash(m_strProductPath);
  const std::string myDocs = WithBackslash(m_strMyDocumentsPath);
  const std::string common = WithBackslash(m_strCommonDocumentsPath);
  const std::string name = ReportFileName();
  std::vector<std::string> candidates;
  if (!product.empty() && m_strOSName != "Vista") candidates.push_back(product);
  else candidates.push_back(myDocs);
  if (!product.empty()) {
    candidates.push_back(myDocs);
    candidates.push_back(common);
  } else {
    candidates.push_back(common);
  }
  for (const std::string& folder : candidates) {
    if (folder.empty()) continue;  // an unknown folder is no candidate (not the drive's root)
    std::string path = folder + name;
    win::HANDLE h = win::CreateFile(path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS);
    if (h == win::INVALID_HANDLE_VALUE) continue;
    std::size_t done = 0;
    bool ok = true;
    while (done < m_strReport.size()) {
      win::DWORD chunk = win::DWORD(std::min<std::size_t>(m_strReport.size() - done, 1u << 20));
      win::DWORD written = 0;
      if (!win::WriteFile(h, m_strReport.data() + done, chunk, &written) || written == 0) {
        ok = false;
        break;
      }
      done += written;
    }
    win::CloseHandle(h);
    if (!ok) {
      win::MsgBox(Fmt("The text file %s could not be written completely:\n\n%s", name.c_str(), path.c_str()),
                  win::vbOKOnly | win::vbExclamation, "KZMSys32");
      return false;
    }
    lastReportPath_ = path;
    return true;
  }
  std::string text = Fmt("The text file %s cannot be created using one of the paths below.\n\n", name.c_str());
  if (!m_strProductPath.empty()) text += "Product Path:\t\t" + product + "\n";
  text += "My Documents Path:\t" + myDocs + "\nCommon Documents Path:\t" + common;
  win::MsgBox(text, win::vbOKOnly | win::vbExclamation, "KZMSys32");
  return false;
}

void CSysInfo::BuildReport(bool full, bool show) {
  std::shared_ptr<void> scanWindow = scanWindowFactory ? scanWindowFactory() : nullptr;
  std::vector<std::string> listPass, viewPass;
  m_strReport.clear();
  if (full) m_strReport += BuildReportHeader();
  m_strReport += BuildSystemInformation(full);
  m_strReport += BuildRegistryEntriesSection(full, false, 0, nullptr);
  if (full) {
    std::vector<std::string> servers;
    CollectComRegistrations(servers);
    std::string files = BuildProductFilesSection(servers);
    if (files == "DUP_OR_COM_ERR") {
      int option = m_nOption;
      m_nOption = 0;
      files = BuildProductFilesSection(servers);
      m_nOption = option;
    }
    m_strReport += files;
    m_strReport += BuildRegistryEntriesSection(full, false, 2, &listPass);
    m_strReport += BuildRegistryEntriesSection(full, false, 1, &viewPass);
    m_strReport += BuildRegistryEntriesSection(full, true, 2, &listPass);
    m_strReport += BuildRegistryEntriesSection(full, true, 1, &viewPass);
    m_strReport += AppendFileBlock("c:\\boot.ini");
    std::string include = m_strIncludeFile.empty() ? m_strProductPath + BrandText("KZMSysOut.txt", 0) : m_strIncludeFile;
    m_strReport += AppendFileBlock(include);
    if (WriteReportFile() && show) {
      std::string folder = lastReportPath_.substr(0, lastReportPath_.rfind('\\'));
      // the file stays written; a machine with nothing to show it says so
      if (win::ShellExecute(0, "open", ReportFileName(), "", folder, kShowMaximized) <= 32)
        win::MsgBox(Fmt("The text file %s was written, but no program to show it was found:\n\n%s",
                        ReportFileName().c_str(), lastReportPath_.c_str()),
                    win::vbOKOnly | win::vbExclamation, "KZMSys32");
    }
  } else if (window) {
    window->ShowReportText(m_strReport);
  }
}

}  // namespace sysinfo
