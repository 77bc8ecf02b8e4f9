// What a user does in a host, as a test drives it: Application.KitraUserActions, an object reachable
// across processes like every other. Each action raises the events the host's own code raises for
// it (office/documents.h) and returns what the user would see happen.
//
//   ActivateWindow(doc)            the document's window comes to the front, as the window manager
//                                  brings it (Alt+Tab, a click on its title bar)
//   Open(path)                     File > Open; returns the document
//   Save(doc)                      File > Save (a never-saved document goes through Save As: SaveAsUI)
//   SaveAs(doc, path)              File > Save As with the dialog answered by path (SaveAsUI True)
//   Close(doc)                     the window's close box: the host prompts when the document changed;
//                                  Yes on one never saved shows the Save As dialog (Document::CloseByUser)
//   Print(doc)                     File > Print: the Print dialog, then the print; False when
//                                  cancelled there or by a handler
//   Select(doc)                    a new selection: WindowSelectionChange(Sel) / SheetSelectionChange(Sh, Target)
//   RightClick(doc[, address])     WindowBeforeRightClick(Sel, Cancel) / SheetBeforeRightClick(Sh, Target, Cancel);
//   DoubleClick(doc, address)      (Excel) SheetBeforeDoubleClick(Sh, Target, Cancel); each returns Cancel
//   ClickControl(bar, caption...)  a click on a command-bar control (False when disabled or hidden)
//   OpenPopup(bar, caption...)     opens a popup, running its OnAction macro
//   ScreenRect(bar, caption...)    where the active window draws that control on the screen (left,
//                                  top, right, bottom; all 0 when it is not shown): a menu title, an
//                                  item of an open menu, a toolbar button
//   DeleteBar(name), ShowBar(name, visible), MoveBar(name, left, top), DockBar(name, position)
//   EnterCellEditMode, LeaveCellEditMode   (Excel) Ids 210 and 1733 disabled while editing
// An action in a window (Select, RightClick, DoubleClick) is given in the active one, as a person's
// click activates the window first; naming another document raises (error 5) and changes nothing.
// The host's own prompts are answered as every message box is (win::ScriptMsgBoxAnswer); host
// dialogs that are forms through ui::automation's dialog scripts.
//
// Extension point: Sel, Sh and Target are the Application's Selection, ActiveSheet and
// Range(address) when the model has added those members (Nothing otherwise); a model replaces or
// adds an action with UserActions::AddMethod.
#pragma once
#include <memory>
#include <string>

#include "com/dispatch.h"

namespace office {

class Application;
class Document;

// The document a user action in a window names, which must be the host's active one (see above).
std::shared_ptr<Document> WindowInUse(Application& app, const std::string& name);

class UserActions : public com::DispatchBase {
 public:
  explicit UserActions(Application* app);

 private:
  Application* app_;
};

}  // namespace office
