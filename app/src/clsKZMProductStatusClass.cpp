// The public class "KZMKitra.clsKZMProductStatus" around the product status members.
#include <memory>

#include "app/KZMTreeSelector.h"
#include "app/clsKZMProductStatus.h"
#include "com/dispatch.h"

namespace {

bool BoolArg(com::Args& args, std::size_t i) { return args.IsMissing(i) ? false : args[i].ToBool(); }
std::string TextArg(com::Args& args, std::size_t i) { return args.IsMissing(i) ? std::string() : args[i].ToString(); }

class clsKZMProductStatusObject : public com::DispatchBase {
 public:
  clsKZMProductStatusObject() : DispatchBase("clsKZMProductStatus") {
    AddMethod("sGetProductStatusXML", [this](com::Args& args) {
      bool vraxOnly = BoolArg(args, 0);
      bool allProducts = BoolArg(args, 1);
      std::string xml = status_.sGetProductStatusXML(vraxOnly, allProducts);
      if (args.IsByRef(0)) args[0] = com::Variant(vraxOnly);
      if (args.IsByRef(1)) args[1] = com::Variant(allProducts);
      return com::Variant(std::move(xml));
    });
    AddMethod("GetYRBInfo", [this](com::Args& args) {
      bool installed = false;
      std::string appPath;
      std::int32_t hive = args.IsMissing(5) ? 0 : args[5].ToLong();
      status_.GetYRBInfo(TextArg(args, 0), TextArg(args, 1), TextArg(args, 2), installed, appPath, hive);
      if (args.IsByRef(3)) args[3] = com::Variant(installed);
      if (args.IsByRef(4)) args[4] = com::Variant(std::move(appPath));
      return com::Variant();
    });
    AddMethod("sGetTreeOrderXML", [this](com::Args&) { return com::Variant(status_.sGetTreeOrderXML()); });
    AddMethod("nGetNestedKeyValues", [this](com::Args& args) {
      // The list is a String array filled from index 1; the caller's earlier entries are kept.
      std::vector<std::string> values;
      if (!args.IsMissing(3) && args[3].IsArray()) {
        const com::SafeArray& a = args[3].ArrayRef();
        if (a.Dims() == 1)
          for (std::int32_t i = 0; i <= a.UBound(); ++i)
            values.push_back(i < a.LBound() ? std::string() : a.At({i}).ToString());
      }
      std::int32_t count = args.IsMissing(4) ? 0 : args[4].ToLong();
      std::int32_t rc = status_.nGetNestedKeyValues(TextArg(args, 0), TextArg(args, 1), TextArg(args, 2), values, count);
      if (args.IsByRef(3) && !values.empty()) {
        com::SafeArray out(com::vbString, {{0, static_cast<std::uint32_t>(values.size())}});
        for (std::size_t i = 0; i < values.size(); ++i) out.data()[i] = com::Variant(values[i]);
        args[3] = com::Variant(std::move(out));
      }
      if (args.IsByRef(4)) args[4] = com::Variant::Long(count);
      return com::Variant::Long(rc);
    });
  }

 private:
  clsKZMProductStatus status_;
};

}  // namespace

namespace KZMKitraClasses {

com::Object NewProductStatusObject() { return com::Object(std::make_shared<clsKZMProductStatusObject>()); }

}  // namespace KZMKitraClasses
