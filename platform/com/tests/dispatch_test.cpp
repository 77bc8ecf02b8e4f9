#include <gtest/gtest.h>

#include "testing/error_of.h"

#include <algorithm>
#include <functional>
#include <string>

#include "com/dispatch.h"
#include "vb/error.h"

using testing_support::ErrorOf;

namespace {

using com::Variant;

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

TEST(Dispatch, ErrorsRaisedWithoutATextTakeVbsTextOrTheAutomationErrorsOwn) {
  auto description = [](long number, std::string given = {}) {
    try {
      com::RaiseError(number, "Src", std::move(given));
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number(), number);
      EXPECT_EQ(e.source(), "Src");
      return e.description();
    }
    return std::string("(not raised)");
  };
  for (long n : {5L, 6L, 13L, 91L, 380L, 424L, 429L, 438L, 440L, 449L, 450L, 462L, 1004L, 5941L})
    EXPECT_EQ(description(n), vb::StandardErrorText(n)) << n;
  EXPECT_EQ(description(438), "Object doesn't support this property or method");
  EXPECT_EQ(description(com::err::E_FAIL), "Automation error\r\nUnspecified error");
  EXPECT_EQ(description(com::err::RPC_E_DISCONNECTED),
            "Automation error\r\nThe object invoked has disconnected from its clients.");
  EXPECT_EQ(description(438, "Own text"), "Own text");
}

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

// A collection walked by index: removing the current item during For Each passes over the next.
TEST(DispatchTest, ForEachByIndexPassesOverTheFollowerOfARemovedItem) {
  auto items = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a", "b", "c", "d", "e"});
  auto list = std::make_shared<com::DispatchBase>("List");
  list->SetIndexEnumerator([items] { return static_cast<long>(items->size()); },
                           [items](long i) { return Variant((*items)[static_cast<std::size_t>(i - 1)]); });
  com::Object o(list);
  std::vector<std::string> seen;
  for (const Variant& v : com::ForEach(o)) {
    seen.push_back(v.ToString());
    items->erase(std::find(items->begin(), items->end(), v.ToString()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "c", "e"}));
  EXPECT_EQ(*items, (std::vector<std::string>{"b", "d"}));
  // an item added during the walk is reached; the list form drains the walk
  seen.clear();
  for (const Variant& v : com::ForEach(o)) {
    seen.push_back(v.ToString());
    if (items->size() < 3) items->push_back("f");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "d", "f"}));
  std::vector<Variant> all = com::ForEach(o);
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(com::ForEach(o)[2].ToString(), "f");
}

}  // namespace

namespace {

// Members declared as VB declares them: SaveAs(FileName As String, Optional FileFormat As Long = 0,
// Optional ByVal Note, Optional Owner As Object), Item(Index As Long) get/let/set, Count(ByRef N As Integer).
class Declared : public com::DispatchBase {
 public:
  Declared() : DispatchBase("Declared") {
    AddMethod("SaveAs", [](com::Args& a) {
      std::string note = a.IsMissing(2) ? "missing" : a[2].TypeName();
      a[2] = Variant("callee's");  // ByVal: the caller's variable keeps its value
      return Variant(a[0].TypeName() + ":" + a[0].ToString() + " " + a[1].TypeName() + ":" + a[1].ToString() + " " +
                     note + " " + a[3].TypeName());
    }, {"FileName As String", "Optional FileFormat As Long = 0", "Optional ByVal Note", "Optional Owner As Object"});
    AddProperty("Item", [this](com::Args& a) { return Variant(items_.at(static_cast<std::size_t>(a[0].ToLong()))); },
                [this](com::Args& a, const Variant& v) { items_.at(static_cast<std::size_t>(a[0].ToLong())) = v; },
                [this](com::Args& a, const Variant& v) { items_.at(static_cast<std::size_t>(a[0].ToLong())) = v; },
                {"Index As Long"});
    AddMethod("Count", [](com::Args& a) {
      std::string seen = a[0].TypeName();
      a[0] = Variant(static_cast<std::int16_t>(a[0].ToInteger() + 1));
      return Variant(seen);
    }, {"N As Integer"});
    AddMethod("Texts", [](com::Args& a) { return Variant(static_cast<int>(a.size())); },
              {"First As String", "ParamArray Rest()"});
    AddMethod("Defaults", [](com::Args& a) {
      std::string r;
      for (std::size_t i = 0; i < 5; ++i) r += a[i].TypeName() + "=" + (a[i].IsObject() ? "" : a[i].ToString()) + ";";
      return Variant(r);
    }, {"Optional A As String = \"say \"\"hi\"\"\"", "Optional B As Boolean = True", "Optional C As Double = -2.5",
        "Optional D As Integer", "Optional E As Document = Nothing"});
  }

 private:
  std::vector<Variant> items_{Variant("a"), Variant("b")};
};

TEST(Dispatch, DeclaredParametersAreCheckedOnEveryCallKind) {
  com::Object o(std::make_shared<Declared>());
  com::Object other(std::make_shared<Declared>());
  using com::Named;
  struct Case {
    const char* name;
    std::function<Variant()> call;
    long error;
    const char* result;
  } cases[] = {
      {"required only, defaults filled", [&] { return o.Call("SaveAs", "x.doc"); }, 0, "String:x.doc Long:0 missing Nothing"},
      {"converted to the declared types", [&] { return o.Call("SaveAs", 12, "7"); }, 0, "String:12 Long:7 missing Nothing"},
      {"named, in any order", [&] { return o.Call("SaveAs", Named("fileformat", 3), Named("FileName", "n")); }, 0,
       "String:n Long:3 missing Nothing"},
      {"positional then named", [&] { return o.Call("SaveAs", "p", Named("Note", 1), Named("Owner", other)); }, 0,
       "String:p Long:0 Long Declared"},
      {"a Missing argument is left out", [&] { return o.Call("SaveAs", "m", Variant::Missing()); }, 0,
       "String:m Long:0 missing Nothing"},
      {"required left out", [&] { return o.Call("SaveAs"); }, 449, ""},
      {"required left out, others named", [&] { return o.Call("SaveAs", Named("FileFormat", 1)); }, 449, ""},
      {"too many", [&] { return o.Call("SaveAs", "a", 1, 2, other, 5); }, 450, ""},
      {"unknown name", [&] { return o.Call("SaveAs", "a", Named("Format", 1)); }, 448, ""},
      {"conversion fails", [&] { return o.Call("SaveAs", "a", "seven"); }, 13, ""},
      {"Null to a Long", [&] { return o.Call("SaveAs", "a", Variant::Null()); }, 13, ""},
      {"not an object", [&] { return o.Call("SaveAs", "a", 1, 2, "text"); }, 13, ""},
      {"overflow", [&] { return o.Call("Count", 40000); }, 6, ""},
      {"get by name", [&] { return o.Get("Item", Named("Index", 1)); }, 0, "b"},
      {"get without its index", [&] { return o.Get("Item"); }, 449, ""},
      {"get with too many", [&] { return o.Get("Item", 0, 1); }, 450, ""},
      {"get with a text index", [&] { return o.Get("Item", "x"); }, 13, ""},
      {"let by name", [&] { o.Let("Item", "z", Named("index", 0)); return o.Get("Item", 0); }, 0, "z"},
      {"let without its index", [&] { o.Let("Item", "z"); return Variant(); }, 449, ""},
      {"let with too many", [&] { o.Let("Item", "z", 0, 1); return Variant(); }, 450, ""},
      {"set by name", [&] { o.Set("Item", other, Named("Index", 1)); return Variant(o.Get("Item", 1).TypeName()); }, 0, "Declared"},
      {"param array takes the rest", [&] { return o.Call("Texts", "a", 1, 2, 3); }, 0, ""},
      {"defaults of each kind", [&] { return o.Call("Defaults"); }, 0,
       "String=say \"hi\";Boolean=True;Double=-2.5;Integer=0;Nothing=;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Variant r;
    EXPECT_EQ(c.error, ErrorOf([&] { r = c.call(); }));
    if (c.error == 0 && *c.result) {
      EXPECT_EQ(c.result, r.ToString());
    }
  }
  EXPECT_EQ(4, o.Call("Texts", "a", 1, 2, 3).ToLong());
}

TEST(Dispatch, ByReferenceArgumentsOfDeclaredParameters) {
  com::Object o(std::make_shared<Declared>());
  Variant n("4");  // converted in the caller's variable, then changed by the callee
  EXPECT_EQ("Integer", o.Call("Count", com::ByRef(n)).ToString());
  EXPECT_EQ(Variant(std::int16_t{5}), n);
  std::int32_t typed = 9;
  o.Call("Count", com::ByRef(typed));
  EXPECT_EQ(10, typed);
  Variant note("mine");  // ByVal: the callee's change stays with it
  o.Call("SaveAs", "f", 0, com::ByRef(note));
  EXPECT_EQ("mine", note.ToString());
}

TEST(Dispatch, BadDeclarationsAreRefusedWhenTheMemberIsAdded) {
  for (const char* decl : {"", "Optional", "X As", "X As Long Long", "X = 1", "Optional X As Long = abc",
                           "Optional X As Long = \"text\"", "1X"}) {
    SCOPED_TRACE(decl);
    com::DispatchBase b("B");
    EXPECT_THROW(b.AddMethod("M", [](com::Args&) { return Variant(); }, {"A As Long", decl}), std::invalid_argument);
  }
}

}  // namespace
