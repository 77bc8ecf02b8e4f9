// clsHTMLHelp and basHTMLHelp: the suite's compiled help file "YRBX_HELP.chm" through the help
// viewer; for a company other than the default a per-company copy below the application-data folder.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace clsHTMLHelpNames {
inline constexpr const char* kHelpFile = "YRBX_HELP.chm";
}

class clsHTMLHelp {
 public:
  clsHTMLHelp() = default;
  ~clsHTMLHelp();  // closes the viewer's windows when one was opened
  clsHTMLHelp(const clsHTMLHelp&) = delete;
  clsHTMLHelp& operator=(const clsHTMLHelp&) = delete;

  void SetOwnerWindow(std::uint32_t hwnd) { owner_ = hwnd; }
  std::uint32_t OwnerWindow() const { return owner_; }
  void ShowContext(std::int32_t& context);
  void ShowIndex();
  void ShowContents();
  void ShowTopic();
  void BringToFront();
  std::string HelpFile();

  std::uint32_t HelpWindow() const { return helpWindow_; }

 private:
  void Show(unsigned command, std::uintptr_t data);
  std::uint32_t owner_ = 0;
  std::uint32_t helpWindow_ = 0;
  std::string helpFile_;
  std::string cachedSource_;
  std::string cachedCopy_;
  bool opened_ = false;
};

namespace basHTMLHelp {

// Creates the help object when there is none; the owner is set only then.
void EnsureHelp(std::optional<std::uint32_t> ownerWindow = std::nullopt);
void ReleaseHelp();
void ShowHelpContext(std::int32_t context);
void ShowHelpContents();
// The program's help object, null when none.
clsHTMLHelp* CurrentHelp();

}  // namespace basHTMLHelp
