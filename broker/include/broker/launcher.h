// The desktop launcher "Arborix.exe" (module basMainAccess) and what it shares with the Office
// connection point: the company of the command line, the check of a company ID, and restoring a
// minimised main window.
#pragma once
#include <string>

#include "ui/forms.h"

namespace broker {

// A company ID that may become part of a path: empty (the brand's default is used later) or safe as
// one folder name. Any other ID gives "KZM".
std::string CheckedCompanyID(const std::string& companyID);

// The main window of the company's brand (window class and caption); 0 when none.
ui::HWND FindMainWindow(const std::string& companyID);
// Restores the company's main window when its placement shows it minimised.
void RestoreMainWindowIfMinimised(const std::string& companyID);

}  // namespace broker

// The launcher's only form: its caption titles the broker client's fatal box.
class frmArborix : public ui::Form {
 public:
  frmArborix() : ui::Form("frmArborix", "Kitra Arborix") {}
};

namespace basMainAccess {

// The program's arguments as one text (Command$).
std::string CommandLine(int argc, char** argv);
// The company of a "/c:" switch ("-" accepted for "/", any case); "KZM" without one.
std::string CompanyFromCommandLine(const std::string& commandLine);
// Gets the tree object for the company, shows the tree and restores a minimised main window.
void OpenTree(const std::string& commandLine);
void AppCleanUp();
// The program's start-up.
int Main(int argc, char** argv);

}  // namespace basMainAccess
