// An automation interface declared once: its members in slot order, each with its kind and its
// parameters. The server registers its handlers through it, its callers and forwarders name the
// members through it, and tests walk it.
//
//   inline constexpr com::Member ShowTreeForCompany{"ShowTreeForCompany", com::MemberKind::Sub, "sCompanyID"};
//   inline constexpr com::Member kMembers[] = {..., ShowTreeForCompany};
//   inline constexpr com::Interface kInterface{"_KZMTreeSelector", kMembers};
//
//   com::Implement(*this, kInterface, {{ShowTreeForCompany, [this](com::Args& a) { ... }}, ...});
//   tree.Call(ShowTreeForCompany.name, com::ByRef(companyID));
//
// A property's handler has its get and its put: {WordApp, [this](com::Args&) {...}, [this](com::Args&, const
// com::Variant& v) {...}}; a read-only property's has its get alone.
//
// Members that follow others the class registers itself (the add-in calls at 1 to 5) start at a later
// slot: inline constexpr com::Interface kInterface{"_KZMWordTickmarksToolbar", kMembers, 6};
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "com/dispatch.h"

namespace com {

enum class MemberKind {
  Sub,               // a method that returns nothing
  Function,          // a method that returns a value
  Property,          // read, and assigned a value (Let)
  PropertyByRef,     // read, and assigned an object reference (Set)
  ReadOnlyProperty,  // read only: assigning it raises 438, as for a property without Let or Set
};

struct Member {
  constexpr Member(std::string_view memberName, MemberKind memberKind, std::string_view paramNames = {})
      : name(memberName), kind(memberKind), params(paramNames) {}

  std::string_view name;
  MemberKind kind;
  // The parameters' names, separated by commas ("sPath, vntAppend"); empty for none. They name the
  // parameters for named arguments; the handler converts and checks the values itself.
  std::string_view params;

  std::vector<std::string> Params() const;
};

struct Interface {
  std::string_view name;
  std::span<const Member> members;  // in slot order: member i has DISPID firstSlot + i
  DispId firstSlot = 1;

  // The member of that name, compared without regard to letter case as callers bind; nullptr when
  // the interface has none.
  const Member* Find(std::string_view memberName) const;
  DispId SlotOf(const Member& member) const;
};

struct Handler {
  Handler(const Member& of, DispatchBase::MethodFn method) : member(of), fn(std::move(method)) {}
  Handler(const Member& of, DispatchBase::MethodFn get, DispatchBase::LetFn assign)
      : member(of), fn(std::move(get)), put(std::move(assign)) {}

  const Member& member;
  DispatchBase::MethodFn fn;  // the method, or the property's get
  DispatchBase::LetFn put;    // the property's Let or Set, as its kind says
};

// The handler of a member that takes no argument and returns nothing: calls method on object.
template <typename T>
DispatchBase::MethodFn SubHandler(T* object, void (T::*method)()) {
  return [object, method](Args&) {
    (object->*method)();
    return Variant();
  };
}

// Registers every member of the interface on the object in slot order (DISPIDs firstSlot, firstSlot + 1,
// ...), each with its handler. Throws std::logic_error for a member without a handler, a handler of a
// member the interface does not declare, a property's handler without its get or put, a read-only
// property's or a method's with a put, or two members whose names differ only in letter case (one
// member for a caller binding by name). The slots from firstSlot on are to be free on the object.
void Implement(DispatchBase& object, const Interface& interface, std::vector<Handler> handlers);

}  // namespace com
