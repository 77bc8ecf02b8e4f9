// The two connection classes of KZMTickmarks.dll as kitra-setup installs it, created in process: the
// host's add-in calls at slots 1 to 5, then the members of the suite's table, under any letter case;
// the toolbar property read only.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "com/com.h"
#include "shared/interfaces.h"
#include "testing/error_of.h"
#include "testing/temp_prefix.h"

namespace {

using testing_support::ErrorOf;
namespace Connection = interfaces::TickmarkConnection;

// Every member of a connection class in slot order, from slot 1.
const char* const kSlots[] = {"OnConnection",    "OnDisconnection",  "OnAddInsUpdate", "OnStartupComplete",
                              "OnBeginShutdown", "CTickmarkToolbar", "SetCompanyID"};

std::string Cased(std::string name, bool upper) {
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  return name;
}

TEST(Connection, EveryMemberOfTheTableAnswersAtItsSlotOnBothClasses) {
  testing_support::TempPrefix p;
  ASSERT_TRUE(p.runSetup(false));
  const struct {
    const char* progId;
    const com::Interface& interface;
    const char* typeName;
  } cases[] = {{Connection::kWordProgID, Connection::kWordInterface, "KZMWordTickmarksToolbar"},
               {Connection::kExcelProgID, Connection::kExcelInterface, "KZMExcelTickmarkToolbar"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progId);
    com::Object o = com::CreateObject(c.progId);
    ASSERT_FALSE(o.IsNothing());
    EXPECT_EQ(c.typeName, o->TypeName());
    for (std::size_t i = 0; i < std::size(kSlots); ++i) {
      const com::DispId slot = static_cast<com::DispId>(i + 1);
      const com::Member* m = c.interface.Find(kSlots[i]);
      if (slot < c.interface.firstSlot) {
        EXPECT_EQ(nullptr, m) << kSlots[i];  // the host's calls, not the table's
      } else {
        ASSERT_NE(nullptr, m) << kSlots[i];
        EXPECT_EQ(slot, c.interface.SlotOf(*m)) << kSlots[i];
      }
      for (const std::string& name : {std::string(kSlots[i]), Cased(kSlots[i], false), Cased(kSlots[i], true)})
        EXPECT_EQ(slot, o->GetIDOfName(name)) << name;
    }
    EXPECT_EQ(c.interface.firstSlot + static_cast<com::DispId>(c.interface.members.size()),
              static_cast<com::DispId>(std::size(kSlots)) + 1);
    EXPECT_EQ(com::DISPID_UNKNOWN, o->GetIDOfName("CTickmarkToolbars"));

    // unconnected: no toolbar, and the property is not assigned, by Let or by Set
    EXPECT_TRUE(o.Get(Connection::CTickmarkToolbar.name).IsEmpty());
    EXPECT_EQ(438, ErrorOf([&] { o.Let(Connection::CTickmarkToolbar.name, 1); }));
    EXPECT_EQ(438, ErrorOf([&] { o.Set(Connection::CTickmarkToolbar.name, o); }));
    EXPECT_TRUE(o.Call(Connection::CTickmarkToolbar.name).IsEmpty());

    // SetCompanyID takes its company by name, and cannot do without it
    EXPECT_NO_THROW(o.Call(Connection::SetCompanyID.name, com::Named("sCompanyID", std::string("KZM"))));
    EXPECT_EQ(449, ErrorOf([&] { o.Call(Connection::SetCompanyID.name); }));
  }
}

}  // namespace
