// Message boxes with the VB MsgBox flags and results.
//
// Every box goes through MsgBox. With a presenter installed (platform/ui installs a Qt one when a
// display is available) the user answers; otherwise the scripted answerer replies: the first line of
// <prefix>/msgbox/answers whose text part occurs in the box's prompt (or a line without a text part)
// and whose answer is one of the box's buttons is consumed and gives the answer; with no such line
// the default button answers. Answer lines are "<Yes|No|OK|...>[<TAB><text part>]" with "\\", "\n",
// "\r", "\t", "\0" escapes. Every box shown is appended to the transcript
// <prefix>/msgbox/transcript.log, whatever answered it; a box on the screen when it appears.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// Buttons (low 4 bits)
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
// Icons
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
// Default button
constexpr int vbDefaultButton1 = 0;
constexpr int vbDefaultButton2 = 256;
constexpr int vbDefaultButton3 = 512;
constexpr int vbApplicationModal = 0;
constexpr int vbSystemModal = 4096;
constexpr int vbMsgBoxHelpButton = 16384;
constexpr int vbMsgBoxSetForeground = 65536;
// Results
constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

struct MsgBoxRequest {
  std::string prompt;
  int buttons = 0;
  std::string title;  // already defaulted to the program's title when empty
  std::string helpFile;
  int context = 0;
};

// Shows a box; returns vbOK ... vbNo. An empty title becomes the running program's title.
int MsgBox(std::string_view prompt, int buttons = vbOKOnly, std::string_view title = {},
           std::string_view helpFile = {}, int context = 0);

// As MsgBox, except that without a presenter a box that no scripted answer matches gets 0 rather
// than its default button (the transcript records it with answer 0): for prompts a test must answer.
int MsgBoxMustAnswer(std::string_view prompt, int buttons = vbOKOnly, std::string_view title = {});

// The result of the default button of a buttons value (vbDefaultButton2 on vbYesNo gives vbNo).
int DefaultButtonResult(int buttons);
// The results a buttons value offers, in order.
std::vector<int> ButtonResults(int buttons);
// "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No" and back; 0 when unknown.
std::string ResultName(int result);
int ResultFromName(std::string_view name);

using MsgBoxPresenter = std::function<int(const MsgBoxRequest&)>;
// Installs the interactive presenter (nullptr removes it). Unused while KITRA_MSGBOX=script is set.
void SetMsgBoxPresenter(MsgBoxPresenter presenter);

// The program's title used for boxes without one (VB's App.Title); defaults to the program's file
// name without extension.
void SetAppTitle(std::string_view title);
std::string AppTitle();

// Scripted answers and transcript, for tests ---------------------------------------------------
struct MsgBoxRecord {
  std::string process;  // program title and pid, "Arborix[1234]"
  std::string title;
  std::string text;
  int buttons = 0;
  int answer = 0;  // 0 while the box is still shown
};
// Appends an answer line: the next box whose prompt contains textPart (any box when empty) answers
// with result.
void ScriptMsgBoxAnswer(int result, std::string_view textPart = {});
void ClearMsgBoxScript();
std::vector<MsgBoxRecord> ReadMsgBoxTranscript();
void ClearMsgBoxTranscript();

}  // namespace win
