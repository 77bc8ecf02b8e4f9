#include "modSharedCode.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "office/word_constants.h"
#include "shared/branding.h"
#include "shared/errorlog.h"
#include "vb/convert.h"
#include "vb/settings.h"
#include "vb/strings.h"
#include "win/clipboard.h"
#include "win/files.h"
#include "win/library.h"

namespace modSharedCode {

int g_nHostType = 0;
bool g_bCanSaveConfig = true;
std::string g_sDataFolder, g_sImagesFolder, g_sComFolder, g_sTempFolder, g_sConfigPath;
com::Object g_objConfig;
com::Object g_objGUID;
com::Object g_objHostApp;
std::string g_sProgID;
int g_nButtonCount = 0;

const std::vector<std::string> kParserProgIds = {"MSXML2.DOMDocument.5.0", "MSXML2.DOMDocument.4.0",
                                                 "MSXML2.DOMDocument.3.0", "MSXML2.DOMDocument.2.6",
                                                 "MSXML2.DOMDocument"};

namespace {

// The parser whose document is g_objConfig.
std::string g_sParserProgID;

const char* const kStopText =
    "The kitra Tickmarks toolbar will not continue loading. Please contact Kitra Technical Support if the problems "
    "persists.";

std::string Head(const vb::Error& e) { return "Error " + std::to_string(e.number()) + " - " + e.description(); }

using CommonFilesPathFn = int (*)(std::uint32_t module, char* buffer, std::uint32_t folderType);

// bGetProgramFilesCommonFilesPath of the common library, bound by name.
bool CommonFilesFolder(std::uint32_t folderType, std::string& out) {
  win::HMODULE lib = win::LoadLibrary("KZMCommonLib");
  auto fn = lib ? reinterpret_cast<CommonFilesPathFn>(win::GetProcAddress(lib, "bGetProgramFilesCommonFilesPath"))
                : nullptr;
  if (!fn) throw vb::Error(453, "KZMTickmarks", "Can't find DLL entry point bGetProgramFilesCommonFilesPath in KZMCommonLib");
  std::string buffer(1024, ' ');
  bool ok = fn(0, buffer.data(), folderType) != 0;
  out = basBranding::TrimAtNull(buffer);
  if (out.empty() || out.back() != '\\') out += '\\';
  return ok;
}

bool FileExistsAt(const std::string& path) {
  win::DWORD a = win::GetFileAttributes(path);
  return a != win::INVALID_FILE_ATTRIBUTES && !(a & win::FILE_ATTRIBUTE_DIRECTORY);
}

std::string BackupPath(std::string path) {
  for (std::size_t pos = path.find(".xml"); pos != std::string::npos; pos = path.find(".xml", pos + 4))
    path.replace(pos, 4, ".bck");
  return path;
}

com::Object NewDocument(const std::string& progId) {
  com::Object doc = com::CreateObject(progId);
  doc.Let("async", false);
  doc.Call("setProperty", "SelectionLanguage", "XPath");
  return doc;
}

// Loads the file into g_objConfig; a file the parser cannot load is kept as the backup and
// replaced by the default content.
void LoadOrRepair(const com::Object& fso) {
  if (g_objConfig.Call("load", g_sConfigPath).ToBool()) return;
  ErrorLogging::LogError(
      "The KZMTickmarks configuration file (KZMTickmarks.xml) was malformed, so KZMTickmarks copied the bad file to "
      "KZMTickmarks.bck and created a new configuration file.");
  fso.Call("CopyFile", g_sConfigPath, BackupPath(g_sConfigPath), true);
  g_objConfig.Call("loadXML", DefaultConfiguration());
  g_objConfig.Call("save", g_sConfigPath);
}

}  // namespace

bool CheckFileSystemObject() {
  try {
    com::Object fso = com::CreateObject("Scripting.FileSystemObject");
    if (fso.IsNothing()) throw vb::Error(429);
    return true;
  } catch (const vb::Error& e) {
    ErrorLogging::LogError(Head(e) + ". Required system component missing or bad: FileSystemObject(scrrun.dll).");
    return false;
  }
}

bool InitTickmarks() {
  bool ok = true;
  com::Object fso;
  try {
    fso = com::CreateObject("Scripting.FileSystemObject");
  } catch (const vb::Error&) {
  }
  auto step = [&](const char* text, auto&& fn) {
    if (!ok) return;
    try {
      if (!fn()) ok = false;
    } catch (const vb::Error& e) {
      ok = false;
      ErrorLogging::LogError(Head(e) + ". " + text + " " + kStopText);
      return;
    }
    if (!ok) ErrorLogging::LogError(std::string("Error 0 - . ") + text + " " + kStopText);
  };
  step("There was an error getting the Common Files COM folder location.", [] { return CommonFilesFolder(5, g_sComFolder); });
  step("There was an error getting the Common Files Images folder location.",
       [] { return CommonFilesFolder(4, g_sImagesFolder); });
  step("There was an error getting the MyDocuments folder location.", [] {
    if (!ErrorLogging::bGetMyDocPathVB(g_sDataFolder)) return false;
    if (g_sDataFolder.empty() || g_sDataFolder.back() != '\\') g_sDataFolder += '\\';
    return true;
  });
  step("There was an error creating the Brismoor folder.", [&] {
    g_sDataFolder += "Brismoor\\";
    if (!fso.Call("FolderExists", g_sDataFolder).ToBool()) fso.Call("CreateFolder", g_sDataFolder);
    return true;
  });
  step("There was an error setting the CGUID class.", [] {
    g_objGUID = com::CreateObject("KZMTickmarks.CGUID");
    return true;
  });
  if (ok) {
    g_sConfigPath = g_sDataFolder + kConfigName;
    g_sTempFolder = GetTempFolder();
    win::DWORD a = win::GetFileAttributes(g_sConfigPath);
    if (a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_READONLY)) {
      ErrorLogging::LogError("The file '" + g_sConfigPath +
                             "' is read-only. Remove the read-only attribute on this file to save changes to Kitra "
                             "Tickmarks.");
      g_bCanSaveConfig = false;
    }
  }
  return ok;
}

bool CheckXMLParser() {
  for (const std::string& progId : kParserProgIds)
    if (LoadConfiguration(progId)) return true;
  // the error left by the last attempt
  const vb::ErrObject& last = vb::Err();
  ErrorLogging::LogError("Error " + std::to_string(last.Number) + " - " + last.Description +
                         ". Missing required system component: Microsoft XML Parser.");
  vb::Err().Clear();
  g_objConfig = com::Object();
  return false;
}

bool LoadConfiguration(const std::string& progId) {
  vb::Err().Clear();
  try {
    com::Object fso = com::CreateObject("Scripting.FileSystemObject");
    g_objConfig = NewDocument(progId);
    const std::string oldPath = g_sTempFolder + kConfigName;
    if (FileExistsAt(g_sConfigPath)) {
      LoadOrRepair(fso);
    } else if (FileExistsAt(oldPath)) {
      fso.Call("MoveFile", oldPath, g_sConfigPath);
      LoadOrRepair(fso);
    } else {
      g_objConfig.Call("loadXML", DefaultConfiguration());
      g_objConfig.Call("save", g_sConfigPath);
    }
    g_sParserProgID = progId;
    return true;
  } catch (const vb::Error& e) {
    vb::SetLastErr(e);
    return false;
  }
}

std::string GetTempFolder() {
  win::DWORD needed = win::GetTempPathA(0, nullptr);
  std::string buffer(needed, '\0');
  if (needed) win::GetTempPathA(needed, buffer.data());
  std::string path = basBranding::TrimAtNull(buffer);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

std::optional<std::string> AttributeOf(const com::Object& element, const std::string& name) {
  com::Variant node = element.Get("attributes").ToObject().Call("getNamedItem", name);
  if (!node.IsObject() || node.IsNothing()) return std::nullopt;
  return node.ToObject().Get("nodeValue").ToString();
}

std::string ChildText(const com::Object& element, const std::string& child) {
  com::Variant node = element.Call("selectSingleNode", child);
  if (!node.IsObject() || node.IsNothing()) return {};
  return node.ToObject().Get("text").ToString();
}

void AddTickmarkElement(const com::Object& doc, int id, const std::string& tick, const std::string& btn,
                        const std::string& caption) {
  com::Object element = doc.Call("createElement", "KZMTickmark").ToObject();
  element.Call("setAttribute", "ID", std::to_string(id));
  for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"Tick", tick}, {"Btn", btn},
                                   {"Caption", caption}}) {
    com::Object child = doc.Call("createElement", name).ToObject();
    child.Call("appendChild", doc.Call("createCDATASection", text));
    element.Call("appendChild", child);
  }
  doc.Get("documentElement").ToObject().Call("appendChild", element);
}

void UpgradeConfiguration(const com::Object& doc) {
  com::Object root = doc.Get("documentElement").ToObject();
  std::string version = AttributeOf(root, "XMLVersion").value_or("1");
  if (vb::CDbl(version) < 2) {
    root.Call("setAttribute", "XMLVersion", "2");
    AddTickmarkElement(doc, 29, "Tickmark29.gif", "Button29.bmp", "Prepared by Client");
  }
}

bool SaveConfigEdit(const std::function<void(const com::Object& doc)>& edit) {
  if (g_objConfig.IsNothing()) return false;
  try {
    com::Object disk = NewDocument(g_sParserProgID.empty() ? kParserProgIds.back() : g_sParserProgID);
    if (disk.Call("load", g_sConfigPath).ToBool()) {
      edit(disk);
      UpgradeConfiguration(disk);
      disk.Call("save", g_sConfigPath);
      return true;
    }
  } catch (const vb::Error&) {
  }
  // the file on disk cannot be read: the whole document takes its place
  try {
    g_objConfig.Call("save", g_sConfigPath);
    return true;
  } catch (const vb::Error&) {
    return false;
  }
}

bool SaveToolbarSettings() {
  if (g_objConfig.IsNothing()) return false;
  com::Variant mine = g_objConfig.Call("selectSingleNode", "//Settings");
  return SaveConfigEdit([&](const com::Object& disk) {
    if (!mine.IsObject() || mine.IsNothing()) return;
    com::Variant theirs = disk.Call("selectSingleNode", "//Settings");
    com::Object target;
    if (theirs.IsObject() && !theirs.IsNothing()) {
      target = theirs.ToObject();
    } else {
      target = disk.Call("createElement", "Settings").ToObject();
      com::Object root = disk.Get("documentElement").ToObject();
      root.Call("insertBefore", target, root.Get("firstChild"));
    }
    com::Object attributes = mine.ToObject().Get("attributes").ToObject();
    for (long i = 0, n = attributes.Get("length").ToLong(); i < n; ++i) {
      com::Object a = attributes.Call("item", i).ToObject();
      target.Call("setAttribute", a.Get("nodeName"), a.Get("nodeValue"));
    }
  });
}

// Clipboard --------------------------------------------------------------------------------------

namespace {

struct KeptFormat {
  win::UINT format;
  std::string data;
};
std::vector<KeptFormat> g_clipboard;
bool g_clipboardKept = false;

std::string BlockBytes(win::HCLIPDATA handle) {
  std::size_t size = win::GlobalSize(handle);
  const void* p = size ? win::GlobalLock(handle) : nullptr;
  if (!p) return {};
  std::string bytes(static_cast<const char*>(p), size);
  win::GlobalUnlock(handle);
  return bytes;
}

}  // namespace

void SaveClipboard() {
  g_clipboard.clear();
  g_clipboardKept = false;
  if (!win::OpenClipboardPatiently(0)) return;
  bool dib = win::IsClipboardFormatAvailable(win::CF_DIB);
  for (win::UINT f = win::EnumClipboardFormats(0); f; f = win::EnumClipboardFormats(f)) {
    // a bitmap is kept as its device-independent form, which stands in for it
    win::UINT take = f == win::CF_BITMAP ? win::CF_DIB : f;
    if (f == win::CF_BITMAP && dib) continue;
    win::HCLIPDATA h = win::GetClipboardData(take);
    if (h) g_clipboard.push_back({take, BlockBytes(h)});
  }
  g_clipboardKept = true;
  win::CloseClipboard();
}

void RestoreClipboard() {
  if (!g_clipboardKept) return;
  if (win::OpenClipboardPatiently(0)) {
    win::EmptyClipboard();
    for (const KeptFormat& k : g_clipboard) {
      win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_SHARE, k.data.size());
      void* p = block ? win::GlobalLock(block) : nullptr;
      if (!p) continue;
      std::memcpy(p, k.data.data(), k.data.size());
      win::GlobalUnlock(block);
      if (!win::SetClipboardData(k.format, block)) win::GlobalFree(block);
    }
    win::CloseClipboard();
  }
  g_clipboard.clear();
  g_clipboardKept = false;
}

void RemoveOldTickmarksAddIn(const com::Object& excelApp) {
  try {
    for (const com::Variant& v : com::ForEach(excelApp.Get("AddIns").ToObject())) {
      com::Object addIn = v.ToObject();
      if (vb::UCase(addIn.Get("Name").ToString()) == "KZM TICKMARKS.XLA") {
        if (addIn.Get("Installed").ToBool()) addIn.Let("Installed", false);
        break;
      }
    }
  } catch (const vb::Error& e) {
    ReportTickmarkError("removing Tickmarks from the add-ins collection", e);
  }
}

void ReportTickmarkError(const std::string& context, const vb::Error& error) {
  basBranding::BrandedMsgBox("There was an error " + context + ".\r\nThe following was part of the error description: " +
                                 error.description(),
                             0);
  vb::Err().Clear();
}

std::string WorksheetPassword() { return vb::GetSetting(kPasswordApp, kPasswordSection, kPasswordKey, "gandroviel"); }

std::string ReadOption(const std::string& name) {
  if (g_objConfig.IsNothing()) return {};
  com::Variant options = g_objConfig.Call("selectSingleNode", "//Options");
  if (!options.IsObject() || options.IsNothing()) return {};
  return AttributeOf(options.ToObject(), basBranding::PrefixCompany(name)).value_or("");
}

com::Object AddFloatingPicture(const com::Object& wordApp, const std::string& path, const com::Variant& range,
                               const std::string& name) {
  com::Object picture = wordApp.Get("ActiveDocument")
                            .ToObject()
                            .Get("InlineShapes")
                            .ToObject()
                            .Call("AddPicture", com::Named("FileName", path), com::Named("LinkToFile", false),
                                  com::Named("SaveWithDocument", true), com::Named("Range", range))
                            .ToObject();
  com::Object shape = picture.Call("ConvertToShape").ToObject();
  shape.Get("WrapFormat").ToObject().Let("Type", office::word::wdWrapNone);
  shape.Let("Name", name);
  return shape;
}

// Sheet protection ----------------------------------------------------------------------------------

bool IsSheetProtected(const com::Object& sheet) {
  return sheet.Get("ProtectContents").ToBool() || sheet.Get("ProtectDrawingObjects").ToBool();
}

SheetUnprotect::SheetUnprotect(com::Object sheet) : sheet_(std::move(sheet)) {}

SheetUnprotect::~SheetUnprotect() {
  try {
    Reprotect();
  } catch (const vb::Error&) {
  }
}

bool SheetUnprotect::Unprotect() {
  wasProtected_ = IsSheetProtected(sheet_);
  if (!wasProtected_) return true;
  drawing_ = sheet_.Get("ProtectDrawingObjects").ToBool();
  contents_ = sheet_.Get("ProtectContents").ToBool();
  scenarios_ = sheet_.Get("ProtectScenarios").ToBool();
  interfaceOnly_ = sheet_.Get("ProtectionMode").ToBool();
  for (const std::string& password : {std::string(), WorksheetPassword()}) {
    try {
      sheet_.Call("Unprotect", password);
    } catch (const vb::Error&) {
    }
    if (!IsSheetProtected(sheet_)) {
      password_ = password;
      unprotected_ = true;
      return true;
    }
  }
  return false;
}

void SheetUnprotect::Reprotect() {
  if (!unprotected_) return;
  unprotected_ = false;
  sheet_.Call("Protect", com::Named("Password", password_), com::Named("DrawingObjects", drawing_),
              com::Named("Contents", contents_), com::Named("Scenarios", scenarios_),
              com::Named("UserInterfaceOnly", interfaceOnly_));
}

}  // namespace modSharedCode
