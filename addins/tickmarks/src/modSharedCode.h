// modSharedCode: the add-in's shared state (one set per host process), its environment checks at
// connection, the configuration file "KZMTickmarks.xml", the clipboard kept while button faces are
// pasted, the worksheet password and the add-in's error report.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "com/com.h"
#include "vb/error.h"

namespace modSharedCode {

constexpr int kHostWord = 1;
constexpr int kHostExcel = 2;

inline constexpr const char* kBarName = "Kitra Tickmarks";
inline constexpr const char* kTickmarkPrefix = "KZMTickmark_";
inline constexpr const char* kLegendPrefix = "KZMTickLgnd_";
inline constexpr const char* kConfigName = "KZMTickmarks.xml";

extern int g_nHostType;
extern bool g_bCanSaveConfig;
extern std::string g_sDataFolder, g_sImagesFolder, g_sComFolder, g_sTempFolder, g_sConfigPath;
extern com::Object g_objConfig;
extern com::Object g_objGUID;
extern com::Object g_objHostApp;
extern std::string g_sProgID;
extern int g_nButtonCount;

// The XML parsers tried in order.
extern const std::vector<std::string> kParserProgIds;

bool CheckFileSystemObject();
bool InitTickmarks();
bool CheckXMLParser();
bool LoadConfiguration(const std::string& progId);
std::string GetTempFolder();
// The library's string resource 1: the default configuration.
std::string DefaultConfiguration();

// Brings a configuration document to version "2" (adds tickmark 29); raises 13 for a version text
// that is no number.
void UpgradeConfiguration(const com::Object& doc);
void AddTickmarkElement(const com::Object& doc, int id, const std::string& tick, const std::string& btn,
                        const std::string& caption);
// The text of a child element ("" when it is missing), CDATA or plain.
std::string ChildText(const com::Object& element, const std::string& child);
// The attribute's value, nullopt when missing.
std::optional<std::string> AttributeOf(const com::Object& element, const std::string& name);

// Writes the in-memory Settings element into the configuration file as it is on disk (the other
// host's captions and options stay); the whole document when the file on disk cannot be read.
// False when nothing could be written.
bool SaveToolbarSettings();
// Applies an edit to the configuration file as it is on disk and saves it (the whole document when
// the file cannot be read). The caller makes the same edit in g_objConfig. False when nothing could
// be written.
bool SaveConfigEdit(const std::function<void(const com::Object& doc)>& edit);

// Every format of the clipboard, kept while the button faces pass through it.
void SaveClipboard();
void RestoreClipboard();

void RemoveOldTickmarksAddIn(const com::Object& excelApp);

// "There was an error <context>." and the error's description, in an OK box; the error is cleared.
void ReportTickmarkError(const std::string& context, const vb::Error& error);

// The worksheet password: a setting of the add-in, the shipped value when none is stored.
inline constexpr const char* kPasswordApp = "KZMTickmarks";
inline constexpr const char* kPasswordSection = "Options";
inline constexpr const char* kPasswordKey = "WorksheetPassword";
std::string WorksheetPassword();

// The company-prefixed option of the Options element ("" when missing).
std::string ReadOption(const std::string& name);

// A worksheet unprotected for a change and protected again as it was: with the password it was
// opened with ("" or the worksheet password) and its former flags, on every path (destructor).
class SheetUnprotect {
 public:
  explicit SheetUnprotect(com::Object sheet);
  ~SheetUnprotect();
  SheetUnprotect(const SheetUnprotect&) = delete;
  SheetUnprotect& operator=(const SheetUnprotect&) = delete;
  // False when the sheet is protected with a password other than "" and the worksheet password.
  bool Unprotect();
  bool wasProtected() const { return wasProtected_; }
  void Reprotect();

 private:
  com::Object sheet_;
  bool wasProtected_ = false;
  bool unprotected_ = false;
  std::string password_;
  bool drawing_ = false, contents_ = false, scenarios_ = false, interfaceOnly_ = false;
};

// Picture sizes: HIMETRIC (0.01 mm) to points.
inline float HimetricToPoints(long himetric) { return float(himetric) * 72.0f / 2540.0f; }

// Word: the picture added inline at the range of the active document, made a shape floating in front
// of the text (wrap type 3) and named; the shape.
com::Object AddFloatingPicture(const com::Object& wordApp, const std::string& path, const com::Variant& range,
                               const std::string& name);

// True when the sheet's contents or drawing objects are protected.
bool IsSheetProtected(const com::Object& sheet);

}  // namespace modSharedCode
