// frmEngagementList: the engagements that the installed practice-aid products offer, read from each
// product's own "KZM_Engagement.xml" or the shared one in the add-ins folder's TreeData; the chosen
// engagement becomes the selection text handed back to outside callers.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ui/forms.h"
#include "xml/dom.h"

class frmEngagementList : public ui::Form {
 public:
  frmEngagementList();

  // Fills the list: one row per engagement of every listed product year, in product status order.
  void LoadEngagementList();
  // The selection text: empty unless an engagement was confirmed.
  void GetData(std::string& vntXML) const;

  // One text per row: product key, ";", version and, for an engagement with a package, ";" and it.
  const std::vector<std::string>& Entries() const { return m_entries; }

  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void btnView_Click();
  void List1_DblClick();

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload() override;

 private:
  void Confirm();
  std::string m_sSelection;
  std::vector<std::string> m_entries;
  std::optional<xml::Document> m_status;
  std::optional<xml::Document> m_shared;
};

namespace EngagementList {

inline constexpr const char* kCatalogueName = "KZM_Engagement.xml";

// The product nodes of a status document that the list shows: ProductRegistryNode children of the
// top-level groups, only the latest years when currentOnly.
std::vector<xml::Node> ProductNodes(const xml::Document& status, bool currentOnly);
// The engagement elements of a catalogue for a product key and year, in document order; every
// comparison exact.
std::vector<xml::Node> Engagements(const xml::Document& catalogue, const std::string& key, const std::string& year);
// The first of them whose package is the one given, or which has none when none is given (so that
// a row without a package never hands back an element of another row); Nothing when none.
xml::Node FindEngagement(const xml::Document& catalogue, const std::string& key, const std::string& year,
                         const std::optional<std::string>& package);
// The selection text for a template folder and an engagement element. The folder goes into the
// path attribute as it is: the reader takes the attribute's text unescaped.
std::string SelectionPayload(const std::string& folder, const xml::Node& engagement);

}  // namespace EngagementList
