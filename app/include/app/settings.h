// The menu switch that the menu add-in reads: HKEY_CURRENT_USER\Software\KZM\YRV, value
// <company prefix>TurnOffMenu, REG_SZ "On" or "Off" (stored with its terminating NUL).
#pragma once

namespace TreeSupport {

inline constexpr const char* kMenuSwitchKey = "Software\\KZM\\YRV";
inline constexpr const char* kMenuSwitchValue = "TurnOffMenu";

// False only when the value reads "Off" in any case. Creates the key (without a value) when it
// cannot be opened. Registry failures leave the switch on.
bool GetMenuState();
// Writes "On" (on) or "Off" into the existing key; the flag when written, false otherwise (the key
// is not created here).
bool SetMenuState(bool& on);

}  // namespace TreeSupport
