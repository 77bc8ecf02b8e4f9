// clsKZMProductStatus: which products are installed, in which years and template folders, written
// as the product status XML; the choice of the catalogue order file and the registry search behind
// it. Plain members; the COM class wraps them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "win/registry.h"

namespace clsKZMProductStatusImpl {

// (year, product key) of every disclosure-library year seen by registry scans of this process.
std::vector<std::pair<std::string, std::string>>& g_VQNProducts();

}  // namespace clsKZMProductStatusImpl

class clsKZMProductStatus {
 public:
  // bVraxOnly: only the Velmora family; bAllProducts: catalogue mode, no registry scan.
  std::string sGetProductStatusXML(bool& bVraxOnly, bool& bAllProducts);
  void GetYRBInfo(const std::string& sProductType, const std::string& ProductGroup, const std::string& version,
                  bool& bInstalled, std::string& appPath, std::int32_t& hHive);
  // Full path of the catalogue order file to load.
  std::string sGetTreeOrderXML();
  // Depth-first search below pKey for sub-keys named sSearchKey; their sStringValueKey values are
  // stored from index 1 of sRetValue. 259 at the end of the search, -1 when pKey cannot be opened.
  std::int32_t nGetNestedKeyValues(const std::string& pKey, const std::string& sSearchKey,
                                   const std::string& sStringValueKey, std::vector<std::string>& sRetValue,
                                   std::int32_t& nRetCount);
};
