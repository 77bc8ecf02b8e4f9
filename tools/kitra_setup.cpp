// kitra-setup: creates a machine prefix and installs the suite into it.
//
//   kitra-setup [--prefix DIR] [--sample] [--hespa] [--show] [--build DIR] [--source DIR]
//
// Creates the folders and registry roots of a new machine, installs the built deliverables under
// their Windows file names, registers them as their own registration code does, and with --sample
// installs the sample installation (files below sample/drive_c, registry files sample/registry/*.reg).
// With --hespa it also installs the stand-in for the local reference-library viewer (outside the
// suite), which records the link requests it gets.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "win/files.h"
#include "win/library.h"
#include "win/paths.h"
#include "win/prefix.h"
#include "win/registry.h"
#include "win/shell.h"

#include "machine_facts.h"
#include "run_path.h"

namespace fs = std::filesystem;

namespace {

struct Deliverable {
  const char* built;    // path below the build folder
  const char* folder;   // Windows folder it is installed in
  const char* name;     // Windows file name
};

constexpr const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";
constexpr const char* kAddInsCom = "C:\\Program Files\\Common Files\\KZM\\AddIns\\Com";
constexpr const char* kKitraFolder = "C:\\Program Files\\KZM\\Kitra";

const Deliverable kDeliverables[] = {
    {"common/libKZMCommonLib.so", kAddIns, "KZMCommonLib.dll"},
    {"sysinfo/libKZMSys32.so", kAddIns, "KZMSys32.dll"},
    {"doclist/libKZMKitraUtility.so", kAddInsCom, "KZMKitraUtility.dll"},
    {"addins/tickmarks/libKZMTickmarks.so", kAddInsCom, "KZMTickmarks.dll"},
    {"linkopener/Tethrix", kAddIns, "Tethrix.exe"},
    {"broker/Kitra", kAddIns, "Kitra.exe"},
    {"broker/Arborix", kAddIns, "Arborix.exe"},
    {"broker/KZMTSelector", kAddIns, "KZMTSelector.exe"},
    {"app/KZMKitra", kKitraFolder, "KZMKitra.exe"},
    {"addins/practice/libKZMVLMR.so", kAddIns, "KZMVLMR.dll"},
    {"addins/menu/libKZMMenu.so", kAddIns, "KZMMenu.dll"},
};

// The platform's own shared libraries, kept in the prefix's system folder as Wine keeps its own:
// every installed program and library finds them there through a run path relative to itself, so a
// prefix works without the build tree and wherever it is moved.
constexpr const char* kSystemFolder = "C:\\windows\\system32";
const char* const kPlatformLibraries[] = {
    "platform/win/libkitra_win.so", "platform/vb/libkitra_vb.so", "platform/com/libkitra_com.so",
    "platform/ui/libkitra_ui.so",   "platform/xml/libkitra_xml.so",
    "platform/office/odf/libkitra_office_odf.so",     "platform/office/cmdbars/libkitra_office_cmdbars.so",
    "platform/office/frame/libkitra_office_frame.so", "platform/office/word/libkitra_office_word.so",
    "platform/office/excel/libkitra_office_excel.so",
};

// The stand-in Office hosts, installed where Office 2003 keeps its programs and registered with
// "/Regserver" (the Application classes, CurVer from the Version setting).
constexpr const char* kOfficeFolder = "C:\\Program Files\\Microsoft Office\\OFFICE11";
const Deliverable kOfficeHosts[] = {
    {"platform/office/frame/WINWORD", kOfficeFolder, "WINWORD.EXE"},
    {"platform/office/frame/EXCEL", kOfficeFolder, "EXCEL.EXE"},
};

// Server programs, registered by running them with "/Regserver" once installed (folder, name).
const Deliverable kServerPrograms[] = {
    {nullptr, kAddIns, "Tethrix.exe"},
    {nullptr, kAddIns, "Kitra.exe"},
    {nullptr, kAddIns, "KZMTSelector.exe"},
    {nullptr, kKitraFolder, "KZMKitra.exe"},
};

// One argument of a desktop entry's Exec line: quoted, with the characters that are special inside
// the quotes escaped, then escaped again as a string value of the file ("\\" for a backslash), and
// "%" doubled.
std::string DesktopExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += "\\\\";
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out;
}

// The desktop entry of the launcher, as the desktop shortcut: <prefix>/applications/kitra-arborix.desktop.
bool WriteLauncherDesktopEntry() {
  std::string program = win::HostPath(std::string(kAddIns) + "\\Arborix.exe");
  if (program.empty()) return false;
  fs::path dir = fs::path(win::PrefixDir()) / "applications";
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string text = "[Desktop Entry]\nType=Application\nName=KZM's Kitra\nComment=Kitra Arborix\n"
                     "Exec=env " + DesktopExecArgument("KITRA_PREFIX=" + win::PrefixDir()) + " " +
                     DesktopExecArgument(program) + "\nTerminal=false\nCategories=Office;\n";
  return win::WriteFileBytes(win::WindowsPathOf((dir / "kitra-arborix.desktop").string()), text);
}

// The reference-library viewer's stand-in (--hespa).
const Deliverable kHespaStandin = {"linkopener/libHespaStandin.so", "C:\\Program Files\\KZM\\Hespa", "Hespa40.dll"};

extern "C" char** environ;

bool RunRegserver(const Deliverable& d) {
  std::string host = win::HostPath(std::string(d.folder) + "\\" + d.name);
  std::string sw = "/Regserver";
  char* argv[] = {host.data(), sw.data(), nullptr};
  pid_t pid = 0;
  int status = -1;
  if (host.empty() || posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv, environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "kitra-setup: cannot register " << d.folder << "\\" << d.name << "\n";
    return false;
  }
  return true;
}

// In-process servers, registered by their own DllRegisterServer once installed (folder, name).
const Deliverable kInprocServers[] = {
    {nullptr, kAddInsCom, "KZMKitraUtility.dll"},
    {nullptr, kAddIns, "KZMVLMR.dll"},
    {nullptr, kAddInsCom, "KZMTickmarks.dll"},
    {nullptr, kAddIns, "KZMMenu.dll"},
};

// Folders of files drawn at build time, installed as they are (build folder, Windows folder).
struct BuiltFolder {
  const char* built;
  const char* folder;
};
const BuiltFolder kBuiltFolders[] = {
    {"addins/tickmarks/images", "C:\\Program Files\\Common Files\\KZM\\AddIns\\Images"},
    {"addins/practice/images", "C:\\Program Files\\Common Files\\KZM\\AddIns\\Images"},
};

// The platform's system classes (XML DOM documents, file system object), one library in the
// system folder; each class registered on its own.
const Deliverable kSystemClasses = {"platform/syscom/libkitrasyscom.so", "C:\\windows\\system32", "kitrasyscom.dll"};

bool RegisterInprocServer(const Deliverable& d) {
  std::string path = std::string(d.folder) + "\\" + d.name;
  win::HMODULE module = win::LoadLibrary(path);
  auto fn = module ? reinterpret_cast<std::int32_t (*)()>(win::GetProcAddress(module, "DllRegisterServer")) : nullptr;
  std::int32_t hr = fn ? fn() : -1;  // the library stays loaded until the program ends
  if (hr != 0) std::cerr << "kitra-setup: cannot register " << path << " (" << hr << ")\n";
  return hr == 0;
}

std::string ExeDir() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : p.parent_path().string();
}

// "$ORIGIN" followed by the way from a folder of drive C: up to the system folder.
std::string RunPathToSystemFolder(const std::string& windowsFolder) {
  if (win::FullPathName(windowsFolder) == win::FullPathName(kSystemFolder)) return "$ORIGIN";
  std::string path = "$ORIGIN/";
  std::string rest = win::FullPathName(windowsFolder).substr(3);  // after "C:\\"
  for (std::size_t i = 0, n = rest.empty() ? 0 : 1 + std::count(rest.begin(), rest.end(), '\\'); i < n; ++i) path += "../";
  return path + "windows/system32";
}

// Copies a built program or library into the prefix and points its run path at the system folder.
bool CopyHost(const fs::path& from, const std::string& windowsFolder, const std::string& name) {
  std::string folderHost = win::HostPath(windowsFolder);
  std::error_code ec;
  fs::create_directories(folderHost, ec);
  std::string target = win::HostPath(windowsFolder + "\\" + name);
  fs::copy_file(from, target, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::cerr << "kitra-setup: cannot install " << from << ": " << ec.message() << "\n";
    return false;
  }
  std::string error;
  if (!kitra_setup::RunPathOf(target).empty() &&
      !kitra_setup::SetRunPath(target, RunPathToSystemFolder(windowsFolder), &error)) {
    std::cerr << "kitra-setup: cannot set the run path of " << target << ": " << error << "\n";
    return false;
  }
  return true;
}

// Copies a host tree into drive C:, folder by folder (names kept as they are).
void CopyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (const auto& e : fs::recursive_directory_iterator(from, ec)) {
    fs::path rel = fs::relative(e.path(), from, ec);
    if (e.path().filename() == ".keep") continue;
    if (e.is_directory())
      fs::create_directories(to / rel, ec);
    else
      fs::copy_file(e.path(), to / rel, fs::copy_options::overwrite_existing, ec);
  }
}

void Show() {
  std::cout << "Machine prefix: " << win::PrefixDir() << "\n\nFiles installed in drive C:\n";
  std::error_code ec;
  fs::path root = win::DriveCDir();
  for (const char* top : {"Program Files", "users"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / top, ec)) {
      if (e.is_regular_file())
        std::cout << "  " << win::WindowsPathOf(e.path().string()) << "  (" << e.file_size() << " bytes)\n";
    }
  }
  std::cout << "\nRegistry (HKEY_LOCAL_MACHINE\\Software\\KZM):\n"
            << win::RegExportText(win::HKEY_LOCAL_MACHINE, "Software\\KZM");
}

// The prefix is this account's alone: made 0700, one that an earlier setup left readable by others
// closed (its registry 0600), one that another account owns or can write refused (the reason).
std::string PreparePrefix() {
  const std::string dir = win::PrefixDir();
  for (const std::string& path : {dir, dir + "/registry.db"}) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0 && (st.st_mode & 077))
      ::chmod(path.c_str(), st.st_mode & 0700);
  }
  return win::EnsurePrefix();
}

}  // namespace

int main(int argc, char** argv) {
  std::string prefix, build, source;
  bool sample = false, show = false, hespa = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--prefix" && i + 1 < argc)
      prefix = argv[++i];
    else if (a == "--build" && i + 1 < argc)
      build = argv[++i];
    else if (a == "--source" && i + 1 < argc)
      source = argv[++i];
    else if (a == "--sample")
      sample = true;
    else if (a == "--hespa")
      hespa = true;
    else if (a == "--show")
      show = true;
    else {
      std::cerr << "usage: kitra-setup [--prefix DIR] [--sample] [--hespa] [--show] [--build DIR] [--source DIR]\n";
      return 2;
    }
  }
  if (!prefix.empty()) setenv("KITRA_PREFIX", fs::absolute(prefix).c_str(), 1);
  if (build.empty()) build = fs::path(ExeDir()).parent_path().string();
  if (source.empty()) source = KITRA_SOURCE_DIR;
  if (std::string problem = PreparePrefix(); !problem.empty()) {
    std::cerr << "kitra-setup: " << problem << "\n";
    return 1;
  }

  win::InitMachine();
  WriteMachineFacts();
  // the machine's search path holds the add-ins folder, where programs started by name are found
  const char* kEnvironment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  std::string searchPath;
  if (!win::RegReadString(win::HKEY_LOCAL_MACHINE, kEnvironment, "Path", &searchPath))
    searchPath = "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem";
  if ((";" + searchPath + ";").find(std::string(";") + kAddIns + ";") == std::string::npos)
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, kEnvironment, "Path", searchPath + ";" + kAddIns, win::REG_EXPAND_SZ);
  int failures = 0;
  for (const char* built : kPlatformLibraries) {
    fs::path from = fs::path(build) / built;
    if (!fs::exists(from) || !CopyHost(from, kSystemFolder, from.filename().string())) {
      std::cerr << "kitra-setup: cannot install " << from << "\n";
      ++failures;
    }
  }
  for (const Deliverable& d : kDeliverables) {
    fs::path from = fs::path(build) / d.built;
    if (!fs::exists(from)) {
      std::cerr << "kitra-setup: not built: " << from << "\n";
      ++failures;
      continue;
    }
    if (!CopyHost(from, d.folder, d.name)) ++failures;
  }
  {
    fs::path from = fs::path(build) / kSystemClasses.built;
    if (!fs::exists(from) || !CopyHost(from, kSystemClasses.folder, kSystemClasses.name) ||
        !RegisterInprocServer(kSystemClasses)) {
      std::cerr << "kitra-setup: cannot install the system classes from " << from << "\n";
      ++failures;
    }
  }
  for (const BuiltFolder& f : kBuiltFolders) {
    fs::path from = fs::path(build) / f.built;
    if (!fs::exists(from)) {
      std::cerr << "kitra-setup: not built: " << from << "\n";
      ++failures;
      continue;
    }
    CopyTree(from, win::HostPath(f.folder));
  }
  for (const Deliverable& d : kInprocServers)
    if (!RegisterInprocServer(d)) ++failures;
  for (const Deliverable& d : kServerPrograms)
    if (!RunRegserver(d)) ++failures;
  for (const Deliverable& d : kOfficeHosts) {
    fs::path from = fs::path(build) / d.built;
    if (!fs::exists(from) || !CopyHost(from, d.folder, d.name) || !RunRegserver(d)) {
      std::cerr << "kitra-setup: cannot install the Office host " << from << "\n";
      ++failures;
    }
  }
  if (!WriteLauncherDesktopEntry()) {
    std::cerr << "kitra-setup: cannot write the launcher's desktop entry\n";
    ++failures;
  }
  if (hespa) {
    fs::path from = fs::path(build) / kHespaStandin.built;
    if (!fs::exists(from) || !CopyHost(from, kHespaStandin.folder, kHespaStandin.name) ||
        !RegisterInprocServer(kHespaStandin))
      ++failures;
  }
  std::vector<ShippedFile> shipped;
  for (const Deliverable& d : kDeliverables) shipped.push_back({d.folder, d.name});
  if (!InstallSystemInfoFiles(shipped)) ++failures;
  if (sample) {
    fs::path files = fs::path(source) / "sample" / "drive_c";
    if (fs::exists(files)) CopyTree(files, win::DriveCDir());
    // the help files of both brands, compiled by the build
    for (const char* brand : {"Images", "ZMR"}) {
      fs::path from = fs::path(build) / "sample" / "help" / brand / "YRBX_HELP.chm";
      if (!fs::exists(from) || !CopyHost(from, std::string(kAddIns) + "\\" + brand, "YRBX_HELP.chm")) {
        std::cerr << "kitra-setup: cannot install the help file " << from << "\n";
        ++failures;
      }
    }
    std::error_code ec;
    fs::path reg = fs::path(source) / "sample" / "registry";
    std::vector<fs::path> regFiles;
    for (const auto& e : fs::directory_iterator(reg, ec))
      if (e.path().extension() == ".reg") regFiles.push_back(e.path());
    std::sort(regFiles.begin(), regFiles.end());
    for (const fs::path& f : regFiles) {
      std::string error;
      std::vector<std::string> skipped;
      if (!win::RegImportFile(f.string(), &error, &skipped)) {
        std::cerr << "kitra-setup: " << f << ": " << error << "\n";
        ++failures;
      }
      for (const std::string& s : skipped) std::cerr << "kitra-setup: " << f << ": " << s << ": not imported\n";
    }
  }
  if (show) Show();
  return failures == 0 ? 0 : 1;
}
