// A CUPS scheduler of the test's own: cupsd on a socket in a temporary folder, its spool and state
// there too, with one queue "PDF" on the cups-pdf backend (its PDFs go where cups-pdf.conf's Out
// says, the account's ~/PDF by default). CUPS_SERVER names its socket, for this process and every process it
// starts from then on, until the scheduler is stopped.
//
//   testing_support::PrivateCups cups;
//   if (!cups.why().empty()) GTEST_SKIP() << cups.why();
//   ... print to cups.queue() ...; cups.Refuse(true); cups.Kill();
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class PrivateCups {
 public:
  PrivateCups();
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Why there is no scheduler here ("" when it runs).
  const std::string& why() const { return why_; }
  std::string queue() const { return "PDF"; }
  // The folder cups-pdf writes the printed PDFs of this account's jobs to.
  const std::string& outFolder() const { return out_; }
  // The PDFs cups-pdf wrote there since the scheduler started (a job's file may take an old name).
  std::vector<std::string> PrintedPdfs() const;
  // The queue refuses new jobs from now on (cupsreject), or takes them again (cupsaccept).
  bool Refuse(bool refuse);
  // The scheduler's files of requests it is receiving (a job's document as it comes in).
  std::vector<std::string> Receiving() const;
  // The ids of the jobs the scheduler knows of, done or not.
  std::vector<int> Jobs() const;
  // Ends the scheduler at once (SIGKILL), as a crash would.
  void Kill();

 private:
  int Run(const std::vector<std::string>& argv, std::string* out = nullptr) const;
  std::string dir_, out_, why_, oldServer_;
  bool hadServer_ = false;
  pid_t pid_ = -1;
  std::int64_t started_ = 0;  // nanoseconds of the file clock
};

}  // namespace testing_support
