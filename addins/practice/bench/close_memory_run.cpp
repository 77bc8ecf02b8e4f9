// Timed run: a 30,000-paragraph document opened and closed 5 times in one Word host with the suite's
// add-ins loaded (the practice aid, the menu, the tickmarks). Prints the host's resident memory
// before the first open and, for each round, its resident once open, its peak, and its resident
// 1 s after Close with the Document objects and contents still alive then. The yardstick is
// libxml2 alone reading the same file and freeing it in this process: its resident after the free
// over before the read, beside the host's after the last round over before the first open.
// Arguments: ProgIDs of add-ins to leave unloaded (LoadBehavior 0). Not run by ctest.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <libxml/parser.h>

#include "com/com.h"
#include "e2e/harness.h"
#include "office/host.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

constexpr int kRounds = 5;
constexpr int kParagraphs = 30000;
constexpr const char* kFile = "C:\\Clients\\Long.doc";

// A field of /proc/<pid>/status in MB.
double StatusMb(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

// The peak resident from now on (the kernel's high-water mark, reset).
void ResetPeak(int pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

int HostPid(e2e::Machine& m) {
  std::vector<int> pids = e2e::PidsOf(m.prefix().host(office::HostProgramPath(office::Host::Word)));
  return pids.size() == 1 ? pids[0] : 0;
}

}  // namespace

int main(int argc, char** argv) {
  e2e::Machine m;
  if (!m.prefix().runSetup(true)) return 1;
  for (int i = 1; i < argc; ++i)
    win::RegWriteDword(win::HKEY_CURRENT_USER, office::ComAddInsKey(office::Host::Word) + "\\" + argv[i],
                       "LoadBehavior", 0);
  win::CreateDirectory("C:\\Clients");
  {
    com::Object app = com::CreateObject("Word.Application");
    com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
    std::string text;
    for (int i = 0; i < kParagraphs; ++i)
      text += "Obtain the bank reconciliations and agree them to the general ledger, step " + std::to_string(i) + ".\r";
    doc.Get("Content").ToObject().Call("InsertAfter", text);
    doc.Call("SaveAs", kFile, 0);
    doc.Call("Close", 0);
    app.Call("Quit");
    e2e::WaitUntil([&] { return HostPid(m) == 0; }, 20000);
  }
  com::Object app = com::CreateObject("Word.Application");
  const int pid = HostPid(m);
  if (pid == 0) return 1;
  const double base = StatusMb(pid, "VmRSS");
  std::printf("Word host with the add-ins, %d paragraphs: resident %.1f MB before the first open\n", kParagraphs, base);
  double last = base;
  for (int round = 1; round <= kRounds; ++round) {
    ResetPeak(pid);
    com::Object doc = app.Get("Documents").ToObject().Call("Open", kFile).ToObject();
    const double open = StatusMb(pid, "VmRSS");
    doc.Call("Close", 0);
    doc = com::Object();
    const double peak = StatusMb(pid, "VmHWM");
    const double closed = StatusMb(pid, "VmRSS");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    last = StatusMb(pid, "VmRSS");
    std::printf(
        "round %d: open %.1f MB, peak %.1f MB, after Close %.1f MB, 1 s later %.1f MB (%ld documents, %ld contents "
        "alive)\n",
        round, open, peak, closed, last, static_cast<long>(app.Get("KitraLiveDocuments").ToLong()),
        static_cast<long>(app.Get("KitraLiveContents").ToLong()));
  }
  app.Call("Quit");
  // the yardstick: libxml2 alone
  const int self = getpid();
  const double xmlBase = StatusMb(self, "VmRSS");
  xmlDocPtr tree = xmlReadFile(m.prefix().host(kFile).c_str(), nullptr, XML_PARSE_HUGE);
  const double xmlLoaded = StatusMb(self, "VmRSS");
  xmlFreeDoc(tree);
  const double xmlFreed = StatusMb(self, "VmRSS");
  std::printf("libxml2 alone: %.1f MB before the read, %.1f MB read, %.1f MB freed\n", xmlBase, xmlLoaded, xmlFreed);
  std::printf("resident after / before: host %.2f, libxml2 %.2f; ratio %.2f\n", last / base, xmlFreed / xmlBase,
              (last / base) / (xmlFreed / xmlBase));
  return 0;
}
