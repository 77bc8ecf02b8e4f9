// Message boxes: the presenter hook, the scripted answerer and the transcript.
//
// Both files live in <prefix>/msgbox/ and hold one record per line (win/recordfile.h):
//   answers         <result name>[<TAB><text part>]
//   transcript.log  <process><TAB><title><TAB><text><TAB><buttons><TAB><answer name>
// A box shown on the screen is written when it appears, with no answer and an id of its own
// (<TAB><pid>.<n>), and its answer follows on a line of that id: <process><TAB><TAB><TAB><TAB><answer name><TAB><id>.
#include "win/msgbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "win/paths.h"
#include "win/recordfile.h"

namespace win {

using records::LockedFile;
using records::Escape;
using records::SplitFields;
using records::SplitLines;

namespace {

std::mutex g_mutex;
MsgBoxPresenter g_presenter;
std::string g_appTitle;
bool g_appTitleSet = false;

std::string MsgBoxDir() { return PrefixDir() + "/msgbox"; }
std::string AnswersPath() { return MsgBoxDir() + "/answers"; }
std::string TranscriptPath() { return MsgBoxDir() + "/transcript.log"; }

bool Offers(int buttons, int result) {
  for (int r : ButtonResults(buttons))
    if (r == result) return true;
  return false;
}

// Consumes the first answer line that fits the box: its text part occurs in the prompt (or it has
// none) and its result is one of the box's buttons. 0 when no line fits.
int ConsumeScriptedAnswer(const MsgBoxRequest& req) {
  LockedFile file(AnswersPath(), O_RDWR | O_CREAT);
  if (!file.ok()) return 0;
  std::string data = file.readAll();
  std::vector<std::string_view> lines = SplitLines(data);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::vector<std::string> fields = SplitFields(lines[i]);
    int result = ResultFromName(fields[0]);
    if (result == 0 || !Offers(req.buttons, result)) continue;
    if (fields.size() > 1 && !fields[1].empty() && req.prompt.find(fields[1]) == std::string::npos) continue;
    std::string rest;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (j == i) continue;
      rest.append(lines[j]);
      rest += '\n';
    }
    file.replaceAll(rest);
    return result;
  }
  return 0;
}

std::string ProcessName() { return AppTitle() + "[" + std::to_string(::getpid()) + "]"; }

std::string AnswerName(int answer) {
  std::string name = ResultName(answer);
  return name.empty() ? std::to_string(answer) : name;
}

void AppendTranscript(const MsgBoxRequest& req, int answer) {
  records::AppendLine(TranscriptPath(), {ProcessName(), req.title, req.prompt, std::to_string(req.buttons), AnswerName(answer)});
}

std::string NextBoxId() {
  static std::atomic<int> next{0};
  return std::to_string(::getpid()) + "." + std::to_string(++next);
}

bool ScriptForced() {
  const char* mode = std::getenv("KITRA_MSGBOX");
  return mode && std::string_view(mode) == "script";
}

// A presenter's answer that the box cannot give (closed window, unknown value): Cancel when the box
// has it, OK for a box with only OK, else the default button.
int SanitizeAnswer(int buttons, int answer) {
  if (Offers(buttons, answer)) return answer;
  if (Offers(buttons, vbCancel)) return vbCancel;
  return DefaultButtonResult(buttons);
}

std::string ProgramFileTitle() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

std::vector<int> ButtonResults(int buttons) {
  switch (buttons & 0xF) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
  }
}

int DefaultButtonResult(int buttons) {
  std::vector<int> results = ButtonResults(buttons);
  // vbDefaultButton1..4 in bits 8-9; a default beyond the buttons falls back to the first, as
  // Windows does.
  std::size_t index = static_cast<std::size_t>((buttons >> 8) & 0x3);
  return index < results.size() ? results[index] : results[0];
}

std::string ResultName(int result) {
  switch (result) {
    case vbOK: return "OK";
    case vbCancel: return "Cancel";
    case vbAbort: return "Abort";
    case vbRetry: return "Retry";
    case vbIgnore: return "Ignore";
    case vbYes: return "Yes";
    case vbNo: return "No";
    default: return {};
  }
}

int ResultFromName(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return 0;
  int number = 0;
  auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (ec == std::errc() && ptr == name.data() + name.size()) return ResultName(number).empty() ? 0 : number;
  for (int r = vbOK; r <= vbNo; ++r) {
    std::string n = ResultName(r);
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i) {
      char a = n[i], b = name[i];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
      same = a == b;
    }
    if (same) return r;
  }
  return 0;
}

void SetMsgBoxPresenter(MsgBoxPresenter presenter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_presenter = std::move(presenter);
}

void SetAppTitle(std::string_view title) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_appTitle = std::string(title);
  g_appTitleSet = true;
}

std::string AppTitle() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_appTitleSet) {
    g_appTitle = ProgramFileTitle();
    g_appTitleSet = true;
  }
  return g_appTitle;
}

namespace {
int ShowBox(std::string_view prompt, int buttons, std::string_view title, std::string_view helpFile, int context,
            bool defaultWhenUnanswered) {
  MsgBoxRequest req;
  req.prompt = std::string(prompt);
  req.buttons = buttons;
  req.title = title.empty() ? AppTitle() : std::string(title);
  req.helpFile = std::string(helpFile);
  req.context = context;

  MsgBoxPresenter presenter;
  if (!ScriptForced()) {
    std::lock_guard<std::mutex> lock(g_mutex);
    presenter = g_presenter;
  }
  int answer = 0;
  if (presenter) {
    // on the screen until answered: written when it appears
    const std::string id = NextBoxId();
    records::AppendLine(TranscriptPath(), {ProcessName(), req.title, req.prompt, std::to_string(req.buttons), "", id});
    // Called without the lock: a presenter runs a modal loop in which other boxes may be shown.
    answer = SanitizeAnswer(buttons, presenter(req));
    records::AppendLine(TranscriptPath(), {ProcessName(), "", "", "", AnswerName(answer), id});
    return answer;
  }
  answer = ConsumeScriptedAnswer(req);
  if (answer == 0 && defaultWhenUnanswered) answer = DefaultButtonResult(buttons);
  AppendTranscript(req, answer);
  return answer;
}
}  // namespace

int MsgBox(std::string_view prompt, int buttons, std::string_view title, std::string_view helpFile, int context) {
  return ShowBox(prompt, buttons, title, helpFile, context, true);
}

int MsgBoxMustAnswer(std::string_view prompt, int buttons, std::string_view title) {
  return ShowBox(prompt, buttons, title, {}, 0, false);
}

void ScriptMsgBoxAnswer(int result, std::string_view textPart) {
  std::string name = ResultName(result);
  if (name.empty()) name = std::to_string(result);
  std::string line = Escape(name);
  if (!textPart.empty()) line += '\t' + Escape(textPart);
  line += '\n';
  LockedFile file(AnswersPath(), O_RDWR | O_CREAT);
  if (!file.ok()) return;
  // Keep the file line-structured even if someone left it without a final newline.
  std::string data = file.readAll();
  if (!data.empty() && data.back() != '\n') line.insert(line.begin(), '\n');
  file.replaceAll(data + line);
}

void ClearMsgBoxScript() {
  LockedFile file(AnswersPath(), O_RDWR | O_CREAT);
  if (file.ok()) file.replaceAll({});
}

std::vector<MsgBoxRecord> ReadMsgBoxTranscript() {
  std::vector<MsgBoxRecord> out;
  std::map<std::string, std::size_t> shown;  // id of a box written when it appeared -> its record
  for (std::vector<std::string>& f : records::ReadLines(TranscriptPath())) {
    if (f.size() < 5) continue;
    if (f.size() > 5 && !f[5].empty()) {
      auto it = shown.find(f[5]);
      if (it != shown.end()) {
        out[it->second].answer = ResultFromName(f[4]);
        continue;
      }
      shown[f[5]] = out.size();
    }
    MsgBoxRecord r;
    r.process = std::move(f[0]);
    r.title = std::move(f[1]);
    r.text = std::move(f[2]);
    auto [p, ec] = std::from_chars(f[3].data(), f[3].data() + f[3].size(), r.buttons);
    (void)p;
    if (ec != std::errc()) r.buttons = 0;
    r.answer = ResultFromName(f[4]);
    out.push_back(std::move(r));
  }
  return out;
}

void ClearMsgBoxTranscript() {
  LockedFile file(TranscriptPath(), O_RDWR | O_CREAT);
  if (file.ok()) file.replaceAll({});
}

}  // namespace win
