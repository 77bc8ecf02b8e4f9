// The menu commands in process: clicks on real command-bar buttons bound to the handler's
// references, forwarded to a recording practice-aid object, the workpaper builder's handler, macros
// and the tickmark bar.
#include <gtest/gtest.h>

#include "menu/clsMenuEventsHandler.h"
#include "menu_world.h"

namespace {

using menu_test::MenuWorld;

class Handler : public MenuWorld {
 protected:
  explicit Handler(bool word = true) : MenuWorld(word) {
    object = NewMenuEventsHandler();
    handler = clsMenuEventsHandler::From(object);
    object.Set("objAppInstance", App());
  }
  // Binds a new button with the tag to the reference and clicks it as the user.
  com::Object ClickNew(const std::string& property, const std::string& tag) {
    com::Object b = NewButton(tag);
    object.Set(property, b);
    EXPECT_TRUE(bars.Click(b)) << property;
    return b;
  }
  com::Object object;
  std::shared_ptr<clsMenuEventsHandler> handler;
};

class ExcelHandler : public Handler {
 protected:
  ExcelHandler() : Handler(false) {}
};

struct Forward {
  const char* property;
  const char* tag;
  const char* call;
};

const Forward kForwards[] = {
    {"m_VRAX_SignOffBtn", "SignOff", "Signoff True"},
    {"m_VRAX_SignOffSmBtn", "SignOffSM", "Signoff False"},
    {"m_VRAX_SignOffTbBtn", "SignOffTB", "Signoff False"},
    {"m_VRAX_SignOffNABtn", "SignOffNA", "SignoffNA"},
    {"m_VRAX_SignOffNASmBtn", "SignOffNASM", "SignoffNA"},
    {"m_VRAX_SignOffNATbBtn", "SignOffNATB", "SignoffNA"},
    {"m_VRAX_SignOffCheckBtn", "SignOffCheck", "SignOffCheck"},
    {"m_VRAX_SignOffCheckSmBtn", "SignOffCheckSM", "SignOffCheck"},
    {"m_VRAX_SignOffCheckTbBtn", "SignOffCheckTB", "SignOffCheck"},
    {"m_VRAX_ClearSignOffBtn", "ClearSO", "ClearSignOffs"},
    {"m_VRAX_ConfigSignOffBtn", "ConfigSignOff", "ConfigSignOff"},
    {"m_VRAX_DiagUnsignAPBtn", "DiagUnsigned", "Diagnostic"},
    {"m_VRAX_FinalizeBtn", "FinalizeVRAX", "Finalize"},
    {"m_VRAX_InsertPCBtn", "InsertPC", "InsertPracticalConsideration"},
    {"m_VRAX_InsertCommentBtn", "InsertComment", "InsertComment"},
    {"m_VRAX_ProfileDataBtn", "ProfileData", "ProfileData"},
    {"m_VRAX_ReviewChangesBtn", "ReviewChanges", "ReviewChanges"},
    {"m_VRAX_ShowPCBtn", "ShowPC", "DisplayPCs True"},
    {"m_VRAX_HidePCBtn", "HidePC", "DisplayPCs False"},
    {"m_VRAX_PrintShowPCBtn", "PrintPC", "PrintPCs True"},
    {"m_VRAX_PrintHidePCBtn", "NoPrintPC", "PrintPCs False"},
    {"m_HOLC_ClearWpRefMenuBtn", "HOLC_ClearWpRef", "NewClearWpRef"},
};

TEST_F(Handler, PracticeAidCommandsReachTheAddInWithTheCurrentCompany) {
  basBranding::SetCompanyID("ZMR");
  for (const Forward& f : kForwards) {
    aid->calls.clear();
    aid->company.clear();
    ClickNew(f.property, f.tag);
    EXPECT_EQ(aid->calls, std::vector<std::string>{f.call}) << f.property;
    EXPECT_EQ(aid->company, "ZMR") << f.property;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ExcelHandler, MembersTheExcelClassLacksEndTheClickSilently) {
  for (const Forward& f : kForwards) {
    aid->calls.clear();
    ClickNew(f.property, f.tag);
    // a member the Excel class declares is called as in Word
    std::string member(f.call);
    member = member.substr(0, member.find(' '));
    const bool declared = interfaces::ExcelConnect::kInterface.Find(member) != nullptr;
    EXPECT_EQ(aid->calls, declared ? std::vector<std::string>{f.call} : std::vector<std::string>{}) << f.property;
  }
  // Only the members both classes have were called; nothing was shown.
  EXPECT_TRUE(Boxes().empty());
  aid->calls.clear();
  ClickNew("m_VRAX_SignOffCheckBtn", "SignOffCheck");
  EXPECT_EQ(aid->calls, std::vector<std::string>{"SignOffCheck"});
}

TEST_F(Handler, PracticeAidNotConnectedOrNotListed) {
  for (bool listed : {true, false}) {
    aidListed = listed;
    aidConnected = false;
    ClickNew("m_VRAX_SignOffBtn", "SignOff");
    EXPECT_TRUE(aid->calls.empty());
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Handler, PrintHeaderFooterTogglesTheStoredFlag) {
  com::Object b = NewButton("Common_PrintHeaderFooter");
  object.Set("m_Common_PrintHeaderFooterBtn", b);
  bars.Click(b);
  EXPECT_TRUE(aid->headerFooters);
  bars.Click(b);
  EXPECT_FALSE(aid->headerFooters);
}

TEST_F(Handler, BuilderCommandsWithoutAHandlerSayItIsNotActive) {
  struct Case {
    const char* property;
    const char* message;
  } cases[] = {
      {"m_HOLC_RefreshMenuBtn", "Error: HOLC Refresh menu handler not active."},
      {"m_HOLC_InsertEngMenuBtn", "Error: HOLC Insert Engagement Information menu handler not active."},
      {"m_HOLC_InsertWpRefMenuBtn", "Error: HOLC Insert Workpaper Reference menu handler not active."},
      {"m_HOLC_ConnectMenuBtn", "Error: HOLC Connect menu handler not active."},
      {"m_HOLC_ConvertPVNMenuBtn", "Error: HOLC Convert PVN menu handler not active."},
      {"m_HOLC_SaveAsTemplateMenuBtn", "Error: HOLC Save As Template menu handler not active."},
      {"m_HOLC_DocPropertiesMenuBtn", "Error: HOLC Document Properties menu handler not active."},
      {"m_HOLC_HelpMenuBtn", "Error: HOLC Help menu handler not active."},
  };
  for (const Case& c : cases) {
    win::ClearMsgBoxTranscript();
    ClickNew(c.property, c.property);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message}) << c.property;
  }
}

TEST_F(Handler, BuilderCommandsCallTheHandlerAndReportItsErrors) {
  std::vector<std::string> called;
  auto builder = std::make_shared<com::DispatchBase>("HolcMenuHandler");
  for (const char* name : {"RefreshHandler", "InsertEngHandler", "InsertWpRefHandler", "ConnectHandler",
                           "ConvertPVNHandler", "SaveAsTemplateHandler", "DocPropertiesHandler", "HelpHandler"}) {
    std::string member = name;
    builder->AddMethod(member, [&called, member](com::Args&) {
      called.push_back(member);
      if (member == "ConnectHandler") vb::Raise(1004, "builder", "Source data is gone.");
      return com::Variant();
    });
  }
  object.Set("clsHOLCMenuHandler", com::Object(builder));
  for (const char* p : {"m_HOLC_RefreshMenuBtn", "m_HOLC_InsertEngMenuBtn", "m_HOLC_InsertWpRefMenuBtn",
                        "m_HOLC_ConnectMenuBtn", "m_HOLC_ConvertPVNMenuBtn", "m_HOLC_SaveAsTemplateMenuBtn",
                        "m_HOLC_DocPropertiesMenuBtn", "m_HOLC_HelpMenuBtn"})
    ClickNew(p, p);
  EXPECT_EQ(called, (std::vector<std::string>{"RefreshHandler", "InsertEngHandler", "InsertWpRefHandler",
                                              "ConnectHandler", "ConvertPVNHandler", "SaveAsTemplateHandler",
                                              "DocPropertiesHandler", "HelpHandler"}));
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error 1004 - Source data is gone.");
}

TEST_F(Handler, LetterMacrosRunByNameAndTheirErrorsAreReported) {
  macros = {"callinput", "Clearbutton", "KZMTOVSaveDoc", "TOVN_LaunchHelp"};
  ClickNew("m_TOVN_CustomLetterBtn", "Custom");
  ClickNew("m_TOVN_ClearBtn", "Clear");
  ClickNew("m_TOVN_SaveDocBtn", "Save");
  ClickNew("m_TOVN_HelpBtn", "Help");
  EXPECT_EQ(runs, (std::vector<std::string>{"callinput", "Clearbutton", "KZMTOVSaveDoc", "TOVN_LaunchHelp"}));
  EXPECT_TRUE(Boxes().empty());
  macros.erase("Clearbutton");
  ClickNew("m_TOVN_ClearBtn", "Clear");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error -2147352573 - Unable to run the specified macro"});
}

TEST_F(Handler, FinalizeMarksTheLetterAndKeepsTheTemplatesSavedStates) {
  macros = {"finalize"};
  saved["Normal.dot"] = true;
  saved["Letter.dot"] = false;
  com::Object custom = NewButton("Custom", "C&ustomize a Letter");
  custom.Let("Enabled", false);
  ClickNew("m_TOVN_FinalizeBtn", "FinalizeTOVN");
  EXPECT_EQ(runs, std::vector<std::string>{"finalize"});
  EXPECT_EQ(Property("KZM_Template_Finalized"), "True");
  EXPECT_TRUE(handler->m_TOVN_IsFinalized);
  EXPECT_TRUE(saved["Normal.dot"]);
  EXPECT_FALSE(saved["Letter.dot"]);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Handler, FinalizeWhoseMacroFailsIsReported) {
  macros = {"finalize"};
  failingMacro = "finalize";
  ClickNew("m_TOVN_FinalizeBtn", "FinalizeTOVN");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error 1004 - The macro failed."});
  EXPECT_EQ(Property("KZM_Template_Finalized"), "");
}

TEST_F(Handler, TickmarksCommandShowsAndHidesTheBarAndLeavesTheTemplatesAlone) {
  saved["Normal.dot"] = false;
  saved["Letter.dot"] = true;
  // Without the bar nothing changes.
  com::Object b = ClickNew("m_Common_TickmarksMenuBtn", "Common_Tickmarks");
  EXPECT_EQ(b.Get("State").ToLong(), 0);
  com::Object bar = bars.Object().Call("Add", "Kitra Tickmarks", 1, false, true).ToObject();
  bar.Let("Visible", true);
  bars.Click(b);
  EXPECT_FALSE(bar.Get("Visible").ToBool());
  EXPECT_EQ(b.Get("State").ToLong(), 0);
  com::Object sec = ClickNew("m_Sec_Common_TickmarksMenuBtn", "Sec_Common_Tickmarks");
  EXPECT_TRUE(bar.Get("Visible").ToBool());
  EXPECT_EQ(sec.Get("State").ToLong(), -1);
  EXPECT_FALSE(saved["Normal.dot"]);
  EXPECT_TRUE(saved["Letter.dot"]);
}

TEST_F(Handler, ACreationWithoutConnectionPointOrWorkpapersAddInSaysSo) {
  ClickNew("m_YRBX_CreateNewWbMenuBtn", "YRBX_Create");
  std::vector<std::string> boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "The KZMTSelector.KZMTreeSelector cannot be created.");
  win::ClearMsgBoxTranscript();
  displayAlerts = com::Variant(static_cast<std::int16_t>(-2));
  ClickNew("m_VQNX_SearchDisclosuresMenuBtn", "VQNX_Search");
  boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "The KZM Yarbel VQN search dialog cannot be created.");
  // Without the connection point the alerts are not touched.
  EXPECT_EQ(displayAlerts.ToLong(), -2);
}

TEST_F(Handler, WithTheWorkpapersAddInCreationAndSearchRunItsMacros) {
  hostAddIns = {{"YRBX2.xla", true}};
  macros = {"YRBX2_CreateNewWorkbook", "YRBX2_RunSearch"};
  ClickNew("m_YRBX_CreateNewWbMenuBtn", "YRBX_Create");
  ClickNew("m_VQNX_SearchDisclosuresMenuBtn", "VQNX_Search");
  EXPECT_EQ(runs, (std::vector<std::string>{"YRBX2_CreateNewWorkbook", "YRBX2_RunSearch"}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Handler, BaseItemAndClearedReferencesDoNothing) {
  ClickNew("m_BASE_Btn", "BaseTag");
  com::Object b = ClickNew("m_VRAX_SignOffBtn", "SignOff");
  aid->calls.clear();
  object.Set("m_VRAX_SignOffBtn", com::Object());
  bars.Click(b);
  EXPECT_TRUE(aid->calls.empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(handler->SetButton("m_NoSuchBtn", b));
}

TEST_F(Handler, TheLastBoundButtonOfAReferenceIsTheOneThatCounts) {
  com::Object first = NewButton("SignOffA");
  com::Object second = NewButton("SignOffB");
  object.Set("m_VRAX_SignOffBtn", first);
  object.Set("m_VRAX_SignOffBtn", second);
  bars.Click(first);
  EXPECT_TRUE(aid->calls.empty());
  bars.Click(second);
  EXPECT_EQ(aid->calls, std::vector<std::string>{"Signoff True"});
  EXPECT_TRUE(object.Get("m_VRAX_SignOffBtn").ToObject().Is(second));
}

}  // namespace
