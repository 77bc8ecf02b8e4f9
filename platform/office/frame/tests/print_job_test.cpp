// A print job's file in processes of their own, as the hosts print: a job whose file cannot be
// written whole fails and leaves the file that was there; jobs printing at once into one folder each
// keep a file of their own; another account's files and links in a shared folder are never written
// through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "host_machine.h"
#include "office/printing.h"
#include "testing/error_of.h"
#include "testing/pdf.h"
#include "testing/poll.h"
#include "testing/private_cups.h"
#include "testing/second_account.h"
#include "testing/small_disk.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/shell.h"

namespace {

namespace fs = std::filesystem;

// One page of text for each of `count` pages.
office::PrintPages TextPages(const std::string& text, int count = 1) {
  office::PrintPages pages;
  pages.count = count;
  pages.size = [](int) { return QSizeF(816, 1056); };
  pages.paint = [text](QPainter& p, int) { p.drawText(QPointF(96, 96), QString::fromStdString(text)); };
  return pages;
}

std::string HostBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const std::string& hostFolder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(hostFolder)) out.insert(e.path().filename().string());
  return out;
}

class PrintJobs : public ::testing::Test {
 protected:
  PrintJobs() {
    win::SHGetSpecialFolderPath(win::CSIDL_PERSONAL, &documents);
    win::CreateDirectory(documents);
  }
  testing_support::TempPrefix prefix;
  std::string documents;
};

// Small file systems filled up: the job to a file and the PDF printer's job fail, the file that was
// there is left whole and no other file is left behind.
TEST_F(PrintJobs, AJobThatCannotBeWrittenWholeFailsAndLeavesTheFileThatWasThere) {
  ui::Application();
  const struct {
    const char* what;
    std::string folder;  // a small file system here
    std::string output;  // the job's file; "" the PDF printer's
  } cases[] = {
      {"a report printed to a file", "C:\\Full", "C:\\Full\\report.pdf"},
      {"the PDF printer's job", documents, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::CreateDirectory(c.folder);
    const std::string host = prefix.host(c.folder);
    testing_support::SmallDisk disk(host, 256 * 1024);
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    office::PrintJob job;
    job.printer = office::kPdfPrinter;
    job.documentName = "Memo.doc";
    job.outputFile = c.output;
    office::PrintResult first = office::Print(job, TextPages("The report as it was"));
    ASSERT_TRUE(first.ok) << first.error;
    const std::string firstHost = win::HostPath(first.file);
    const std::string good = HostBytes(firstHost);
    disk.Fill(72 * 1024);  // the job's first part fits, the whole does not
    const std::set<std::string> before = Names(host);
    office::PrintResult full = office::Print(job, TextPages("A report of many pages", 1500));
    EXPECT_FALSE(full.ok);
    EXPECT_NE(std::string::npos, full.error.find("disk is full")) << full.error;
    EXPECT_TRUE(HostBytes(firstHost) == good) << "the report that was there, whole";
    EXPECT_EQ(before, Names(host)) << "nothing left behind";
  }
}

// Processes printing the same document's name at once to the PDF printer: each job a file of its own
// in the series, none written over another.
TEST_F(PrintJobs, JobsPrintingAtOnceEachKeepAFileOfTheirOwn) {
  constexpr int kProcesses = 6, kJobs = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      ui::Application();
      int failed = 0;
      for (int j = 0; j < kJobs; ++j) {
        office::PrintJob job;
        job.printer = office::kPdfPrinter;
        job.documentName = "Memo.doc";
        failed += !office::Print(job, TextPages("job " + std::to_string(p) + "-" + std::to_string(j))).ok;
      }
      _exit(failed);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::set<std::string> jobs;
  const std::vector<std::string> files = testing_support::PdfFiles(prefix.host(documents));
  for (const std::string& f : files) {
    std::vector<std::string> pages = testing_support::PdfPageTexts(f);
    ASSERT_EQ(1u, pages.size()) << f;
    jobs.insert(testing_support::Squeezed(pages[0]));
  }
  EXPECT_EQ(static_cast<std::size_t>(kProcesses * kJobs), files.size());
  EXPECT_EQ(static_cast<std::size_t>(kProcesses * kJobs), jobs.size()) << "every job's own pages";
}

// A document whose name is as long as a file's can be prints again and again: its stem is shortened
// to leave room for the number.
TEST_F(PrintJobs, ADocumentWithTheLongestNamePrintsAgainUnderANumber) {
  ui::Application();
  office::PrintJob job;
  job.printer = office::kPdfPrinter;
  job.documentName = std::string(249, 'n') + ".doc";
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    office::PrintResult r = office::Print(job, TextPages("memo"));
    ASSERT_TRUE(r.ok) << r.error;
    names.insert(r.file.substr(r.file.find_last_of('\\') + 1));
  }
  const std::string stem(244, 'n');
  EXPECT_EQ((std::set<std::string>{stem + ".pdf", stem + " (2).pdf", stem + " (3).pdf"}), names);
}

// A folder that another account can write too (a firm's group folder): links it planted at the job's
// file or at names the job might take, and a file of its own at the job's name, are never written
// through or over; the job's file is the user's own.
TEST_F(PrintJobs, AnotherAccountsLinksAndFilesInASharedFolderAreNeverWrittenThrough) {
  uid_t peer = 0;
  gid_t peerGroup = 0;
  if (std::string why = testing_support::SecondAccount(&peer, &peerGroup); !why.empty()) GTEST_SKIP() << why;
  ui::Application();
  char made[] = "/tmp/kitra-shared-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(made));
  const std::string shared = made;
  struct Remove {
    std::string at;
    ~Remove() { fs::remove_all(at); }
  } remove{shared};
  ASSERT_EQ(0, chmod(shared.c_str(), 0777));  // every member writes it; not sticky
  const std::string secret = prefix.dir() + "/secret.txt";
  prefix.writeHostFile(secret, "the user's own");
  ASSERT_EQ(0, chmod(secret.c_str(), 0600));
  // what the other account plants: links to the user's file at the names of the job's temporary
  // files as they were once made, a link at the job's file, a file of its own readable by all
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(peerGroup) != 0 || setuid(peer) != 0) _exit(2);
    for (int n = 1; n <= 4; ++n)
      if (symlink(secret.c_str(), (shared + "/~print" + std::to_string(getppid()) + "-" + std::to_string(n) + ".tmp").c_str()) != 0)
        _exit(3);
    if (symlink(secret.c_str(), (shared + "/linked.pdf").c_str()) != 0) _exit(4);
    const int fd = open((shared + "/planted.pdf").c_str(), O_CREAT | O_WRONLY, 0666);
    if (fd < 0 || fchmod(fd, 0666) != 0) _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::set<std::string> planted = Names(shared);

  office::PrintJob job;
  job.documentName = "Memo.doc";
  job.outputFile = win::WindowsPathOf(shared + "/report.pdf");
  office::PrintResult printed = office::Print(job, TextPages("memo"));
  ASSERT_TRUE(printed.ok) << printed.error;
  const std::vector<std::string> pages = testing_support::PdfPageTexts(shared + "/report.pdf");
  ASSERT_EQ(1u, pages.size());
  EXPECT_NE(std::string::npos, pages[0].find("memo")) << pages[0];
  struct stat st {};
  ASSERT_EQ(0, stat((shared + "/report.pdf").c_str(), &st));
  EXPECT_EQ(geteuid(), st.st_uid);
  for (const char* name : {"linked.pdf", "planted.pdf"}) {
    SCOPED_TRACE(name);
    job.outputFile = win::WindowsPathOf(shared + "/" + name);
    EXPECT_FALSE(office::Print(job, TextPages("memo")).ok);
  }
  EXPECT_TRUE(HostBytes(secret) == "the user's own") << "the user's file written through a link";
  EXPECT_TRUE(HostBytes(shared + "/planted.pdf").empty()) << "the other account's file written";
  std::set<std::string> expected = planted;
  expected.insert("report.pdf");
  EXPECT_EQ(expected, Names(shared)) << "the job's file alone added";
}

// A job to a CUPS printer (a scheduler of the test's own, its queue on the cups-pdf backend) comes
// out of it whole; a queue refusing jobs, and a scheduler that goes away while the job is sent, fail
// the job.
TEST_F(PrintJobs, ACupsJobComesOutWholeOrFails) {
  testing_support::PrivateCups cups;
  if (!cups.why().empty()) GTEST_SKIP() << cups.why();
  signal(SIGPIPE, SIG_IGN);  // as the hosts: a scheduler gone is a failed write
  ui::Application();
  ASSERT_EQ(cups.queue(), office::FindPrinter(cups.queue()));
  office::PrintJob job;
  job.printer = cups.queue();
  job.documentName = "Memo.doc";
  office::PrintResult printed = office::Print(job, TextPages("memo", 2));
  ASSERT_TRUE(printed.ok) << printed.error;
  std::string out;
  EXPECT_TRUE(testing_support::PollUntil([&] {
    for (const std::string& f : cups.PrintedPdfs())
      if (testing_support::PdfPageCount(f) == 2) out = f;
    return !out.empty();
  }, 120000)) << "the job's PDF in " << cups.outFolder();
  if (!out.empty()) fs::remove(out);

  const std::size_t jobs = cups.Jobs().size();
  ASSERT_TRUE(cups.Refuse(true));
  office::PrintResult refused = office::Print(job, TextPages("memo", 2));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(jobs, cups.Jobs().size()) << "no job made";
  ASSERT_TRUE(cups.Refuse(false));

  // the scheduler killed once the job's document is coming in
  std::thread killer([&] {
    testing_support::PollUntil([&] { return !cups.Receiving().empty(); }, 120000);
    cups.Kill();
  });
  office::PrintResult lost = office::Print(job, TextPages("a long job", 3000));
  killer.join();
  EXPECT_FALSE(lost.ok) << "a job the scheduler never had whole";
}

using HostPrintJobs = office_test::HostMachine;

// A host printing past its file-size limit: the job fails with the host's error and leaves nothing,
// and the host goes on (the limit's signal does not end it).
TEST_F(HostPrintJobs, AFileSizeLimitFailsTheJobAndTheHostGoesOn) {
  win::CreateDirectory("C:\\Work");
  using V = com::Variant;
  const V M = V::Missing();
  const struct {
    office::Host kind;
    long error;
  } cases[] = {{office::Host::Word, 4198}, {office::Host::Excel, 1004}};
  for (const auto& c : cases) {
    const bool word = c.kind == office::Host::Word;
    SCOPED_TRACE(word ? "Word" : "Excel");
    com::Object app = com::CreateObject(office::Describe(c.kind).progId);
    com::Object doc = app.Get(word ? "Documents" : "Workbooks").ToObject().Call("Add").ToObject();
    if (word)
      app.Get("Selection").ToObject().Call("TypeText", "A page of the engagement letter");
    else
      app.Get("ActiveSheet").ToObject().Get("Range", "A1").ToObject().Let("Value", "A page of the work paper");
    const std::vector<int> pids = Pids(c.kind);
    ASSERT_EQ(1u, pids.size());
    const struct rlimit limit {64 * 1024, 64 * 1024};
    ASSERT_EQ(0, prlimit(pids[0], RLIMIT_FSIZE, &limit, nullptr));
    const char* file = "C:\\Work\\big.pdf";
    const long error = testing_support::ErrorOf([&] {
      if (word)
        doc.Call("PrintOut", M, M, M, file, M, M, M, 2000, M, M, true);
      else
        doc.Call("PrintOut", M, M, 2000, M, M, true, M, file);
    });
    const struct rlimit none {RLIM_INFINITY, RLIM_INFINITY};
    prlimit(pids[0], RLIMIT_FSIZE, &none, nullptr);
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(std::set<std::string>{}, Names(m.prefix().host("C:\\Work"))) << "nothing left of the job";
    EXPECT_EQ(word ? "Microsoft Word" : "Microsoft Excel", app.Get("Name").ToString()) << "the host goes on";
    EXPECT_EQ(pids, Pids(c.kind));
    doc.Call("Close", false);
    app.Call("Quit");
  }
}

}  // namespace
