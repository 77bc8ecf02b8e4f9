// The catalogue order and the library catalogue: "<TreeOrder.xml>\n====\n<KZM Library.xml>" over the
// sample installation. The product status in both modes must be well-formed XML; the tree is built
// from it and the catalogue for the current view and all offerings (a failure that ends the
// process is recorded instead).
#include <cstdint>
#include <string>

#include "app/TreeSupport.h"
#include "app/basKZMKitra.h"
#include "app/clsKZMProductStatus.h"
#include "fuzz_prefix.h"
#include "shared/branding.h"
#include "shared/captions.h"
#include "shared/errorlog.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "vb/error.h"
#include "xml/dom.h"

namespace {

constexpr const char* kTreeData = "C:\\Program Files\\Common Files\\KZM\\AddIns\\TreeData\\";
constexpr const char* kOwnFolder = "C:\\Program Files\\KZM\\VelmoraEngage\\2007\\";

void CheckStatus(bool allProducts) {
  bool vraxOnly = false;
  std::string status;
  try {
    status = clsKZMProductStatus().sGetProductStatusXML(vraxOnly, allProducts);
  } catch (const vb::Error&) {
    return;  // a group without a required attribute: the caller reports it
  }
  xml::Document doc(xml::SelectionLanguage::XPath);
  if (!doc.loadXML(status)) {
    fprintf(stderr, "status: %s\n", status.c_str());
    fuzzing::Fail("a product status that is not well-formed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (fuzzing::InitPrefix()) {
    fuzzing::InstallSample();
    fuzzing::InstallCommonLibrary();
    ui::Application();
    basKZMKitra::SetProcessEndHook([] {});
    // The shared catalogue order is the only copy, so the input is the one loaded.
    win::DeleteFile(std::string(kOwnFolder) + "TreeOrder.xml");
  }
  std::string order, library;
  fuzzing::Split(data, size, &order, &library);
  win::WriteFileBytes(std::string(kTreeData) + "TreeOrder.xml", order);
  win::WriteFileBytes(std::string(kTreeData) + "KZM Library.xml", library);
  win::WriteFileBytes(std::string(kOwnFolder) + "KZM Library.xml", library);
  basBranding::SetCompanyID("KZM");

  CheckStatus(false);
  CheckStatus(true);
  // One tree and list bar for the process: their pictures are loaded by the first build only.
  static ui::TreeControl& tree = *new ui::TreeControl{"TreeView1"};
  static ui::ListBar& listBar = *new ui::ListBar{"lbMain"};
  static bool refresh = true;
  for (bool allOfferings : {false, true}) {
    TreeSupport::ReleaseTreeDocuments();
    clsKZMProductStatusImpl::g_VQNProducts().clear();
    TreeSupport::LoadTree(tree, &listBar, allOfferings, refresh);
    refresh = false;
    for (long i = 1; i <= tree.NodeCount(); ++i) {
      bool own = false;
      std::string identifier;
      try {
        TreeSupport::ResolveNodeKey(tree.Node(i).Key(), identifier, own);
      } catch (const vb::Error&) {
      }
    }
  }
  TreeSupport::ReleaseTreeDocuments();
  xmlCaptionLoaderManager::UnloadCaptions();
  win::DeleteFile(ErrorLogging::GetErrorLogPath());
  win::ClearMsgBoxTranscript();
  return 0;
}
