// CompanyExist: is a brand installed beside the add-ins.
#include "menu/eMenuItems.h"
#include "shared/branding.h"

namespace CompanyExist {

bool IsValidCompanyId(const std::string& company) {
  if (company.empty() || company.size() > 32) return false;
  for (char c : company) {
    bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

bool IsCompanyInstalled(const std::string& company) {
  // The ID names a folder: only letters and digits may reach the path.
  if (!IsValidCompanyId(company)) return false;
  std::string folder = basBranding::GetKZMPath(true);
  if (folder.empty()) return false;
  return basBranding::FileExists(folder + company + "\\Installed.txt");
}

}  // namespace CompanyExist
