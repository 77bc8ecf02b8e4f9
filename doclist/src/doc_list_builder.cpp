// Building the answer of a new-document list request.
#include "doclist/doc_list_builder.h"

#include <exception>
#include <string>

#include "vb/error.h"
#include "vb/strings.h"
#include "win/msgbox.h"
#include "win/xml_escape.h"

namespace doclist {

std::string TrimWhite(std::string_view text) {
  constexpr std::string_view kWhite = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kWhite);
  return std::string(text.substr(first, last - first + 1));
}

bool TextLess(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned char, so UTF-8 keeps the order of code points.
  return a.compare(b) < 0;
}

std::string NewDocumentElement(std::string_view uniqueId, bool templateIsOlder, std::string_view path) {
  std::string out = "<NewDocument ESUniqueID=\"";
  out += win::EscapeXmlAttribute(uniqueId);
  out += "\" TemplateIsOlder=\"";
  out += templateIsOlder ? "y" : "n";
  out += "\">";
  out += "<![CDATA[";
  out += win::CDataContent(path);
  out += "]]></NewDocument>";
  return out;
}

bool CDocListBuilder::CreateDomDocument(xml::Document* doc) {
  try {
    *doc = xml::Document();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CDocListBuilder::NewDomDocument(xml::Document* doc) {
  if (CreateDomDocument(doc)) return true;
  win::MsgBox(kDomErrorText, win::vbOKOnly | win::vbExclamation, kLibraryName);
  return false;
}

std::string CDocListBuilder::BuildNewDocList(std::string_view xmlIn) {
  std::string answer = "<Records>";
  xml::Document dom;
  if (!NewDomDocument(&dom)) return {};
  if (dom.loadXML(xmlIn)) {
    // Records are addressed by position in the parser's default language, which counts from 0.
    constexpr const char* kRecords = "Records/KZMRollForwardInfo";
    for (long i = 0;; ++i) {
      long count = 0;
      try {
        count = dom.selectNodes(kRecords).length();
      } catch (const vb::Error&) {
        break;
      }
      if (i >= count) break;
      xml::Node record;
      try {
        record = dom.selectSingleNode(std::string(kRecords) + "[" + std::to_string(i) + "]");
      } catch (const vb::Error&) {
      }
      answer += BuildRecord(record);
    }
  }
  answer += "</Records>";
  return answer;
}

namespace {

// The text of the record's first child element of that name; found tells whether there is one.
std::string ChildText(const xml::Node& record, const char* name, bool* found = nullptr) {
  xml::Node child = record ? record.selectSingleNode(name) : xml::Node();
  if (found) *found = static_cast<bool>(child);
  return child ? child.text() : std::string();
}

}  // namespace

std::string CDocListBuilder::BuildRecord(const xml::Node& record) {
  std::string newPath;
  bool older = false;
  std::string uniqueId;
  try {
    uniqueId = ChildText(record, "ESUniqueID");
  } catch (const std::exception&) {
  }
  try {
    bool hasBook = false;
    std::string acronym = ChildText(record, "BookName", &hasBook);
    if (hasBook) {
      if (acronym.compare(0, 5, "VRAX_") == 0) acronym.erase(0, 5);
      std::string installedVersion;
      std::string folder = FindProductInstall(acronym, installedVersion);
      if (!folder.empty()) {
        if (folder.back() != '\\') folder += '\\';
        std::string requestVersion = TrimWhite(ChildText(record, "ProductVersion"));
        std::string templateId = ChildText(record, "TemplateID");
        if (!templateId.empty()) {
          std::string contentVersion;
          newPath = ResolveNewDocument(templateId, folder, contentVersion, acronym);
          if (!newPath.empty()) older = TextLess(TrimWhite(contentVersion), requestVersion);
        }
        if (newPath.empty()) {
          newPath = FindTemplateFile(ChildText(record, "TemplateFile"), folder, true);
          if (newPath.empty()) newPath = FindTemplateFile(ChildText(record, "TemplateTitle"), folder, false);
          // Found or not: the caller learns that a newer version of the product is expected.
          older = TextLess(vb::Left(installedVersion, 4), vb::Left(requestVersion, 4));
        }
        if (!newPath.empty()) newPath = folder + newPath;
      }
    }
  } catch (const std::exception&) {
    // The parser failed in the middle of the record: it is answered as one without a template.
    newPath.clear();
    older = false;
  }
  return NewDocumentElement(uniqueId, older, newPath);
}

}  // namespace doclist
