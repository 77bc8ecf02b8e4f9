#include "practice/basProperties.h"

#include "office/office_constants.h"
#include "practice/basVLMR.h"
#include "vb/error.h"

using namespace office;

namespace basProperties {

namespace {

com::Object CustomProperties(const com::Object& doc) {
  // Word documents and workbooks (bIsWord either way) name the collection alike, late-bound.
  return doc.Get("CustomDocumentProperties").ToObject();
}

}  // namespace

std::string GetDocProperty(const com::Object& doc, const std::string& name) {
  std::string value;
  basVLMR::Try([&] {
    com::Object props = CustomProperties(doc);
    long count = props.Get("Count").ToLong();
    for (long i = 1; i <= count; ++i) {
      com::Object item = props.Call("Item", i).ToObject();
      if (item.Get("Name").ToString() == name) {
        value = item.Get("Value").ToString();
        return;
      }
    }
  });
  return value;
}

void SetDocProperty(const com::Object& doc, const std::string& name, const std::string& value) {
  if (!basVLMR::Try([&] { CustomProperties(doc).Call("Item", name).ToObject().Let("Value", value); }))
    AddDocProperty(doc, name, value);
}

void AddDocProperty(const com::Object& doc, const std::string& name, const std::string& value) {
  basVLMR::Try([&] { CustomProperties(doc).Call("Add", name, false, msoPropertyTypeString, value); });
}

bool IsVlmrDocument(const com::Object& doc) {
  std::string code = GetProductCode(doc);
  std::string version = GetTemplateVersion(doc);
  return code == "VRAX" || (code == "TOVN" && version >= "2004");
}

bool IsAuditProgram(const com::Object& doc) { return GetTemplateType(doc) == "AP"; }

bool HasProductCode(const com::Object& wb) { return !GetProductCode(wb).empty(); }

std::string GetProductCode(const com::Object& doc) { return GetDocProperty(doc, "KZM_Product_Code"); }
std::string GetTemplateVersion(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Version"); }
std::string GetTemplateMenuType(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Menu_Type"); }
std::string GetTemplateType(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Type"); }
std::string GetBookAcronym(const com::Object& doc) { return GetDocProperty(doc, "KZM_Book_Acronym"); }
std::string GetTemplateID(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_ID"); }
std::string GetTemplateTitle(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Title"); }
std::string GetTemplateFile(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_File"); }
std::string GetTemplateAccepted(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Accepted"); }
std::string GetDataShare(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Data_Share"); }
std::string GetClientName(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Client_Name"); }
std::string GetEngagementDate(const com::Object& doc) { return GetDocProperty(doc, "KZM_Template_Engagement_Date"); }

void SetDataShare(const com::Object& doc, const std::string& value) {
  SetDocProperty(doc, "KZM_Template_Data_Share", value);
}
void SetClientName(const com::Object& doc, const std::string& value) {
  SetDocProperty(doc, "KZM_Template_Client_Name", value);
}
void SetEngagementDate(const com::Object& doc, const std::string& value) {
  SetDocProperty(doc, "KZM_Template_Engagement_Date", value);
}
void SetHasUnsignedSteps(const com::Object& doc, const std::string& value) {
  SetDocProperty(doc, "KZM_HasUnsignedSteps", value);
}

}  // namespace basProperties
