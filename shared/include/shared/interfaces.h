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

}  // namespace interfaces
