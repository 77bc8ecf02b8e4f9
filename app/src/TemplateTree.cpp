// TemplateTree: the main window. Its load, layout, placement, timer commands and end.
#include <string>

#include "app/KZMTreeSelector.h"
#include "app/TreeSupport.h"
#include "app/TreeSupportDocuments.h"
#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "app/forms.h"
#include "app/frmAllProducts.h"
#include "app/frmOptions.h"
#include "shared/basKitraActiveXManager.h"
#include "shared/branding.h"
#include "shared/captions.h"
#include "shared/files.h"
#include "shared/help.h"
#include "ui/formwindow.h"
#include "ui/hosted.h"
#include "ui/pointer.h"
#include "vb/error.h"
#include "vb/strings.h"

namespace {

using ui::PixelsToTwips;
using ui::TwipsToPixels;

constexpr const char* kApp = basKZMKitra::kAppName;
constexpr const char* kSection = basKZMKitra::kSettingsSection;

// Designed size of the window (twips).
constexpr int kDesignWidth = 11800;
constexpr int kDesignHeight = 8855;
// Designed places of the tree and the list bar (twips); the list bar keeps to the left edge.
constexpr int kTreeLeft = 1500;
constexpr int kTreeTop = 0;
constexpr int kListBarWidth = 1455;

// Control geometry in twips over the pixel geometry of the forms base.
int TwLeft(ui::Control& c) { return PixelsToTwips(c.Get("Left").ToLong()); }
void CheckSize(int twips) {
  if (twips < 0) vb::Raise(380, "TemplateTree", "Invalid property value");
}

struct ToolDef {
  const char* id;
  const char* caption;
  int type;
  const char* description;
  const char* toolTip;
};

const ToolDef kTools[] = {
    {"ID_mnuFile", "&File", ui::kToolMenu, "", ""},
    {"ID_mnuView", "&View", ui::kToolMenu, "", ""},
    {"ID_mnuTools", "&Tools", ui::kToolMenu, "", ""},
    {"ID_mnuHelp", "&Help", ui::kToolMenu, "", ""},
    {"ID_New", "&New Document", ui::kToolButton, "New selected document(s).", "New Selected Document(s)"},
    {"ID_Exit", "E&xit", ui::kToolButton, "Exits the application.", ""},
    {"ID_MyCurrent_Kitra", "My &Current Kitra Only", ui::kToolStateButton, "View current Kitra in the list below.",
     "View current Kitra in the list below"},
    {"ID_MyCurrentAndPrior_Kitra", "My Current Kitra and Prior &Releases", ui::kToolStateButton,
     "View all Kitra in the list below including prior versions.",
     "View all Kitra in the list below including prior versions"},
    {"ID_AllKitraOfferings", "View &All KZM's Kitra...", ui::kToolStateButton,
     "Include all of KZM's Kitra offerings in the list below", "See all Kitra offerings"},
    {"ID_Expand", "E&xpand", ui::kToolButton, "", "Expand"},
    {"ID_Collapse", "Co&llapse", ui::kToolButton, "", "Collapse"},
    {"ID_Options", "&Options...", ui::kToolButton, "Edit program options.", "Edit program options"},
    {"ID_PRODVERSION", "&Latest Version Report...", ui::kToolButton, "", ""},
    {"ID_SearchDisclosureLibrary", "&Search Disclosure Library", ui::kToolButton, "Search KZM's Disclosure Library.",
     "Search KZM's Disclosure Library"},
    {"ID_SearchTree", "Search Kitra Tree", ui::kToolButton, "", ""},
    {"ID_KitraHelp", "KZM's Kitra &Help", ui::kToolButton, "KZM Kitra Help.", "Kitra Help"},
    {"ID_ContactUs", "&Contact Us", ui::kToolButton, "", "Contact Us"},
    {"ID_KZMFAQs", "&Frequently Asked Questions", ui::kToolButton, "", "Access the KZM Web site for FAQ's"},
    {"ID_KZMMyAccount", "&My KZM Account", ui::kToolButton, "", "Access the KZM Web site for My Account"},
    {"ID_KZMnetSupport", "&KZM Support", ui::kToolButton, "Access KZMnet Support.", "Access KZM Support"},
    {"ID_About", "&About KZM's Kitra...", ui::kToolButton, "", ""},
    {"ID_Excel", "Excel", ui::kToolButton, "New Blank Document in Microsoft Excel.",
     "New Blank Document in Microsoft Excel"},
    {"ID_Word", "Word", ui::kToolButton, "New Blank Document in Microsoft Word.", "New Blank Document in Microsoft Word"},
    {"ID_RefreshProductList", "&Refresh Product List", ui::kToolButton, "", ""},
    {"ID_KZMQuickTour", "KZM Quick-&Tour", ui::kToolButton, "", ""},
    {"ID_ShowKZMMenuForNonKZM", "&Show the 'KZM Menu' for Non-KZM Documents", ui::kToolStateButton, "", ""},
};

}  // namespace

TemplateTree::TemplateTree() : ui::Form("TemplateTree", "KZM's Kitra") {
  SetClassName(basKitraActiveXManager::MainWindowClassName);
  SetScaleMode(ui::vbPixels);  // the design twips are converted where used
  SetClientSize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight));

  ui::Control& fi = AddControl(ui::ControlKind::Frame, "fraInstructions", " Instructions ");
  fi.Move(TwipsToPixels(7080), 0, TwipsToPixels(4560), TwipsToPixels(2175));
  AddControl(ui::ControlKind::Label, "lblInstructions",
             "To create a new Kitra document, select one or more documents from the list, and then click New "
             "Document. Hint: To pick more than one document hold down the Ctrl key while you click with the mouse.",
             &fi)
      .Move(TwipsToPixels(120), TwipsToPixels(240), TwipsToPixels(4275), TwipsToPixels(855));
  AddControl(ui::ControlKind::Label, "lblContactUsMessage",
             "Users of these products are encouraged to contact KZM to offer any comments or suggestions to improve "
             "the usefulness of future editions.",
             &fi)
      .Move(TwipsToPixels(120), TwipsToPixels(1080), TwipsToPixels(4335), TwipsToPixels(735));
  AddControl(ui::ControlKind::Label, "lblContactUsClickLinkInstructions", "Click the following link to ", &fi)
      .Move(TwipsToPixels(120), TwipsToPixels(1800), TwipsToPixels(1740), TwipsToPixels(255));
  ui::Control& link = AddControl(ui::ControlKind::Label, "linkContactUs", "Contact Us", &fi);
  link.Move(TwipsToPixels(1920), TwipsToPixels(1800), TwipsToPixels(855), TwipsToPixels(255));
  link.OnClick([this] { linkContactUs_Click(); });

  ui::Control& fd = AddControl(ui::ControlKind::Frame, "fraDesc", " Description ");
  fd.Move(TwipsToPixels(7080), TwipsToPixels(2160), TwipsToPixels(4560), TwipsToPixels(5055));
  AddControl(ui::ControlKind::Label, "lblDesc", "", &fd)
      .Move(TwipsToPixels(120), TwipsToPixels(240), TwipsToPixels(4275), TwipsToPixels(4500));

  ui::Control& pic = AddControl(ui::ControlKind::PictureBox, "picForTaskManager");
  pic.Move(0, 0, 32, 32);
  pic.SetVisible(false);

  tmEvent.SetInterval(0);
  tmEvent.SetHandler([this] { tmEvent_Timer(); });

  DesignToolbar();
  tbMain.SetAlign(ui::vbAlignTop);
  sbKZMKitra.SetAlign(ui::vbAlignBottom);
  lbMain.SetAlign(ui::vbAlignLeft);
  lbMain.Move(0, 0, TwipsToPixels(kListBarWidth), -1);
  TreeView1.SetMultiSelect(true);
  TreeView1.Move(TwipsToPixels(kTreeLeft), TwipsToPixels(kTreeTop), TwipsToPixels(7080 - kTreeLeft - 40),
                 TwipsToPixels(7210));

  TreeView1.onGotFocus = [this] { m_bTreeHasFocus = true; };
  TreeView1.onLostFocus = [this] { m_bTreeHasFocus = false; };
  // The view and the document creation take these up with the tree's content.
  TreeView1.onNodeClick = [this](ui::TreeNode& node) { TreeView1_NodeClick(node); };
  TreeView1.onNodeDblClick = [this](ui::TreeNode& node) { TreeView1_NodeDblClick(node); };
  TreeView1.onBeforeLabelEdit = [](ui::TreeNode&, bool& cancel) { cancel = true; };
  TreeView1.onBeforeDrag = [](ui::TreeNode&, bool& cancel) { cancel = true; };
  TreeView1.onBeforeDelete = [](ui::TreeNode&, bool& cancel) { cancel = true; };
  tbMain.onToolClick = [this](ui::Tool& tool) { tbMain_ToolClick(tool); };
  lbMain.onItemClick = [this](ui::ListBarGroup& item) { lbMain_ItemClick(item); };
}

TemplateTree::~TemplateTree() {
  if (basKZMKitra::MainWindow() == this) basKZMKitra::SetMainWindowReference(nullptr);
}

void TemplateTree::DesignToolbar() {
  for (const ToolDef& d : kTools) {
    ui::Tool& t = tbMain.AddTool(d.id, d.caption, d.type);
    t.SetDescription(d.description);
    t.SetToolTipText(d.toolTip);
  }
  ui::Tool& file = tbMain.Tools("ID_mnuFile");
  file.AddMenuItem("ID_New", std::string("&New..."));
  file.AddMenuSeparator();
  file.AddMenuItem("ID_Exit");
  ui::Tool& view = tbMain.Tools("ID_mnuView");
  view.AddMenuItem("ID_MyCurrent_Kitra");
  view.AddMenuItem("ID_MyCurrentAndPrior_Kitra");
  view.AddMenuSeparator();
  view.AddMenuItem("ID_AllKitraOfferings", std::string("All of KZM's Kitra &Offerings..."));
  view.AddMenuSeparator();
  view.AddMenuItem("ID_Expand");
  view.AddMenuItem("ID_Collapse");
  ui::Tool& tools = tbMain.Tools("ID_mnuTools");
  tools.AddMenuItem("ID_Options");
  tools.AddMenuItem("ID_PRODVERSION");
  ui::Tool& help = tbMain.Tools("ID_mnuHelp");
  help.AddMenuItem("ID_KitraHelp");
  help.AddMenuSeparator();
  help.AddMenuItem("ID_ContactUs");
  help.AddMenuItem("ID_KZMFAQs");
  help.AddMenuItem("ID_KZMMyAccount");
  help.AddMenuItem("ID_KZMnetSupport");
  help.AddMenuSeparator();
  help.AddMenuItem("ID_About");

  ui::ToolBand& menuBar = tbMain.AddBand(ui::kMenuBarBand);
  for (const char* id : {"ID_mnuFile", "ID_mnuView", "ID_mnuTools", "ID_mnuHelp"}) menuBar.AddTool(id);
  ui::ToolBand& standard = tbMain.AddBand("Standard");
  standard.AddTool("ID_New");
  standard.AddSeparator();
  standard.AddTool("ID_SearchDisclosureLibrary");
  standard.AddSeparator();
  standard.AddTool("ID_SearchTree");
  standard.AddTool("ID_Expand");
  standard.AddTool("ID_Collapse");
  standard.AddSeparator();
  standard.AddTool("ID_AllKitraOfferings");
  standard.AddSeparator();
  standard.AddTool("ID_Excel");
  standard.AddTool("ID_Word");
  standard.AddSeparator();
  standard.AddTool("ID_KitraHelp");
  // The latest-version report is shown by the load.
  tbMain.Tools("ID_PRODVERSION").SetVisible(false);
}

void TemplateTree::DesignStatusBar() {
  sbKZMKitra.ClearPanels();
  ui::StatusPanel& first = sbKZMKitra.AddPanel();
  first.SetStyle(ui::sbrText);
  first.SetAlignment(ui::sbrLeft);
  for (int style : {ui::sbrDate, ui::sbrTime, ui::sbrCaps, ui::sbrNum, ui::sbrIns}) {
    ui::StatusPanel& p = sbKZMKitra.AddPanel();
    p.SetStyle(style);
    p.SetAlignment(ui::sbrCenter);
    p.SetAutoSize(ui::sbrContents);
    p.SetMinWidth(TwipsToPixels(240));
    p.SetWidth(TwipsToPixels(240));
  }
}

// Load -------------------------------------------------------------------------------------------

void TemplateTree::Form_Load() {
  // 1. The main window reference.
  basKZMKitra::SetMainWindowReference(this);
  // 2. Busy.
  ::MousePointer().SetPointer(ui::vbHourglass);

  // The designed font, then the controls of the bought libraries take their places on the window.
  ui::SetFormFont(*this, "Tahoma", 8);
  tbMain.Attach(*this);
  sbKZMKitra.Attach(*this);
  lbMain.Attach(*this);
  TreeView1.Attach(*this);
  m_nOriginTop = ui::ClientArea(*this).top;
  for (ui::Control* c : Controls()) {
    if (c->Container()) continue;
    c->Move(c->Get("Left").ToLong(), c->Get("Top").ToLong() + m_nOriginTop, c->Get("Width").ToLong(),
            c->Get("Height").ToLong());
  }
  TreeView1.Move(TreeView1.Left(), TreeView1.Top() + m_nOriginTop, TreeView1.Width(), TreeView1.Height());
  for (const char* name : {"lblInstructions", "lblContactUsMessage", "lblDesc"}) ui::SetWordWrap((*this)[name], true);
  // The link follows the words before it at the width they take in the window's font.
  ui::Control& before = (*this)["lblContactUsClickLinkInstructions"];
  before.Let("AutoSize", true);
  ui::Control& link = (*this)["linkContactUs"];
  link.Let("AutoSize", true);
  // Drawn as a link: blue and underlined.
  link.Let("ForeColor", static_cast<std::int32_t>(0xFF0000));
  link.Let("FontUnderline", true);
  link.Move(before.Get("Left").ToLong() + before.Get("Width").ToLong(), link.Get("Top").ToLong(), -1, -1);
  ui::OnFormResize(*this, [this] { Form_Resize(); });
  ui::OnFormKeyDown(*this, [this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });

  // 3. The user's copy of the work-paper add-in. A copy that fails is reported; the window still loads.
  try {
    basKZMKitra::RefreshExcelAddinCopy();
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("TemplateTree.Form_Load", e);
  }
  // 4. The settings.
  basKZMKitra::LoadSettings();
  // 5. Captions.
  if (!xmlCaptionLoaderManager::IsCaptionsLoaded()) xmlCaptionLoaderManager::xmlCaptionLoader();
  std::string title = xmlCaptionLoaderManager::GetTreeDialogTitle();
  if (!title.empty()) SetCaption(title);
  sTreeLabelBoth = xmlCaptionLoaderManager::GetTreeLabelBoth();
  sTreeLabelYrbOnly = xmlCaptionLoaderManager::GetTreeLabelWorkpapersOnly();
  sTreeLabelVlmrOnly = xmlCaptionLoaderManager::GetTreeLabelPracticeAidsOnly();
  sCategoryDescrProduct = xmlCaptionLoaderManager::GetCategoryDescrProduct();
  sCategoryDescrCategory = xmlCaptionLoaderManager::GetCategoryDescrCategory();
  sCategoryDescrDocument = xmlCaptionLoaderManager::GetCategoryDescrDocument();
  // 6. The tree and the list bar.
  TreeSupport::LoadTree(TreeView1, &lbMain, false, false);
  // 7. The status bar.
  DesignStatusBar();
  // 8. The view.
  RefreshView(false);
  // 9. The latest-version report.
  tbMain.Tools("ID_PRODVERSION").SetVisible(true);
  // 10. The help's owner.
  basHTMLHelp::EnsureHelp(hWnd());
  // F1 in a form of the program: the form's own topic, else the help as the Help menu opens it.
  ui::SetHelpKeyHandler([](ui::Form&, long context) {
    if (context != 0)
      basHTMLHelp::ShowHelpContext(static_cast<std::int32_t>(context));
    else
      basKZMKitra::ShowMainHelp();
  });
  // 11. Tool updates held off while the window is set up.
  basKZMKitra::g_bToolsUpdating = true;
  // 12. Placement.
  ApplyPlacement();
  // 13. The caption of the brand.
  SetCaption(basKitraActiveXManager::BuildAppCaption(basBranding::GetCompanyID()));
  // 14. The broker, held until the process ends.
  basKitraActiveXManager::InitActXManager(Caption());
  // 15., 16., 17. Branding.
  basBranding::BrandForm(*this);
  BrandToolbar();
  if (basBranding::GetCompanyID() != basBranding::kDefaultCompany)
    basBranding::BrandWindowHandle(*this, (*this)["picForTaskManager"]);
  // 18. The link's pointer.
  ui::SetControlMousePointer((*this)["linkContactUs"], ui::vbCustom);
  ui::EnableClickEvents((*this)["linkContactUs"]);
  // 19. Tool updates again, and the normal pointer.
  basKZMKitra::g_bToolsUpdating = false;
  ::MousePointer().SetPointer(ui::vbDefault);
}

void TemplateTree::ApplyPlacement() {
  int state = basBranding::GetSettingInt(kApp, kSection, "MainState", 0);
  int windowState = ui::vbMaximized;
  if (state != 2) {
    int left = basBranding::GetSettingInt(kApp, kSection, "MainLeft", 0);
    int top = basBranding::GetSettingInt(kApp, kSection, "MainTop", 0);
    int height = basBranding::GetSettingInt(kApp, kSection, "MainHeight", 0);
    if (height >= 200) {
      int width = basBranding::GetSettingInt(kApp, kSection, "MainWidth", 0);
      if (width >= 200) {
        windowState = ui::vbNormal;
        ui::SetWindowState(*this, ui::vbNormal);
        ui::SetFormHeight(*this, height);
        ui::SetFormLeft(*this, left);
        ui::SetFormTop(*this, top);
        ui::SetFormWidth(*this, width);
      }
    }
  }
  ui::SetWindowState(*this, windowState);
}

void TemplateTree::BrandToolbar() {
  if (basBranding::GetCompanyID() == basBranding::kDefaultCompany) return;
  ui::Picture side = basBranding::LoadBrandedPicture("Sidebar");
  if (side) tbMain.SetSideBarPicture(side);
  auto rebrand = [](ui::ToolList& list) {
    for (long i = 1; i <= list.Count(); ++i) {
      if (list.IsSeparator(i)) continue;
      list.SetItemCaption(i, basBranding::RebrandText(list.ItemCaption(i), true));
    }
  };
  for (long b = 1; b <= tbMain.BandCount(); ++b) rebrand(tbMain.BandAt(b));
  for (long t = 1; t <= tbMain.ToolCount(); ++t)
    if (tbMain.ToolAt(t).IsMenu()) rebrand(tbMain.ToolAt(t));
}

void TemplateTree::Form_Activate() {
  if (!m_bFirstActivationDone) {
    m_bFirstActivationDone = true;
    if (basKZMKitra::IsRemoteDesktop()) {
      ui::Picture plain = basBranding::LoadBrandedPicture("Treelist Background White.bmp");
      if (plain) TreeView1.SetBackgroundPicture(plain);
    }
  }
  m_bActivated = true;
}

// Layout -----------------------------------------------------------------------------------------

void TemplateTree::Form_Resize() {
  if (!IsLoaded()) return;
  int w = 0, h = 0;
  try {
    w = ui::FormWidth(*this);
    h = ui::FormHeight(*this);
  } catch (...) {
    return;
  }
  ui::Control& fi = (*this)["fraInstructions"];
  ui::Control& fd = (*this)["fraDesc"];
  ui::Control& desc = (*this)["lblDesc"];
  // Each step on its own: a window too small for one keeps that part of its last layout.
  auto step = [](const auto& f) {
    try {
      f();
    } catch (...) {
    }
  };
  step([&] {
    if (w - 3200 > 0 && sbKZMKitra.PanelCount() >= 1) sbKZMKitra.Panel(1).SetWidth(TwipsToPixels(w - 3200));
  });
  step([&] {
    CheckSize(w - 4720);
    fi.Let("Left", TwipsToPixels(w - 4720));
  });
  step([&] {
    CheckSize(w - 4715);
    fd.Let("Left", TwipsToPixels(w - 4715));
  });
  // The tree and the description frame reach down to the status bar: the bottom of the area that
  // the docked bars leave, rather than the outer height less the bars' heights on another system.
  ui::ClientRect area = ui::ClientArea(*this);
  int bottom = PixelsToTwips(area.top + area.height);
  step([&] {
    int height = bottom - PixelsToTwips(TreeView1.Top());
    CheckSize(height);
    TreeView1.Move(TreeView1.Left(), TreeView1.Top(), -1, TwipsToPixels(height));
  });
  step([&] {
    int width = TwLeft(fi) - PixelsToTwips(TreeView1.Left()) - 40;
    CheckSize(width);
    TreeView1.Move(TreeView1.Left(), TreeView1.Top(), TwipsToPixels(width), -1);
  });
  step([&] {
    int height = bottom - PixelsToTwips(fd.Get("Top").ToLong());
    CheckSize(height);
    fd.Let("Height", TwipsToPixels(height));
    CheckSize(height - 360);
    desc.Let("Height", TwipsToPixels(height - 360));
  });
  (void)h;
}

void TemplateTree::Form_KeyDown(int& KeyCode, int& Shift) {
  if (KeyCode == 86 && Shift == ui::vbCtrlMask && m_bTreeHasFocus) {
    KeyCode = 0;
    Shift = 0;
  }
}

// Timer commands ---------------------------------------------------------------------------------

void TemplateTree::tmEvent_Timer() {
  long code = tmEvent.Interval();
  switch (code) {
    case TopMostOn:
      tmEvent.SetInterval(0);
      if (IsLoaded()) basKZMKitra::SetTopMost(hWnd(), true);
      tmEvent.SetInterval(TopMostOff);
      break;
    case TopMostOff:
      tmEvent.SetInterval(0);
      if (IsLoaded()) basKZMKitra::SetTopMost(hWnd(), false);
      break;
    case CloseMainWindow:
      tmEvent.SetInterval(0);
      if (IsLoaded() && !m_bUnloading) Unload(ui::vbFormCode);
      break;
    default:
      tmEvent.SetInterval(0);
      try {
        UnloadSplash();
      } catch (...) {
      }
      break;
  }
}

// Commands ---------------------------------------------------------------------------------------

void TemplateTree::tbMain_ToolClick(ui::Tool& tool) {
  if (basKZMKitra::g_bToolsUpdating || tool.IsMenu() || ::MousePointer().CurrentPointer() != 0 ||
      m_bToolCommandRunning)
    return;
  m_bToolCommandRunning = true;
  const std::string id = vb::UCase(tool.ID());
  // A failing command is reported; it never ends the process.
  try {
    if (id == "ID_NEW") {
      TreeSupport::ProcessOK(*this);
    } else if (id == "ID_WORD") {
      TreeSupport::NewBlankWordDocument();
    } else if (id == "ID_EXCEL") {
      TreeSupport::NewBlankExcelWorkbook();
    } else if (id == "ID_EXIT") {
      m_bToolCommandRunning = false;
      Unload(ui::vbFormCode);
      return;
    } else if (id == "ID_MYCURRENT_KITRA" || id == "ID_MYCURRENTANDPRIOR_KITRA") {
      bool currentOnly = id == "ID_MYCURRENT_KITRA";
      if (basKZMKitra::Settings().showCurrentOnly != currentOnly) {
        basKZMKitra::Settings().showCurrentOnly = currentOnly;
        basKZMKitra::SaveSettings();
        RefreshView(true);
      }
    } else if (id == "ID_OPTIONS") {
      KZMKitraOptionsDialog([this] { RefreshView(true); });
    } else if (id == "ID_REFRESHPRODUCTLIST") {
      RefreshProductList();
    } else if (id == "ID_PRODVERSION") {
      basKZMKitra::ShowLatestVersionReport();
    } else if (id == "ID_COLLAPSE") {
      ExpandAll(false);
    } else if (id == "ID_EXPAND") {
      ExpandAll(true);
    } else if (id == "ID_SEARCHTREE") {
      SearchTree();
    } else if (id == "ID_SEARCHDISCLOSURELIBRARY") {
      auto search = std::make_shared<clsVQNSearch>();
      search->VQN_RunSearch();
    } else if (id == "ID_KITRAHELP") {
      basKZMKitra::ShowMainHelp();
    } else if (id == "ID_CONTACTUS") {
      linkContactUs_Click();
    } else if (id == "ID_KZMMYACCOUNT") {
      basKZMKitra::OpenWebAddress(xmlCaptionLoaderManager::GetWebMyAccount(), hWnd(), "TemplateTree.KZMMyAccount");
    } else if (id == "ID_KZMNETSUPPORT") {
      basKZMKitra::KZMOnTheWeb(true);
    } else if (id == "ID_KZMQUICKTOUR") {
      basKZMKitra::OpenWebAddress(xmlCaptionLoaderManager::GetWebQuickTour(), hWnd(), "TemplateTree.KZMQuickTour");
    } else if (id == "ID_KZMFAQS") {
      basKZMKitra::KZMOnTheWeb(com::Variant::Missing(), xmlCaptionLoaderManager::GetWebOnTheWeb1());
    } else if (id == "ID_ALLKITRAOFFERINGS") {
      auto offerings = std::make_unique<frmAllProducts>();
      offerings->Show(ui::vbModal, hWnd());
      if (offerings->IsLoaded()) offerings->Unload(ui::vbFormCode);
    } else if (id == "ID_ABOUT") {
      auto about = std::make_shared<clsAbout>();
      about->show_YRB_About();
    }
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("TemplateTree.tbMain_ToolClick", e);
  }
  m_bToolCommandRunning = false;
}

void TemplateTree::lbMain_ItemClick(ui::ListBarGroup& item) {
  if (basKZMKitra::g_bToolsUpdating || ::MousePointer().CurrentPointer() != 0 || m_bListClickRunning) return;
  m_bListClickRunning = true;
  try {
    const std::string key = item.Key();
    if (key == basBranding::GetCompanyID() + "net") {
      basKZMKitra::KZMOnTheWeb();
    } else {
      for (long i = 1; i <= TreeView1.NodeCount(); ++i) {
        ui::TreeNode& node = TreeView1.Node(i);
        if (basBranding::GetFileName(node.Key(), true) != key) continue;
        ui::TreeNode* previous = TreeView1.SelectedItem();
        node.SetExpanded(true);
        node.SetSelected(true);
        if (previous && previous != &node) previous->SetSelected(false);
        break;
      }
    }
  } catch (...) {
  }
  m_bListClickRunning = false;
}

void TemplateTree::RefreshView(bool rebuildTree) {
  ::MousePointer().SetPointer(ui::vbHourglass);
  basKZMKitra::g_bToolsUpdating = true;
  try {
    const basKZMKitra::AppSettings& settings = basKZMKitra::Settings();
    tbMain.Tools("ID_MyCurrent_Kitra").SetState(settings.showCurrentOnly ? 1 : 0);
    tbMain.Tools("ID_MyCurrentAndPrior_Kitra").SetState(settings.showCurrentOnly ? 0 : 1);
    tbMain.Tools("ID_AllKitraOfferings").SetState(settings.includeAllOfferings ? 1 : 0);
    tbMain.Tools("ID_ShowKZMMenuForNonKZM").SetState(settings.menuOn ? 1 : 0);
    if (basBranding::GetCompanyID() != "ZMR") {
      tbMain.Tools("ID_SearchDisclosureLibrary").SetEnabled(TreeSupport::HasVQNProducts());
    } else {
      tbMain.Tools("ID_SearchDisclosureLibrary").SetVisible(false);
      tbMain.Tools("ID_AllKitraOfferings").SetVisible(false);
      ui::Control& message = (*this)["lblContactUsMessage"];
      message.SetCaption(basBranding::RebrandText(message.Caption(), true));
    }
    if (rebuildTree) TreeSupport::LoadTree(TreeView1, &lbMain, false, false);
  } catch (...) {
    basKZMKitra::g_bToolsUpdating = false;
    ::MousePointer().SetPointer(ui::vbDefault);
    throw;
  }
  basKZMKitra::g_bToolsUpdating = false;
  ::MousePointer().SetPointer(ui::vbDefault);
}

void TemplateTree::RefreshProductList() {
  TreeSupport::ResetProductStatus();
  TreeSupport::LoadTree(TreeView1, &lbMain, false, true);
  RefreshView(false);
}

void TemplateTree::TreeView1_NodeClick(ui::TreeNode& node) {
  if (!m_bActivated) return;
  try {
    TreeSupport::ShowNodeDescription(node);
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("TemplateTree.TreeView1_NodeClick", e);
  }
}

void TemplateTree::TreeView1_NodeDblClick(ui::TreeNode& node) {
  if (!m_bActivated || m_bDblClickRunning) return;
  m_bDblClickRunning = true;
  try {
    if (node.Tag() == TreeSupport::NodeKindDocument) TreeSupport::ProcessOK(*this);
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("TemplateTree.TreeView1_NodeDblClick", e);
  }
  m_bDblClickRunning = false;
}

void TemplateTree::ExpandAll(bool expand) {
  ui::TreeNode* start = TreeView1.SelectedItem();
  if (!start) return;
  m_bActivated = false;
  for (ui::TreeNode* n : start->Subtree())
    if (n->Children() > 0) n->SetExpanded(expand);
  m_bActivated = true;
}

void TemplateTree::SearchTree() { TreeSearch::Run(TreeView1); }

void TemplateTree::linkContactUs_Click() {
  try {
    basKZMKitra::OpenWebAddress(xmlCaptionLoaderManager::GetWebContactUs(), hWnd(), "TemplateTree.linkContactUs_Click");
  } catch (const vb::Error& e) {
    basKZMKitra::ReportError("TemplateTree.linkContactUs_Click", e);
  }
}

// End --------------------------------------------------------------------------------------------

bool TemplateTree::Form_QueryUnload(int mode) {
  if (mode == ui::vbFormControlMenu) Hide();
  return false;
}

void TemplateTree::Form_Unload() {
  m_bUnloading = true;
  tmEvent.SetInterval(0);
  // 1., 2. Placement.
  try {
    int state = ui::GetWindowState(*this);
    if (state != ui::vbMinimized) {
      basBranding::SaveBrandedSetting(kApp, kSection, "MainLeft", std::to_string(ui::FormLeft(*this)));
      basBranding::SaveBrandedSetting(kApp, kSection, "MainTop", std::to_string(ui::FormTop(*this)));
      basBranding::SaveBrandedSetting(kApp, kSection, "MainWidth", std::to_string(ui::FormWidth(*this)));
      basBranding::SaveBrandedSetting(kApp, kSection, "MainHeight", std::to_string(ui::FormHeight(*this)));
    }
    basBranding::SaveBrandedSetting(kApp, kSection, "MainState", std::to_string(state));
  } catch (const vb::Error&) {
  }
  // 3. The hand-off.
  if (basKZMKitra::HandOffMode()) {
    try {
      basKZMKitra::WriteHandOffFile(basKZMKitra::PendingSelection());
    } catch (const vb::Error& e) {
      basKZMKitra::ReportError("TemplateTree.Form_Unload", e);
    }
  }
  // 4. The catalogue and status documents.
  TreeSupport::ReleaseTreeDocuments();
  // 5. The kept Office hosts, dropped without quitting.
  TreeSupport::ReleaseOfficeApps();
  // 6. Captions.
  xmlCaptionLoaderManager::UnloadCaptions();
  // 7. The reference.
  basKZMKitra::SetMainWindowReference(nullptr);
  // 8. Help.
  basHTMLHelp::ReleaseHelp();
  // 9. The end of the process.
  basKZMKitra::EndKitraProcess();
  m_bUnloading = false;
}
