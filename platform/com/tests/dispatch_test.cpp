#include <gtest/gtest.h>

#include <functional>

#include "com/dispatch.h"

namespace {

using com::Variant;

long ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vb::Error& e) {
    return e.number();
  }
  return 0;
}

class Account : public com::DispatchBase {
 public:
  Account() : DispatchBase("Account") {
    AddMethod("Deposit", [this](com::Args& a) {
      balance_ += a.Double(0) * (a.IsMissing(1) ? 1 : a.Long(1));
      return Variant(balance_);
    }, {"Amount", "Times"});
    AddMethod("Swap", [](com::Args& a) {
      Variant t = a[0];
      a[0] = a[1];
      a[1] = t;
      return Variant();
    });
    AddProperty("Balance", [this](com::Args&) { return Variant(balance_); },
                [this](com::Args&, const Variant& v) { balance_ = v.ToDouble(); });
    AddProperty("Owner", [this](com::Args&) { return Variant(owner_); }, {},
                [this](com::Args&, const Variant& v) { owner_ = v.ToObject(); });
    AddProperty("Item", [this](com::Args& a) { return Variant(items_.at(static_cast<std::size_t>(a.Long(0)))); },
                [this](com::Args& a, const Variant& v) { items_.at(static_cast<std::size_t>(a.Long(0))) = v.ToString(); });
    SetDefaultMember("Balance");
    SetEnumerator([this] { return std::vector<Variant>{Variant(items_[0]), Variant(items_[1])}; });
  }

 private:
  double balance_ = 0;
  com::Object owner_;
  std::vector<std::string> items_{"a", "b"};
};

TEST(Dispatch, MembersAreFoundByNameWithoutRegardToCaseAndByDispatchId) {
  auto acc = std::make_shared<Account>();
  com::Object o(acc);
  EXPECT_EQ(10, o.Call("DEPOSIT", 10).ToLong());
  EXPECT_EQ(1, acc->GetIDOfName("deposit"));
  EXPECT_EQ(com::DISPID_UNKNOWN, acc->GetIDOfName("Withdraw"));
  EXPECT_EQ(20, com::InvokeId(o, 1, com::DISPATCH_METHOD, {10}).ToLong());
  EXPECT_EQ(438, ErrorOf([&] { o.Call("Withdraw"); }));
  EXPECT_EQ(91, ErrorOf([] { com::Object().Call("Anything"); }));
}

TEST(Dispatch, OptionalNamedAndByReferenceArguments) {
  com::Object o(std::make_shared<Account>());
  EXPECT_EQ(30, o.Call("Deposit", 10, 3).ToLong());
  EXPECT_EQ(50, o.Call("Deposit", com::Named("Times", 2), com::Named("amount", 10)).ToLong());
  EXPECT_EQ(448, ErrorOf([&] { o.Call("Deposit", com::Named("Nope", 1)); }));
  std::string a = "x";
  Variant b("y");
  o.Call("Swap", com::ByRef(a), com::ByRef(b));
  EXPECT_EQ("y", a);
  EXPECT_EQ("x", b.ToString());
  std::string byValue = "keep";
  o.Call("Swap", byValue, "other");
  EXPECT_EQ("keep", byValue);
}

TEST(Dispatch, PropertiesLetSetIndexesDefaultMemberAndEnumeration) {
  auto acc = std::make_shared<Account>();
  com::Object o(acc);
  o.Let("Balance", 12.5);
  EXPECT_DOUBLE_EQ(12.5, o.Get("balance").ToDouble());
  EXPECT_DOUBLE_EQ(12.5, Variant(o).ToDouble());  // default member
  EXPECT_EQ(438, ErrorOf([&] { o.Let("Owner", 1); }));
  com::Object other(std::make_shared<Account>());
  o.Set("Owner", other);
  EXPECT_TRUE(o.Get("Owner").ToObject().Is(other));
  o.Let("Item", "z", 1);
  EXPECT_EQ("z", o.Get("Item", 1).ToString());
  std::vector<Variant> items = com::ForEach(o);
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ("z", items[1].ToString());
  EXPECT_EQ("Account", Variant(o).TypeName());
}

}  // namespace
