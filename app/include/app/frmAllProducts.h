// frmAllProducts: every offering of the catalogue order in a tree, installed or not, with the
// description page of the one chosen: the local page installed with the products, or its page on
// the product-information web site; the installed report of library templates.
#pragma once
#include <string>
#include <vector>

#include "ui/forms.h"
#include "ui/treeview.h"

class frmAllProducts : public ui::Form {
 public:
  frmAllProducts();

  ui::TreeControl ssTreeKZMKitra{"ssTreeKZMKitra"};

  // Navigates the browser to the page of the offering keyed so.
  void ShowOffering(const std::string& nodeKey);
  // The page address last navigated to.
  const std::string& LastAddress() const { return m_sAddress; }
  const std::vector<std::string>& TemplateFolders() const { return m_folders; }
  bool Loaded() const { return m_bLoaded; }

  void chkConnectToWeb_Click();
  void chkUseBrowser_Click();
  void cmdSearch_Click();
  void cmdOK_Click();
  void cmdHelp_Click();
  void Form_Resize();
  void Form_KeyDown(int& KeyCode, int& Shift);

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload() override;

 private:
  void Navigate();
  void UseBrowserStep();
  void RecordLayout();
  void NavigateComplete(const std::string& url);
  void NavigateError(const std::string& url);
  bool Ticked(const char* box) const;

  bool m_bLoaded = false;
  bool m_bTreeHasFocus = false;
  std::string m_sPageName;
  std::string m_sClassID;
  std::string m_sAddress;
  std::vector<std::string> m_folders;
  struct Layout {
    int height = 0, width = 0, connectTop = 0, browserHeight = 0, browserWidth = 0, okTop = 0, okLeft = 0;
  } m_layout;  // twips
};

namespace AllProducts {

// The page name and class ID of a node key: the text before and after the first grave accent;
// the page "MIF" is "MFQ".
void SplitOfferingKey(const std::string& nodeKey, std::string& pageName, std::string& classID);
// The offering's page on the product-information web site.
std::string WebAddress(const std::string& host, const std::string& classID);
// The local page: in the first template folder whose "HTML" sub-folder holds it, else in the
// add-ins folder's "TreeData\".
std::string LocalAddress(const std::vector<std::string>& templateFolders, const std::string& pageName);
// The host of the product-information web site: the per-user setting "ProductInfoHost".
std::string ProductInfoHost();

}  // namespace AllProducts
