// The built-in actions of the hosts' own command-bar controls (OnAction ""), by action name.
#pragma once
#include <string>

namespace office {

class Application;
class Document;

// Runs the built-in command (File > Save, Save As, Print, Close, New, Exit; Edit > Undo, Cut, Copy,
// Paste and Excel's File > Page Setup... through the active document's model) on the active
// document. A command the host does not carry out does nothing (HasBuiltInCommand: its button is
// greyed). File > Print... (id 4) shows the Print dialog, the Standard bar's Print prints at once; a
// print that fails says why in the host's message box.
void RunBuiltInCommand(Application& app, const std::string& action, int id = 0);

// Whether the host carries out the built-in command of that action name.
bool HasBuiltInCommand(const Application& app, const std::string& action);

// The host's Save As dialog for the document, proposing its file or its name with the host's
// extension; "" when cancelled.
std::string AskSaveAsPath(Application& app, const Document& doc);

}  // namespace office
