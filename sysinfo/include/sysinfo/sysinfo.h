// The system-information object: every field of the report and the operations that build it.
// The dialog (SysInfoDialog) and the window-less export drive it; the window it needs is reached
// through SysInfoWindow so that the report can be built and tested without one.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/product_info.h"
#include "sysinfo/registry_helper.h"

namespace sysinfo {

// What the report needs of the dialog's window.
class SysInfoWindow {
 public:
  virtual ~SysInfoWindow() = default;
  // Shows the report text in the edit control (the dialog's data exchange).
  virtual void ShowReportText(const std::string& text) = 0;
  // The window that owns the report's viewer; 0 for none.
  virtual std::uint32_t OwnerHandle() const { return 0; }
};

// A "Please wait" window alive while the returned object lives.
using ScanWindowFactory = std::function<std::shared_ptr<void>()>;

// The version of this library ("ProductVersion" of its version block).
class CVersionInfo {
 public:
  // The module holding address (this library by default).
  explicit CVersionInfo(const void* address = nullptr);
  virtual ~CVersionInfo() = default;
  // "<no version info found>" when the module carries no version block.
  std::string GetProductVersion() const;

 private:
  std::string moduleFileName_;
  bool hasVersion_ = false;
  std::string productVersion_;
};

class CSysInfo {
 public:
  CSysInfo() = default;
  virtual ~CSysInfo() = default;
  CSysInfo(const CSysInfo&) = delete;
  CSysInfo& operator=(const CSysInfo&) = delete;

  // Fields, in the order the dialog declares them.
  std::string m_strReport;
  int m_nOption = 0;  // 0 all files, 1 different files only
  std::string m_strCommonFilesPath;
  std::string m_strProgramFilesPath;
  std::string m_strProductPath;
  std::string m_strIncludeFile;
  std::string m_strBrandCode;
  std::string m_strWindowsPath;
  std::string m_strSystemPath;
  std::string m_strOSName;
  std::string m_strMyDocumentsPath;
  std::string m_strCommonDocumentsPath;
  std::string m_strModuleVersion;
  CProductInfo m_ProductInfo;

  // The window of the dialog (null: none) and the maker of the "Please wait" window (none: no window).
  SysInfoWindow* window = nullptr;
  ScanWindowFactory scanWindowFactory;

  // Steps 2 to 6 of the dialog's initialisation: the folders, the OS name "Unknown" and the module
  // version (address: a code address of the module whose version is reported; null: this library).
  void PrepareFolders(const void* moduleAddress = nullptr);

  // Report assembly.
  void BuildReport(bool full, bool show);
  std::string BuildReportHeader() const;
  std::string BrandText(std::string_view text, int mode) const;
  std::string ReadFileBlock(std::string_view path, std::string_view note) const;
  std::string AppendFileBlock(std::string_view path) const { return ReadFileBlock(path, {}); }
  std::string FormatReportLine(std::string_view line, bool full) const;
  std::string GroupDigits(std::string_view digits, int width) const;
  // The name of the report file (branded "KZMSysInfo.txt") and the full path it was written to by
  // the last full build ("" when it could not be written).
  std::string ReportFileName() const;
  const std::string& LastReportPath() const { return lastReportPath_; }

  // [System Information] (sets m_strOSName).
  std::string BuildSystemInformation(bool full);
  std::string DescribeProcessors(bool full) const;
  std::string DescribeFixedDrives(bool full) const;
  std::string DescribeDrive(std::string_view root, bool full) const;
  std::string DescribeOfficeApplication(std::string_view progId, const CRegistryHelper& registry) const;
  static bool IsTerminalServicesInstalled();
  static bool ProductSuiteContains(std::string_view name);
  static bool IsRemoteClient();
  static bool RunsUnderWow64();
  static bool IsUserAdministrator();
  static bool HasSmallFonts();
  static void ShowLastError();

  // [Installed Applications] and the registered in-process servers.
  std::string BuildInstalledApplications(bool full);
  void CollectComRegistrations(std::vector<std::string>& list) const;

  // Product files.
  std::string BuildProductFilesSection(const std::vector<std::string>& comServers);
  bool ReadProductFileList(std::string_view path);

  // Registry entries, files and folders of the scan definition.
  std::string BuildRegistryEntriesSection(bool columns, bool folderMode, int kind,
                                          std::vector<std::string>* alreadyListed);

 private:
  bool WriteReportFile();
  std::string lastReportPath_;
};

// Text of the OS name, version and build lines for a Windows version (the table of the system
// section); false for a version the table does not name (osName left unchanged).
struct WindowsVersionText {
  std::string osName;
  std::string versionText;
  std::string buildText;
};
WindowsVersionText DescribeWindowsVersion(unsigned platformId, unsigned major, unsigned minor, unsigned build,
                                          std::string_view currentOsName);
// "386", "486", "Pentium Type", "Itanium", "MIPS R4000", "ALPHA 21064" or "Unknown".
std::string ProcessorTypeName(unsigned type);
// The Office release of a CurVer text ("Word.Application.11" -> "Office 2003").
std::string OfficeReleaseName(std::string_view curVer);
// The browser's name for its file ("Internet Explorer", "Netscape" or the file name).
std::string BrowserName(std::string_view browserFile);

// Product files helpers.
// 1 shipped lower, 2 shipped higher, 3 equal.
int CompareDottedVersions(std::string_view found, std::string_view shipped);
bool IsFontFile(std::string_view name);
bool IsComServerFile(std::string_view path);
// 0 no COM finding, 1 COM server not registered, 2 registered here, 3 registered from another folder.
int CheckComRegistration(const std::vector<std::string>& registered, std::string_view path,
                         std::string* registeredPath);
struct FileFindData {
  std::uint64_t size = 0;
  std::uint64_t lastWrite = 0;  // FILETIME
  bool found = false;
};
// "a.b.c.d" of the file's version, "" when it has none; fills find data when the file exists.
std::string GetFileVersionText(std::string_view path, FileFindData* data = nullptr);

// Registry-entries helpers.
std::string FormatRegistrySubheader(bool columns, int kind, std::string_view name);
// Appends the folder and, depth first, its subfolders (bounded: a drive root is taken alone, at most
// kMaxCollectedFolders folders and kMaxFolderDepth levels).
constexpr std::size_t kMaxCollectedFolders = 256;
constexpr int kMaxFolderDepth = 12;
constexpr std::size_t kMaxListedFiles = 2000;
void CollectFolders(std::string_view folder, std::vector<std::string>& list);
std::string ListFolder(bool columns, bool& headingWritten, int kind, std::string_view path,
                       std::string_view registryName, std::vector<std::string>& alreadyListed);

// The fixed COM note of the product-files section.
const char* ComNote();

}  // namespace sysinfo
