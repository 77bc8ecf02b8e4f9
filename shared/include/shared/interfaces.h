// The suite's own automation interfaces that cross its programs, each declared once: the servers
// register their members from these tables, and the forwarders, stand-ins and callers name the
// members through them. Members are in slot order.
#pragma once
#include "com/interface.h"

namespace interfaces {

using com::MemberKind;

// The main application's tree object "KZMKitra.KZMTreeSelector" (its dual interface
// _KZMTreeSelector), called by the launcher and the Office connection point.
namespace TreeObject {
inline constexpr const char* kProgID = "KZMKitra.KZMTreeSelector";
inline constexpr com::Member ShowTreeDirectly{"ShowTreeDirectly", MemberKind::Sub};
inline constexpr com::Member ShowTreeHVX{"ShowTreeHVX", MemberKind::Sub};
inline constexpr com::Member ShowEngagementListHVX{"ShowEngagementListHVX", MemberKind::Sub};
inline constexpr com::Member searchVQN{"searchVQN", MemberKind::Sub};
inline constexpr com::Member show_aboutDialog{"show_aboutDialog", MemberKind::Sub};
inline constexpr com::Member YRB_Help{"YRB_Help", MemberKind::Sub};
inline constexpr com::Member makeTopWindow{"makeTopWindow", MemberKind::Sub};
inline constexpr com::Member ShowTreeForCompany{"ShowTreeForCompany", MemberKind::Sub, "sCompanyID"};
inline constexpr com::Member kMembers[] = {ShowTreeDirectly, ShowTreeHVX, ShowEngagementListHVX, searchVQN,
                                           show_aboutDialog, YRB_Help,    makeTopWindow,         ShowTreeForCompany};
inline constexpr com::Interface kInterface{"KZMKitra._KZMTreeSelector", kMembers};
}  // namespace TreeObject

// The Office connection point "KZMTSelector.KZMTreeSelector" (its own dual interface
// _KZMTreeSelector), called by the menu add-in and by callers outside the suite. Its ShowTreeHvx
// is one member with the tree object's ShowTreeHVX for a caller binding by name, but on another
// object: this one hands the selection back, the tree object's returns nothing.
namespace ConnectionPoint {
inline constexpr const char* kProgID = "KZMTSelector.KZMTreeSelector";
inline constexpr com::Member ShowTreeDirectly{"ShowTreeDirectly", MemberKind::Sub};
inline constexpr com::Member ShowTreeHvx{"ShowTreeHvx", MemberKind::Function, "strXML"};
inline constexpr com::Member ShowEngagementList{"ShowEngagementList", MemberKind::Function, "strXML"};
inline constexpr com::Member searchVQN{"searchVQN", MemberKind::Sub};
inline constexpr com::Member show_aboutDialog{"show_aboutDialog", MemberKind::Sub};
inline constexpr com::Member YRB_Help{"YRB_Help", MemberKind::Sub};
inline constexpr com::Member makeTopWindow{"makeTopWindow", MemberKind::Sub};
inline constexpr com::Member bGetMyDocPathVB{"bGetMyDocPathVB", MemberKind::Function, "sPath, vntAppend, vntMkDirAll"};
inline constexpr com::Member ShowTreeForCompany{"ShowTreeForCompany", MemberKind::Sub, "sCompanyID"};
inline constexpr com::Member kMembers[] = {ShowTreeDirectly, ShowTreeHvx,      ShowEngagementList,
                                           searchVQN,        show_aboutDialog, YRB_Help,
                                           makeTopWindow,    bGetMyDocPathVB,  ShowTreeForCompany};
inline constexpr com::Interface kInterface{"KZMTSelector._KZMTreeSelector", kMembers};
}  // namespace ConnectionPoint

// The object broker "Kitra.ActXManager" (its dual interface _ActXManager), called by the broker
// client of every program that reaches the main application.
namespace Broker {
inline constexpr const char* kProgID = "Kitra.ActXManager";
inline constexpr com::Member GetObject{"GetObject", MemberKind::Function,
                                       "sAppCaption, sClassName, bCloseAppOnTerminate, bBringWindowToTopIfExists"};
inline constexpr com::Member GetNextCounterValue{"GetNextCounterValue", MemberKind::Function};
inline constexpr com::Member CreateNewObject{"CreateNewObject", MemberKind::Function,
                                             "sAppCaption, sClassName, bCloseAppOnTerminate"};
inline constexpr com::Member kMembers[] = {GetObject, GetNextCounterValue, CreateNewObject};
inline constexpr com::Interface kInterface{"Kitra._ActXManager", kMembers};
}  // namespace Broker

// The members that both of the practice aid's add-in objects have, declared alike (at other slots).
namespace PracticeAid {
inline constexpr com::Member Signoff{"Signoff", MemberKind::Sub, "bConfig As Boolean"};
inline constexpr com::Member ClearSignOffs{"ClearSignOffs", MemberKind::Sub};
inline constexpr com::Member ClearSignOffsQuiet{"ClearSignOffsQuiet", MemberKind::Function};
inline constexpr com::Member ClearWpRef{"ClearWpRef", MemberKind::Function};
inline constexpr com::Member ClearWpRefQuiet{"ClearWpRefQuiet", MemberKind::Function};
inline constexpr com::Member DisplayPCs{"DisplayPCs", MemberKind::Sub, "bShow As Boolean"};
inline constexpr com::Member PrintPCs{"PrintPCs", MemberKind::Sub, "bShow As Boolean"};
inline constexpr com::Member ConfigSignOff{"ConfigSignOff", MemberKind::Sub};
inline constexpr com::Member SignOffCheck{"SignOffCheck", MemberKind::Sub};
inline constexpr com::Member GetVraxType{"GetVraxType", MemberKind::Function};
inline constexpr com::Member GetVraxMenuType{"GetVraxMenuType", MemberKind::Function};
inline constexpr com::Member IsHvtActive{"IsHvtActive", MemberKind::Function};
inline constexpr com::Member ProfileData{"ProfileData", MemberKind::Sub};
inline constexpr com::Member CxHasPCs{"CxHasPCs", MemberKind::Function};
inline constexpr com::Member CxHasSOs{"CxHasSOs", MemberKind::Function};
inline constexpr com::Member CxHasCMs{"CxHasCMs", MemberKind::Function};
inline constexpr com::Member GetTemplateID{"GetTemplateID", MemberKind::Function};
inline constexpr com::Member GetTemplateVersion{"GetTemplateVersion", MemberKind::Function};
inline constexpr com::Member GetProductCode{"GetProductCode", MemberKind::Function};
inline constexpr com::Member GetAllProductsCode{"GetAllProductsCode", MemberKind::Function};
inline constexpr com::Member GetBookAcronym{"GetBookAcronym", MemberKind::Function};
inline constexpr com::Member NewClearWpRef{"NewClearWpRef", MemberKind::Function};
inline constexpr com::Member GetTemplateTitle{"GetTemplateTitle", MemberKind::Function};
inline constexpr com::Member GetTemplateFile{"GetTemplateFile", MemberKind::Function};
inline constexpr com::Member RemovePCs{"RemovePCs", MemberKind::Sub};
inline constexpr com::Member SetCompanyID{"SetCompanyID", MemberKind::Sub, "sCompanyID As String"};
}  // namespace PracticeAid

// The practice aid's Word add-in object "KZMVLMR.Connect" (its dual interface _Connect), called by
// the main application's Office steps, the menu add-in and the host's macros.
namespace Connect {
using namespace PracticeAid;
inline constexpr const char* kProgID = "KZMVLMR.Connect";
inline constexpr com::Member WordApp{"WordApp", MemberKind::PropertyByRef};
inline constexpr com::Member DocumentBeforeSave{
    "DocumentBeforeSave", MemberKind::Function,
    "ByVal Doc As Object, SaveAsUI As Boolean, ByVal bIsAboutToClose As Boolean"};
inline constexpr com::Member FieldEditor{"FieldEditor", MemberKind::Sub, "fieldName As String, ByVal Doc As Object"};
inline constexpr com::Member SignoffNA{"SignoffNA", MemberKind::Sub};
inline constexpr com::Member Diagnostic{"Diagnostic", MemberKind::Sub};
inline constexpr com::Member InsertPracticalConsideration{"InsertPracticalConsideration", MemberKind::Sub};
inline constexpr com::Member Finalize{"Finalize", MemberKind::Sub};
inline constexpr com::Member SuppressSaveAs{"SuppressSaveAs", MemberKind::Sub};
inline constexpr com::Member RefreshFields{"RefreshFields", MemberKind::Sub, "ByVal Doc As Object"};
inline constexpr com::Member ReviewChanges{"ReviewChanges", MemberKind::Sub};
inline constexpr com::Member SetSaveFlag{"SetSaveFlag", MemberKind::Sub};
inline constexpr com::Member SetDoingVersions{"SetDoingVersions", MemberKind::Sub};
inline constexpr com::Member TreeSelectProfileData{"TreeSelectProfileData", MemberKind::Function, "savePath As String"};
inline constexpr com::Member TreeSelectProfileDataForm{"TreeSelectProfileDataForm", MemberKind::Function,
                                                       "savePath As String, nTop As Long, nLeft As Long"};
inline constexpr com::Member StuffProperties{"StuffProperties", MemberKind::Sub,
                                             "ByVal Doc As Object, docProperties As String"};
inline constexpr com::Member IsCheckMarkCell{"IsCheckMarkCell", MemberKind::Function, "Sel As Object"};
inline constexpr com::Member IsSignOffCell{"IsSignOffCell", MemberKind::Function, "Sel As Object"};
inline constexpr com::Member ProtectWordDoc{"ProtectWordDoc", MemberKind::Function,
                                            "ByVal Doc As Object, bEnabled As Boolean"};
inline constexpr com::Member SetForceShareFlag{"SetForceShareFlag", MemberKind::Sub};
inline constexpr com::Member InsertComment{"InsertComment", MemberKind::Sub};
inline constexpr com::Member FilePrintDefault{"FilePrintDefault", MemberKind::Sub};
inline constexpr com::Member FilePrint{"FilePrint", MemberKind::Sub};
inline constexpr com::Member SetPrintHeaderFooters{"SetPrintHeaderFooters", MemberKind::Sub, "bShow As Boolean"};
inline constexpr com::Member GetPrintHeaderFooters{"GetPrintHeaderFooters", MemberKind::Function};
inline constexpr com::Member kMembers[] = {WordApp,
                                           DocumentBeforeSave,
                                           FieldEditor,
                                           Signoff,
                                           SignoffNA,
                                           ClearSignOffs,
                                           ClearSignOffsQuiet,
                                           ClearWpRef,
                                           ClearWpRefQuiet,
                                           DisplayPCs,
                                           PrintPCs,
                                           Diagnostic,
                                           ConfigSignOff,
                                           InsertPracticalConsideration,
                                           SignOffCheck,
                                           Finalize,
                                           SuppressSaveAs,
                                           RefreshFields,
                                           GetVraxType,
                                           GetVraxMenuType,
                                           IsHvtActive,
                                           ProfileData,
                                           ReviewChanges,
                                           SetSaveFlag,
                                           SetDoingVersions,
                                           CxHasPCs,
                                           CxHasSOs,
                                           CxHasCMs,
                                           TreeSelectProfileData,
                                           TreeSelectProfileDataForm,
                                           StuffProperties,
                                           IsCheckMarkCell,
                                           IsSignOffCell,
                                           ProtectWordDoc,
                                           GetTemplateID,
                                           GetTemplateVersion,
                                           GetProductCode,
                                           GetAllProductsCode,
                                           GetBookAcronym,
                                           NewClearWpRef,
                                           GetTemplateTitle,
                                           GetTemplateFile,
                                           SetForceShareFlag,
                                           RemovePCs,
                                           InsertComment,
                                           FilePrintDefault,
                                           FilePrint,
                                           SetPrintHeaderFooters,
                                           GetPrintHeaderFooters,
                                           SetCompanyID};
inline constexpr com::Interface kInterface{"KZMVLMR._Connect", kMembers};
}  // namespace Connect

// The practice aid's Excel add-in object "KZMVLMR.ExcelConnect" (its dual interface _ExcelConnect),
// called by the main application's Office steps, the menu add-in and the host's macros.
namespace ExcelConnect {
using namespace PracticeAid;
inline constexpr const char* kProgID = "KZMVLMR.ExcelConnect";
inline constexpr com::Member ExcelApp{"ExcelApp", MemberKind::PropertyByRef};
inline constexpr com::Member GetFieldValue{"GetFieldValue", MemberKind::Function,
                                           "fieldName As String, docPath As String"};
inline constexpr com::Member IsCheckMarkCell{"IsCheckMarkCell", MemberKind::Function, "Target As Object"};
inline constexpr com::Member IsSignOffCell{"IsSignOffCell", MemberKind::Function, "Target As Object"};
inline constexpr com::Member GetArePCsShown{"GetArePCsShown", MemberKind::Function, "Doc As Object"};
inline constexpr com::Member SignoffNA{"SignoffNA", MemberKind::Sub, "bConfig As Boolean"};
inline constexpr com::Member ProtectExcelDoc{"ProtectExcelDoc", MemberKind::Function,
                                             "ByVal Wb As Object, bEnabled As Boolean"};
inline constexpr com::Member StuffProperties{"StuffProperties", MemberKind::Sub,
                                             "ByVal Wb As Object, docProperties As String"};
inline constexpr com::Member kMembers[] = {
    ExcelApp,        GetFieldValue,      GetVraxType,    GetVraxMenuType, IsHvtActive,
    ProfileData,     ConfigSignOff,      SignOffCheck,   ClearSignOffs,   ClearSignOffsQuiet,
    IsCheckMarkCell, IsSignOffCell,      DisplayPCs,     PrintPCs,        GetArePCsShown,
    CxHasPCs,        CxHasSOs,           CxHasCMs,       Signoff,         SignoffNA,
    ProtectExcelDoc, ClearWpRefQuiet,    ClearWpRef,     GetTemplateID,   GetTemplateVersion,
    GetProductCode,  GetAllProductsCode, GetBookAcronym, NewClearWpRef,   GetTemplateTitle,
    StuffProperties, GetTemplateFile,    RemovePCs,      SetCompanyID};
inline constexpr com::Interface kInterface{"KZMVLMR._ExcelConnect", kMembers};
}  // namespace ExcelConnect

// The tickmark add-in's connection objects "KZMTickmarks.KZMWordTickmarksToolbar" and
// "KZMTickmarks.KZMExcelTickmarkToolbar" (their dual interfaces _KZMWordTickmarksToolbar and
// _KZMExcelTickmarkToolbar, alike), called by the menu add-in through the host's add-in collection.
// The host's add-in calls (OnConnection to OnBeginShutdown) hold slots 1 to 5 before these.
namespace TickmarkConnection {
inline constexpr const char* kWordProgID = "KZMTickmarks.KZMWordTickmarksToolbar";
inline constexpr const char* kExcelProgID = "KZMTickmarks.KZMExcelTickmarkToolbar";
inline constexpr com::Member CTickmarkToolbar{"CTickmarkToolbar", MemberKind::ReadOnlyProperty};
inline constexpr com::Member SetCompanyID{"SetCompanyID", MemberKind::Sub, "sCompanyID As String"};
inline constexpr com::Member kMembers[] = {CTickmarkToolbar, SetCompanyID};
inline constexpr com::DispId kFirstSlot = 6;
inline constexpr com::Interface kWordInterface{"KZMTickmarks._KZMWordTickmarksToolbar", kMembers, kFirstSlot};
inline constexpr com::Interface kExcelInterface{"KZMTickmarks._KZMExcelTickmarkToolbar", kMembers, kFirstSlot};
}  // namespace TickmarkConnection

}  // namespace interfaces
