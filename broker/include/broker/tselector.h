// The Office connection point "KZMTSelector.exe": the class KZMTreeSelector, which forwards each
// request to the main application's tree object through the broker, and the wait window
// TemplateTree of the selection requests.
#pragma once
#include <memory>
#include <string>

#include "com/dispatch.h"
#include "com/interface.h"
#include "com/server.h"
#include "shared/interfaces.h"
#include "ui/forms.h"
#include "ui/timer.h"

namespace tselector {

inline constexpr const char* kKZMTreeSelectorClsid = "{4B1D7A21-3C5E-4F61-9A2B-7E0C1D2F3A42}";
inline constexpr const char* kKZMTreeSelectorProgID = interfaces::ConnectionPoint::kProgID;
inline constexpr const char* kHandOffFileName = "HVX_HVT.txt";

// The first field of a file written as a quoted field (VB's Input #): the text between the opening
// double quote and the next one; an unquoted field ends at the first comma or line end. False when
// the text holds no field at all (an empty file).
bool ReadFirstField(const std::string& fileText, std::string* field);
// Whether a hand-off file's text is what its writer leaves: blank, or one quoted field of markup
// (starting with "<", no NUL) closed by its quote and followed by nothing but blanks and line ends.
bool IsSoundHandOffText(const std::string& fileText);
// What a selection's field stands for: "|" is a double quote, CR LF a blank.
std::string DecodeHandOffText(const std::string& field);

// The argument of ShowTreeForCompany: cut at its first NUL, trimmed, "KZM" when empty or when it
// could not stand as a folder name.
std::string NormalizeCompanyArgument(const std::string& argument);

// The process's company ID ("KZM" when an object is created).
const std::string& CompanyID();

// The wait window: caption "KZMTSelector"; loading it sets tmWait to 2000 ms; at each firing the
// timer stops, looks for the main window and unloads the window when there is none, else waits
// another 500 ms.
class TemplateTree : public ui::Form {
 public:
  TemplateTree();
  ui::Timer tmWait;

 protected:
  void Form_Load() override;

 private:
  void tmWait_Timer();
};

// The hidden default wait window (its caption is the broker client's caller caption).
TemplateTree& DefaultTemplateTree();

class KZMTreeSelector : public com::DispatchBase {
 public:
  KZMTreeSelector();
  ~KZMTreeSelector() override;

  // The members; the plain ones end the process once the request is forwarded.
  void ShowTreeDirectly();
  bool ShowTreeHvx(std::string& strXML);
  bool ShowEngagementList(std::string& strXML);
  void searchVQN();
  void show_aboutDialog();
  void YRB_Help();
  void makeTopWindow();
  void ShowTreeForCompany(const std::string& sCompanyID);

  // The hand-off file's text into strXML; True when a selection was read.
  bool ReadHandOffFile(std::string& strXML);

 private:
  com::Object GetTree();
  void Forward(const com::Member& treeMember);
  bool SelectionRequest(const com::Member& treeMember, std::string& strXML);
  std::string handOffPath_;
  bool pathComputed_ = false;
};

// Ends the process after a plain request; while a selection request of this process waits, the
// end waits until that request has returned.
void EndAfterPlainRequest();
// True while a selection request of this process waits for the main window to go.
bool SelectionWaiting();

com::ClassInfo KZMTreeSelectorClass();

}  // namespace tselector
