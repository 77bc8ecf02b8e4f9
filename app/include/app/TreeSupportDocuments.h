// TreeSupport's document creation: the selection text built from the tree, the single and several
// documents roads, the new file names, the invoked flag, and the Word and Excel automation that adds,
// saves, closes and shows the documents.
//
// Hosts: the kept Word and Excel objects live from their first document until they are dropped
// (ReleaseOfficeApps, the host stays with the user) or quit (QuitOfficeApps, nothing of theirs was
// handed to the user).
#pragma once
#include <string>

#include "com/com.h"
#include "com/dispatch.h"
#include "xml/dom.h"

class TemplateTree;

namespace TreeSupport {

inline constexpr const char* kInvokedApp = "KZM";
inline constexpr const char* kInvokedSection = "Yarbel";
inline constexpr const char* kInvokedKeyPrefix = "KZMKitraInvoked_";
// The type libraries' application classes.
inline constexpr const char* kWordApplicationClsid = "{000209FF-0000-0000-C000-000000000046}";
inline constexpr const char* kExcelApplicationClsid = "{00024500-0000-0000-C000-000000000046}";

// The kept hosts.
extern com::Object g_objWord;
extern com::Object g_objExcel;

// Selection ----------------------------------------------------------------------------------------
// New, or a double-click on a template: the pending selection from the tree's selected templates,
// handed off in hand-off mode (the window is unloaded), else created.
void ProcessOK(TemplateTree& window);
// The <Document> element of one template (values inserted as they are).
std::string DocumentElement(const std::string& title, const std::string& fileName, const std::string& type,
                            const std::string& year);
// Creates what the pending selection lists.
void ProcessSelectedDocs();

// One document: added on its template; with bSave saved into sFolder (ending in "\") under a free
// name, which comes back in sNewName (no folder). False when no document was made (the reason has
// been shown).
bool ProcessOneDoc(const std::string& sTemplatePath, const std::string& sTypeYear, const std::string& sFolder,
                   std::string& sNewName, bool bMultiDocs, bool bSave, std::string& sProfile);

// Names -----------------------------------------------------------------------------------------
// folder + base name of the template (up to the first templateExt, ignoring case) + a free suffix.
// "" when no name can be formed (empty or not a plain file name) or every name is taken; the reason
// is shown.
std::string ParseFileName(const std::string& sTemplatePath, const std::string& sTemplateExt,
                          const std::string& sFolder, const std::string& sNewExt);
// base + ext when free, else base_000 + ext ... base_998 + ext; "" when all 1 + 999 are taken.
std::string CreateNewFileName(const std::string& sBase, const std::string& sExt);
// True when the text can stand as a file name (not empty, no \ / : * ? " < > | or control
// characters, not "." or "..").
bool IsPlainFileName(const std::string& name);
// The invoked flag of a template: "TRUE" or "FALSE".
void MarkTemplateInvoked(const std::string& sTemplatePath, bool value);

// Hosts -----------------------------------------------------------------------------------------
com::Object GetWordApplication(com::Object& objWord);
com::Object GetExcelApplication(com::Object& objExcel);
double GetWordVersion();
double GetExcelVersion();
void MakeAddInInstalled(const com::Object& host, const std::string& name);
bool CreateWordDocument(const std::string& sTemplatePath, const std::string& sFolder, std::string& sNewName,
                        bool bMultiDocs, bool bSave, std::string& sProfile);
bool CreateExcelWorkbook(const std::string& sTemplatePath, const std::string& sFolder, std::string& sNewName,
                         bool bMultiDocs, bool bSave, std::string& sProfile);
void OpenWordDocument(const std::string& sPath);
void OpenWorkbook(const std::string& sPath);
void ShowWordWindow(com::Object& objWord);
void ShowExcelWindow(com::Object& objExcel);
// Drops both kept hosts without quitting them.
void ReleaseOfficeApps();
// Quits the kept hosts that are not shown to the user (nothing saved), then drops both.
void QuitOfficeApps();

// The blank-document tools: a new Word with a blank document, a new Excel with a blank workbook,
// shown and left to the user.
void NewBlankWordDocument();
void NewBlankExcelWorkbook();

}  // namespace TreeSupport
