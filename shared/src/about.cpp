#include "shared/about.h"

#include <algorithm>

#include "report.h"
#include "shared/branding.h"
#include "shared/captions.h"
#include "shared/errorlog.h"
#include "shared/files.h"
#include "shared/help.h"
#include "ui/pointer.h"
#include "vb/datetime.h"
#include "vb/error.h"
#include "vb/settings.h"
#include "vb/strings.h"
#include "win/files.h"
#include "win/shellexec.h"
#include "win/sysinfo.h"

namespace {

constexpr std::int64_t kLogCopyLimit = 16384;
constexpr const char* kSupportSource = "frmAbout.cmdSupport_Click";

// GetAppInfoEx2(product folder, parent window, include file, company ID).
using GetAppInfoEx2Fn = void (*)(const char* productFolder, std::uint32_t parentWindow, const char* includeFile,
                                 const char* companyID);

// The product picture stored with the window.
ui::Picture ProductPicture() {
  try {
    return ui::DrawnPicture(160, 200, "Kitra");
  } catch (...) {
    return ui::Picture();
  }
}

void SetPointer(int pointer) {
  try {
    ui::SetScreenMousePointer(pointer);
  } catch (...) {
  }
}

}  // namespace

frmAbout::frmAbout(Variant variant, MainApplicationHooks hooks)
    : ui::Form("frmAbout", "About KZM's Kitra"), variant_(variant), hooks_(std::move(hooks)) {
  SetScaleMode(ui::vbPixels);  // laid out in pixels
  SetClientSize(520, 330);
  ui::Control& picture = AddControl(ui::ControlKind::PictureBox, "picCorvane");
  picture.Move(12, 12, 160, 200);
  picture.SetPicture(ProductPicture());
  AddControl(ui::ControlKind::Label, "lblVersion", "Version number goes here").Move(186, 12, 320, 20);
  ui::Control& frame = AddControl(ui::ControlKind::Frame, "fraCredits", " Licenses");
  frame.Move(186, 40, 322, 200);
  AddControl(ui::ControlKind::TextBox, "txtLicenses", {}, &frame).Move(8, 20, 306, 172);
  ui::Control& licenses = (*this)["txtLicenses"];
  licenses.Let("Locked", true);
  // The product lines and the warning wrap in the box and scroll.
  licenses.Let("MultiLine", true);
  licenses.Let("ScrollBars", ui::vbVertical);
  AddControl(ui::ControlKind::CommandButton, "cmdQuickTour", "&Quick-Tour").Move(12, 290, 110, 28);
  AddControl(ui::ControlKind::CommandButton, "cmdHelp", "&Help").Move(134, 290, 110, 28);
  AddControl(ui::ControlKind::CommandButton, "cmdSupport", "&Support").Move(256, 290, 110, 28);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOk", "OK");
  ok.Move(398, 290, 110, 28);
  ok.Let("Default", true);
  ok.Let("Cancel", true);
  (*this)["cmdOk"].OnClick([this] { cmdOk_Click(); });
  (*this)["cmdHelp"].OnClick([this] { cmdHelp_Click(); });
  (*this)["cmdQuickTour"].OnClick([this] { cmdQuickTour_Click(); });
  (*this)["cmdSupport"].OnClick([this] { cmdSupport_Click(); });
}

frmAbout::~frmAbout() {
  if (library_) win::FreeLibrary(library_);
}

void frmAbout::SetProductList(std::int16_t& count, std::vector<ProductRecord>& records) {
  products_.clear();
  if (count < 1) return;
  size_t n = std::min(static_cast<size_t>(count), records.size());
  products_.assign(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n));
}

void frmAbout::Form_Load() {
  SetPointer(ui::vbDefault);
  if (variant_ == Variant::MainApplication) {
    if (hooks_.versionText) (*this)["lblVersion"].SetCaption(hooks_.versionText());
    (*this)["txtLicenses"].SetText(xmlCaptionLoaderManager::IsCaptionsLoaded()
                                       ? xmlCaptionLoaderManager::GetAboutWarning()
                                       : std::string());
    basBranding::BrandForm(*this);
    return;
  }
  if (!xmlCaptionLoaderManager::IsCaptionsLoaded()) xmlCaptionLoaderManager::xmlCaptionLoader();
  std::string text;
  for (const ProductRecord& p : products_) {
    std::string line = vb::Trim(vb::Trim(p.name) + " " + vb::Trim(p.version) + " " + vb::Trim(p.legal));
    if (!line.empty()) text += line + "\r\n";
  }
  if (!text.empty()) text += "\r\n";
  text += xmlCaptionLoaderManager::GetAboutWarning();
  (*this)["txtLicenses"].SetText(text);
  basBranding::BrandForm(*this);
  (*this)["lblVersion"].SetCaption(vb::GetSetting("KZMKitra", "Settings", "Version", ""));
}

void frmAbout::Form_Activate() {
  if (basBranding::GetCompanyID() == basBranding::kDefaultCompany) return;
  ui::Picture picture = basBranding::LoadBrandedPicture("About");
  if (picture) (*this)["picCorvane"].SetPicture(picture);
}

void frmAbout::Form_Unload() {
  try {
    if (library_) {
      win::FreeLibrary(library_);
      library_ = nullptr;
    }
  } catch (...) {
  }
  if (variant_ == Variant::MainApplication && hooks_.restorePointer) {
    try {
      hooks_.restorePointer();
    } catch (...) {
    }
  } else {
    SetPointer(ui::vbDefault);
  }
}

void frmAbout::cmdOk_Click() { Unload(); }

void frmAbout::cmdHelp_Click() { basHTMLHelp::ShowHelpContents(); }

void frmAbout::cmdQuickTour_Click() {
  if (variant_ == Variant::MainApplication) {
    if (hooks_.quickTour) hooks_.quickTour();
    return;
  }
  try {
    std::string address = xmlCaptionLoaderManager::GetWebQuickTour();
    if (win::ShellExecute(0, "open", address, "", "C:\\", 1) <= 32)
      vb::Raise(-2147467259, "frmAbout", "The quick tour " + address + " could not be opened.");
  } catch (const vb::Error& e) {
    shared_detail::Report("frmAbout.cmdQuickTour_Click", std::nullopt, e);
  }
}

std::string frmAbout::SupportText(const std::string& title, double when, bool logExists, const std::string& logData,
                                  std::int64_t logSize, const std::string& logPath) {
  std::string out = title + " properties as of " + vb::FormatDate(when, "dddd, mmm d yyyy") + " " +
                    vb::FormatDate(when, "hh:mm:ss AMPM") + "\r\n";
  out += "\r\n";
  out += "LOG REFERENCES -----\r\n";
  if (!logExists) {
    out += "There are no entries in the error log.\r\n\r\n";
  } else if (logSize < kLogCopyLimit) {
    // Line by line: CR LF and CR end a line; each is written with CR LF.
    size_t pos = 0;
    while (pos < logData.size()) {
      size_t end = logData.find('\r', pos);
      if (end == std::string::npos) {
        out += logData.substr(pos) + "\r\n";
        break;
      }
      out += logData.substr(pos, end - pos) + "\r\n";
      pos = end + 1;
      if (pos < logData.size() && logData[pos] == '\n') ++pos;
    }
  } else {
    out += "The entry log is too long to display. Use Notepad to review the file \"" + logPath + "\".\r\n\r\n";
  }
  return out;
}

void frmAbout::cmdSupport_Click() {
  auto step = [](const std::function<void()>& body) {
    try {
      body();
    } catch (const vb::Error& e) {
      SetPointer(ui::vbDefault);
      shared_detail::Report(kSupportSource, std::nullopt, e);
    }
  };
  std::string company = basBranding::GetCompanyID();
  std::string folder;
  std::string logPath;
  bool folderKnown = false;
  step([] { ui::SetScreenMousePointer(ui::vbHourglass); });
  step([&] {
    folderKnown = ErrorLogging::bGetMyDocPathVB(folder, std::string(ErrorLogging::kWorkFolderTail), true);
    if (!folderKnown) vb::Raise(76, kSupportSource, "The document folder cannot be found.");
    // The company ID is part of the file name: one that would leave the folder is refused.
    if (!basBranding::IsSafeCompanyComponent(company)) {
      folderKnown = false;
      vb::Raise(52, kSupportSource, "Bad file name or number");
    }
    supportFile_ = folder + company + "SysOut.txt";
  });
  step([&] { logPath = ErrorLogging::GetErrorLogPath(); });
  step([&] {
    if (!folderKnown) vb::Raise(75, kSupportSource, "Path/File access error");
    std::string title = variant_ == Variant::MainApplication && hooks_.mainWindowCaption ? hooks_.mainWindowCaption()
                                                                                          : Caption();
    bool exists = !logPath.empty() && basBranding::FileExists(logPath);
    std::string data;
    std::int64_t size = exists ? win::GetFileSize(logPath) : 0;
    if (exists && size < kLogCopyLimit && !win::ReadFileBytes(logPath, &data))
      vb::Raise(75, kSupportSource, "Path/File access error");
    std::string text = SupportText(title, vb::Now(), exists, data, size, logPath);
    if (!win::WriteFileBytes(supportFile_, text)) vb::Raise(75, kSupportSource, "Path/File access error");
  });
  step([&] {
    if (!library_) {
      std::string kzmPath = basBranding::GetKZMPath(true);
      library_ = win::LoadLibrary(kzmPath + "KZMSys32.dll");
    }
  });
  step([&] {
    if (!library_) return;
    auto fn = reinterpret_cast<GetAppInfoEx2Fn>(win::GetProcAddress(library_, "GetAppInfoEx2"));
    if (!fn) vb::Raise(453, kSupportSource, "Can't find DLL entry point GetAppInfoEx2 in KZMSys32.dll");
    std::string kzmPath = basBranding::GetKZMPath(true);
    fn(kzmPath.c_str(), hWnd(), supportFile_.c_str(), company.c_str());
  });
  step([] { ui::SetScreenMousePointer(ui::vbDefault); });
  if (variant_ != Variant::MainApplication) return;
  step([] {
    std::string command = basBranding::RegGetString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\SharedTools\\MSInfo\\Path", "");
    if (command.empty())
      command = basBranding::RegGetString(win::HKEY_LOCAL_MACHINE,
                                          "SOFTWARE\\Classes\\MSInfo.Document\\shell\\open\\command", "");
    if (command.empty()) return;
    size_t percent = command.find('%');
    if (percent != std::string::npos) command = command.substr(0, percent >= 3 ? percent - 2 : 0);
    command = vb::Trim(command);
    if (command.empty()) return;
    shared_detail::StartProgram(command);
  });
}

namespace shared_detail {

void StartProgram(const std::string& commandIn) {
  std::string command = commandIn;
  if (command.size() >= 2 && command.front() == '"' && command.back() == '"') command = command.substr(1, command.size() - 2);
  if (!basBranding::FileExists(command)) vb::Raise(53, "Shell", "File not found");
  if (win::ShellExecute(0, "open", command, "", "", 1) <= 32) vb::Raise(5, "Shell", "Invalid procedure call or argument");
}

}  // namespace shared_detail
