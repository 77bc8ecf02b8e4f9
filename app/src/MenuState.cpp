#include <string>
#include <string_view>

#include "app/settings.h"
#include "shared/branding.h"
#include "vb/strings.h"
#include "win/registry.h"

namespace TreeSupport {

bool GetMenuState() {
  bool on = true;
  const std::string valueName = basBranding::GetCompanyPrefix() + kMenuSwitchValue;
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, kMenuSwitchKey, 0, win::KEY_READ, &key) == win::ERROR_SUCCESS) {
    std::string buffer(256, '\0');
    win::DWORD type = 0, size = static_cast<win::DWORD>(buffer.size());
    if (win::RegQueryValueEx(key, valueName.c_str(), &type, reinterpret_cast<win::BYTE*>(buffer.data()), &size) ==
        win::ERROR_SUCCESS) {
      buffer.resize(size);
      std::string text = buffer.substr(0, buffer.find('\0'));
      if (vb::StrComp(text, "Off", vb::vbTextCompare) == 0) on = false;
    }
  } else if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, kMenuSwitchKey, 0, win::KEY_ALL_ACCESS, &key) !=
             win::ERROR_SUCCESS) {
    key = 0;
  }
  if (key) win::RegCloseKey(key);
  return on;
}

bool SetMenuState(bool& on) {
  const std::string valueName = basBranding::GetCompanyPrefix() + kMenuSwitchValue;
  const std::string data = std::string(on ? "On" : "Off") + '\0';
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, kMenuSwitchKey, 0, win::KEY_SET_VALUE, &key) != win::ERROR_SUCCESS)
    return false;
  win::LONG rc = win::RegSetValueEx(key, valueName.c_str(), win::REG_SZ, reinterpret_cast<const win::BYTE*>(data.data()),
                                    static_cast<win::DWORD>(data.size()));
  win::RegCloseKey(key);
  return rc == win::ERROR_SUCCESS ? on : false;
}

}  // namespace TreeSupport
