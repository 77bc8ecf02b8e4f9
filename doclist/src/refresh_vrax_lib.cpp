// CRefreshVraxLib: the COM object of the new-document list service.
#include "doclist/refresh_vrax_lib.h"

#include <memory>

#include "doclist/doc_list_builder.h"

namespace doclist {

CRefreshVraxLib::CRefreshVraxLib() : com::DispatchBase("RefreshVraxLib") {
  AddMethod(
      "GetNewDocList",
      [this](com::Args& args) -> com::Variant {
        if (args.size() < 2 || args.IsMissing(1)) com::RaiseError(com::err::ArgumentNotOptional);
        const com::Variant& in = args[0];
        std::string xmlIn;
        if (in.IsString())
          xmlIn = in.StringRef();
        else if (!in.IsNull() && !in.IsEmpty() && !in.IsMissing())
          xmlIn = in.ToString();
        std::string xmlOut;
        GetNewDocList(&xmlIn, &xmlOut);
        args[1] = com::Variant(std::move(xmlOut));
        return com::Variant();
      },
      {"xmlIn", "xmlOut"}, DISPID_GetNewDocList);
}

com::HRESULT CRefreshVraxLib::GetNewDocList(const std::string* xmlIn, std::string* xmlOut) {
  if (!xmlOut) return E_POINTER;
  CDocListBuilder builder;
  *xmlOut = builder.BuildNewDocList(xmlIn ? std::string_view(*xmlIn) : std::string_view());
  return com::S_OK;
}

com::ClassInfo RefreshVraxLibClass() {
  com::ClassInfo info = com::ClassOf<CRefreshVraxLib>(kClsidRefreshVraxLib, kProgIdRefreshVraxLib);
  info.versionedProgId = kProgIdRefreshVraxLib1;
  info.description = "RefreshVraxLib Class";
  info.typeLib = kLibidKZMKitraUtility;
  info.appId = kAppIdKZMKitraUtility;
  info.threadingModel = "Apartment";
  info.programmable = true;
  return info;
}

com::TypeLibInfo KZMKitraUtilityTypeLib(const std::string& path) {
  com::TypeLibInfo info;
  info.libid = kLibidKZMKitraUtility;
  info.version = "1.0";
  info.name = "KZMKitraUtility 1.0 Type Library";
  info.path = path;
  info.interfaces.push_back({kIidIRefreshVraxLib, "IRefreshVraxLib"});
  return info;
}

}  // namespace doclist
