#include "com/interface.h"

#include <stdexcept>

#include "win/casefold.h"

namespace com {

std::vector<std::string> Member::Params() const {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < params.size()) {
    std::size_t comma = params.find(',', pos);
    if (comma == std::string_view::npos) comma = params.size();
    std::string_view name = params.substr(pos, comma - pos);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
    pos = comma + 1;
  }
  return names;
}

const Member* Interface::Find(std::string_view memberName) const {
  for (const Member& m : members)
    if (win::NamesEqualNoCase(m.name, memberName)) return &m;
  return nullptr;
}

DispId Interface::SlotOf(const Member& member) const {
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].name == member.name) return firstSlot + static_cast<DispId>(i);
  return DISPID_UNKNOWN;
}

void Implement(DispatchBase& object, const Interface& interface, std::vector<Handler> handlers) {
  const std::string where = std::string(interface.name) + ".";
  for (const Handler& h : handlers)
    if (interface.SlotOf(h.member) == DISPID_UNKNOWN)
      throw std::logic_error(where + std::string(h.member.name) + " is not a member of the interface");
  for (std::size_t i = 0; i < interface.members.size(); ++i) {
    const Member& m = interface.members[i];
    const Handler* handler = nullptr;
    for (const Handler& h : handlers)
      if (h.member.name == m.name) handler = &h;
    if (!handler) throw std::logic_error(where + std::string(m.name) + " has no handler");
    const DispId slot = interface.firstSlot + static_cast<DispId>(i);
    const bool property = m.kind == MemberKind::Property || m.kind == MemberKind::PropertyByRef;
    if (property && (!handler->fn || !handler->put))
      throw std::logic_error(where + std::string(m.name) + " is a property: its handler needs a get and a put");
    if (m.kind == MemberKind::ReadOnlyProperty && (!handler->fn || handler->put))
      throw std::logic_error(where + std::string(m.name) + " is a read-only property: its handler is its get alone");
    if (!property && m.kind != MemberKind::ReadOnlyProperty && handler->put)
      throw std::logic_error(where + std::string(m.name) + " is a method: its handler takes no put");
    if (m.kind == MemberKind::Property)
      object.AddProperty(std::string(m.name), handler->fn, handler->put, {}, m.Params(), slot);
    else if (m.kind == MemberKind::PropertyByRef)
      object.AddProperty(std::string(m.name), handler->fn, {}, handler->put, m.Params(), slot);
    else if (m.kind == MemberKind::ReadOnlyProperty)
      object.AddProperty(std::string(m.name), handler->fn, {}, {}, m.Params(), slot);
    else
      object.AddMethod(std::string(m.name), handler->fn, m.Params(), slot);
    // A name that differs from an earlier one only in letter case reaches that earlier member.
    if (object.GetIDOfName(m.name) != slot)
      throw std::logic_error(where + std::string(m.name) + " differs from another member only in letter case");
  }
}

}  // namespace com
