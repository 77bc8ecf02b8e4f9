// The server's COM class RefreshVraxLib and the identities it is registered with.
#pragma once
#include <string>

#include "com/dispatch.h"
#include "com/server.h"

namespace doclist {

inline constexpr const char* kClsidRefreshVraxLib = "{D1E4126A-141E-4E25-9BF6-8E654895B2AE}";
inline constexpr const char* kIidIRefreshVraxLib = "{44B5AC39-D75B-4823-ABC2-B6D7958482FB}";
inline constexpr const char* kLibidKZMKitraUtility = "{5F11EA59-C82B-4CFF-B77C-A4A98AA15226}";
inline constexpr const char* kAppIdKZMKitraUtility = "{4274D140-7175-4A85-AE37-1EF906A81699}";
inline constexpr const char* kProgIdRefreshVraxLib = "KZMKitraUtility.RefreshVraxLib";
inline constexpr const char* kProgIdRefreshVraxLib1 = "KZMKitraUtility.RefreshVraxLib.1";
inline constexpr const char* kModuleFileName = "KZMKitraUtility.DLL";

constexpr com::DispId DISPID_GetNewDocList = 1;
constexpr com::HRESULT E_POINTER = static_cast<com::HRESULT>(0x80004003u);

// The dual interface IRefreshVraxLib; through IDispatch its one method is GetNewDocList (DISPID 1)
// with the request text and, by reference, the text that receives the answer.
class CRefreshVraxLib : public com::DispatchBase {
 public:
  CRefreshVraxLib();

  // S_OK with the answer in *xmlOut (a null xmlIn counts as empty); E_POINTER without an address
  // for the answer.
  com::HRESULT GetNewDocList(const std::string* xmlIn, std::string* xmlOut);
};

// The class as it is registered: ProgIDs with CurVer, description, AppID, type library, threading.
com::ClassInfo RefreshVraxLibClass();
// The type library KZMKitraUtility 1.0 held by the library file at path.
com::TypeLibInfo KZMKitraUtilityTypeLib(const std::string& path);

}  // namespace doclist
