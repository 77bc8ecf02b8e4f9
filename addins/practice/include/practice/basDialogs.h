// basDialogs: the standard Save As file dialog the add-in shows (a common dialog control on a
// hidden form of its own), with cancellation reported as an error.
#pragma once
#include <memory>
#include <string>

namespace ui {
class Form;
}

namespace basDialogs {

class SaveAsDialog {
 public:
  SaveAsDialog();
  ~SaveAsDialog();
  void SetFilter(const std::string& filter, long filterIndex);
  void SetInitDir(const std::string& folder);
  void SetFileName(const std::string& name);
  // Shows the dialog; the chosen file's full path. Raises 32755 when cancelled.
  std::string Show();

 private:
  std::unique_ptr<ui::Form> form_;
};

}  // namespace basDialogs
