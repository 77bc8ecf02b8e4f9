// clsRegWalker: lists the keys below a registry key, all or those at a depth, and collects one
// named value of each as "key path<TAB>value".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/registry.h"

class clsRegWalker {
 public:
  // Positions in a value record.
  static constexpr int16_t HKEY = 0;
  static constexpr int16_t COMPANYID = 1;
  // Keys deeper than this below the walked key are not listed (the registry's own nesting limit).
  static constexpr int kMaxDepth = 512;

  // Lists appended to: index 0 is never filled, each entry raises count and goes to index count.
  // A key path without a backslash raises 5.
  int32_t nEnumerateRegKeysAll(const std::string& sKeyPath, std::vector<std::string>& keys, int32_t& count);
  int32_t nEnumerateRegKeysByDepth(const std::string& sKeyPath, int16_t& depth, bool bOnly,
                                   std::vector<std::string>& keys, int32_t& count);
  int32_t nGetRegKeyValuesAll(const std::string& sKeyPath, std::string& sValueName,
                              std::vector<std::string>& values, int32_t& count);
  int32_t nGetRegKeyValuesByDepth(const std::string& sKeyPath, int16_t& depth, bool bOnly,
                                  std::string& sValueName, std::vector<std::string>& values, int32_t& count);
  std::string sGetRegKeyValue(int16_t index, const std::string& record);
  // The predefined root of a full root name (any case), -1 for any other text.
  int64_t lGetTheHKEY(const std::string& sRoot);

 private:
  int32_t EnumerateAll(const std::string& sKeyPath, std::vector<std::string>& keys, int32_t& count, int level);
  static void SplitKeyPath(const std::string& sKeyPath, std::string& sRoot, std::string& sSubKey);
  static std::string KeyAtDepth(const std::string& sBase, const std::string& sKey, int16_t depth, bool bOnly);
  bool OpenKey(const std::string& sKeyPath, win::HKEY* key);
};
