// The new-document list: for each document of an engagement being rolled forward, the newest
// installed template of its product and whether that template is older than the document's.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "xml/dom.h"

namespace doclist {

// The library's own name, the title of its message boxes.
inline constexpr const char* kLibraryName = "KZMKitraUtility";
inline constexpr const char* kCorePackage = "Core Package";
inline constexpr const char* kDomErrorText = "Error creating XML Dom object.";

// Text helpers of the service ----------------------------------------------------------------
// Leading and trailing white space (blank, tab, CR, LF, VT, FF) removed.
std::string TrimWhite(std::string_view text);
// Character-by-character comparison by character code; the shorter text is lower when it starts
// the longer one.
bool TextLess(std::string_view a, std::string_view b);
// One element of the answer: the ID as an attribute, the path as CDATA.
std::string NewDocumentElement(std::string_view uniqueId, bool templateIsOlder, std::string_view path);

// The worker of one request. Its only state is the package chosen per product acronym.
class CDocListBuilder {
 public:
  CDocListBuilder() = default;
  virtual ~CDocListBuilder() = default;
  CDocListBuilder(const CDocListBuilder&) = delete;
  CDocListBuilder& operator=(const CDocListBuilder&) = delete;

  // The answer for a request; empty when no parser object can be created.
  std::string BuildNewDocList(std::string_view xmlIn);

  // The product's template folder ("" when not installed); sets the installed content version and
  // may replace the acronym by its successor's.
  std::string FindProductInstall(std::string& acronym, std::string& installedVersion);
  // A value under HKEY_LOCAL_MACHINE as text (empty name: the key's default value); "" when the key
  // or value is missing or the data is longer than 512 bytes.
  static std::string ReadMachineString(std::string_view keyPath, std::string_view valueName);
  // The catalogue's file text of the template that replaces the document's template ("" when
  // none); sets the template's content version. folder ends with a backslash.
  std::string ResolveNewDocument(std::string templateId, const std::string& folder, std::string& contentVersion,
                                 const std::string& acronym);
  // The package the product uses: its only package heading, the user's choice among several, or
  // "Core Package".
  std::string ChoosePackage(const xml::Document& catalogue, const std::string& acronym);
  // The template ID of the same document in the package (from the document map), or templateId.
  std::string FindDocumentInPackage(const std::string& templateId, const xml::Document& docMap,
                                    const std::string& package);
  // The name of the first regular file of the folder matching the name (a file pattern when
  // bIsFileName, else a title whose leading code is searched); "" when none.
  std::string FindTemplateFile(const std::string& name, const std::string& folder, bool bIsFileName);

  const std::map<std::string, std::string>& PackageCache() const { return m_mapPackages; }

 protected:
  // Creates a parser object ("Msxml2.DOMDocument"); false when it cannot be created.
  virtual bool CreateDomDocument(xml::Document* doc);
  // Asks the user for the package among the headings (the package dialog). False when cancelled.
  virtual bool AskForPackage(const std::string& title, const xml::NodeList& headings, std::string* package);

 private:
  // A parser object, or a warning box and false.
  bool NewDomDocument(xml::Document* doc);
  std::string BuildRecord(const xml::Node& record);

  std::map<std::string, std::string> m_mapPackages;
};

}  // namespace doclist
