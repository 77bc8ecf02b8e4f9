// CompanyExist: is a brand installed beside the add-ins.
#include "menu/eMenuItems.h"
#include "shared/branding.h"
#include "vb/error.h"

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
  try {
    std::string folder = basBranding::GetKZMPath(true);
    return !folder.empty() && basBranding::FileExists(folder + company + "\\Installed.txt");
  } catch (const vb::Error&) {
    return false;
  }
}

}  // namespace CompanyExist
