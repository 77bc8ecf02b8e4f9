// The hosts under contention, kills and hostile files, with real host processes: a held document
// stays held through every save, the platform's file operations honour the hold, a save through a
// link writes its target, simultaneous creations each get a host of their own, files past the
// parser's bounds or the grid are refused, a killed save leaves nothing the next save keeps.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host_machine.h"
#include "office/document_file.h"
#include "testing/error_of.h"
#include "win/files.h"
#include "win/locks.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;
using office::Host;

struct KindCase {
  Host kind;
  const char* collection;
  const char* extension;
};
constexpr KindCase kKinds[] = {{Host::Word, "Documents", ".doc"}, {Host::Excel, "Workbooks", ".xls"}};

class Contention : public office_test::HostMachine {
 protected:
  Contention() { win::CreateDirectory("C:\\Work"); }

  com::Object Create(Host kind) { return com::CreateObject(office::Describe(kind).progId); }
  static std::string Bytes(const std::string& windowsPath) {
    std::string b;
    win::ReadFileBytes(windowsPath, &b);
    return b;
  }
  // Temporary files of saves left in a folder.
  std::vector<std::string> Temporaries(const std::string& windowsFolder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(m.prefix().host(windowsFolder)))
      if (e.path().filename().string().rfind(".~kz", 0) == 0) out.push_back(e.path().filename().string());
    return out;
  }
  // A flat document of the host's kind with `inner` in place of its empty body content.
  static std::string DocumentWith(Host kind, const std::string& inner) {
    auto file = office::DocumentFile::New(kind == Host::Word ? office::DocumentKind::Text : office::DocumentKind::Spreadsheet);
    std::string xml = file->Serialize();
    const std::string open = kind == Host::Word ? "<office:text>" : "<table:table table:name=\"Sheet1\">";
    const std::string close = kind == Host::Word ? "</office:text>" : "</table:table>";
    std::size_t a = xml.find(open), b = xml.find(close);
    EXPECT_NE(std::string::npos, a);
    EXPECT_NE(std::string::npos, b);
    return xml.substr(0, a + open.size()) + inner + xml.substr(b);
  }
};

vb::Error RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const vb::Error& e) {
    return e;
  }
  return vb::Error(0, "", "");
}

// Another host opening for editing takes the file as TakeFile does: read and write, shared for reading.
bool TakesForEditing(const std::string& path, win::DWORD* error) {
  win::HANDLE h = win::CreateFile(path, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ, win::OPEN_EXISTING);
  *error = win::GetLastError();
  if (h == win::INVALID_HANDLE_VALUE) return false;
  win::CloseHandle(h);
  return true;
}

TEST_F(Contention, ADocumentStaysHeldThroughEverySaveAndAnotherHostGetsTheReadOnlyCopy) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.collection);
    const std::string path = std::string("C:\\Work\\Loop") + c.extension;
    com::Object owner = Create(c.kind);
    com::Object doc = owner.Get(c.collection).ToObject().Call("Add").ToObject();
    doc.Call("SaveAs", path);
    std::atomic<bool> stop{false};
    std::atomic<int> editable{0}, other{0}, tries{0};
    std::thread opener([&] {
      while (!stop) {
        win::DWORD e = 0;
        if (TakesForEditing(path, &e)) ++editable;
        else if (e != static_cast<win::DWORD>(win::ERROR_SHARING_VIOLATION)) ++other;
        ++tries;
      }
    });
    int failedSaves = 0;
    for (int i = 0; i < 40 || tries < 100; ++i) {
      if (testing_support::ErrorOf([&] { doc.Call("Save"); }) != 0) ++failedSaves;
      if (i > 2000) break;
    }
    stop = true;
    opener.join();
    EXPECT_EQ(0, editable.load());
    EXPECT_EQ(0, other.load());
    EXPECT_EQ(0, failedSaves);
    com::Object second = Create(c.kind);
    com::Object copy = second.Get(c.collection).ToObject().Call("Open", path).ToObject();
    EXPECT_TRUE(copy.Get("ReadOnly").ToBool());
    second.Call("Quit");
    owner.Call("Quit");
  }
}

TEST_F(Contention, FileOperationsOnAHeldDocumentFailWithASharingViolationUntilItCloses) {
  const std::string other = "C:\\Work\\Other.doc";
  ASSERT_TRUE(win::WriteFileBytes(other, "other"));
  const struct {
    const char* name;
    std::function<win::BOOL(const std::string&)> op;
  } cases[] = {
      {"DeleteFile", [](const std::string& p) { return win::DeleteFile(p); }},
      {"MoveFile", [](const std::string& p) { return win::MoveFile(p, "C:\\Work\\Moved.doc"); }},
      {"CopyFile onto", [&](const std::string& p) { return win::CopyFile(other, p, false); }},
      {"SetFileAttributes", [](const std::string& p) { return win::SetFileAttributes(p, win::FILE_ATTRIBUTE_READONLY); }},
  };
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.collection);
    const std::string path = std::string("C:\\Work\\Held") + c.extension;
    com::Object app = Create(c.kind);
    com::Object doc = app.Get(c.collection).ToObject().Call("Add").ToObject();
    doc.Call("SaveAs", path);
    const std::string saved = Bytes(path);
    for (const auto& op : cases) {
      SCOPED_TRACE(op.name);
      EXPECT_FALSE(op.op(path));
      EXPECT_EQ(static_cast<win::DWORD>(win::ERROR_SHARING_VIOLATION), win::GetLastError());
      EXPECT_EQ(saved, Bytes(path));
    }
    // a copy from it is a read
    EXPECT_TRUE(win::CopyFile(path, "C:\\Work\\Copy.doc", false));
    doc.Call("Close");
    for (const auto& op : cases) {
      SCOPED_TRACE(std::string(op.name) + " after the close");
      win::SetFileAttributes(path, win::FILE_ATTRIBUTE_NORMAL);
      if (win::GetFileAttributes("C:\\Work\\Moved.doc") != win::INVALID_FILE_ATTRIBUTES) {
        ASSERT_TRUE(win::MoveFile("C:\\Work\\Moved.doc", path));
      }
      if (win::GetFileAttributes(path) == win::INVALID_FILE_ATTRIBUTES) {
        ASSERT_TRUE(win::WriteFileBytes(path, saved));
      }
      EXPECT_TRUE(op.op(path));
    }
    win::DeleteFile("C:\\Work\\Moved.doc");
    win::SetFileAttributes(path, win::FILE_ATTRIBUTE_NORMAL);
    app.Call("Quit");
  }
}

TEST_F(Contention, ASaveThroughALinkWritesItsTargetAndTheTargetIsTheFileHeld) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.collection);
    const std::string target = std::string("C:\\Work\\Target") + c.extension;
    const std::string link = std::string("C:\\Work\\Link") + c.extension;
    com::Object app = Create(c.kind);
    com::Object first = app.Get(c.collection).ToObject().Call("Add").ToObject();
    first.Call("SaveAs", target);
    first.Call("Close");
    fs::create_symlink(std::string("Target") + c.extension, m.prefix().host(link));

    com::Object doc = app.Get(c.collection).ToObject().Call("Open", link).ToObject();
    doc.Get("CustomDocumentProperties").ToObject().Call("Add", "Marker", false, com::Variant::Long(4), "through the link");
    doc.Call("Save");
    EXPECT_TRUE(fs::is_symlink(m.prefix().host(link)));
    EXPECT_NE(std::string::npos, Bytes(target).find("through the link"));
    com::Object second = Create(c.kind);
    EXPECT_TRUE(second.Get(c.collection).ToObject().Call("Open", target).ToObject().Get("ReadOnly").ToBool());
    second.Call("Quit");
    app.Call("Quit");
  }
}

// Each client a process of its own, all starting at once: 24 that create the host and call it, and
// 8 whose hosts each save 50 new documents into one folder; for Word and for Excel.
TEST_F(Contention, SimultaneousCreationsEachGetAHostOfTheirOwnAndKeepIt) {
  const std::string client = testing_support::BuildPath("platform/office/frame/office_burst_client");
  const std::string go = m.dir() + "/go";
  const struct {
    const char* name;
    KindCase kind;
    int clients, calls, documents;
  } cases[] = {{"24 Word creations", kKinds[0], 24, 20, 0},
               {"24 Excel creations", kKinds[1], 24, 20, 0},
               {"8 Word hosts saving 50 documents", kKinds[0], 8, 2, 50},
               {"8 Excel hosts saving 50 workbooks", kKinds[1], 8, 2, 50}};
  int pass = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(go);
    const std::string folder = "C:\\Work\\Burst" + std::to_string(++pass);
    win::CreateDirectory(folder);
    std::vector<e2e::Process> clients;
    for (int i = 0; i < c.clients; ++i)
      clients.push_back(m.Start(client, {office::Describe(c.kind.kind).progId, go, std::to_string(c.calls), folder,
                                         std::to_string(c.documents)}));
    std::ofstream(go).put('1');
    for (auto& p : clients) {
      ASSERT_TRUE(p.WaitForExit(240000));
      EXPECT_EQ(0, p.ExitCode());
    }
    std::size_t saved = 0;
    for (const auto& e : fs::directory_iterator(m.prefix().host(folder)))
      saved += e.path().extension() == c.kind.extension ? 1 : 0;
    EXPECT_EQ(static_cast<std::size_t>(c.clients * c.documents), saved);
    EXPECT_TRUE(WaitForHostCount(c.kind.kind, 0));
  }
}

TEST_F(Contention, AFileBeyondTheParsersBoundsIsRefusedAndTheHostOpensTheNextOne) {
  std::string attributes = "<text:p";
  for (int i = 0; i < 200000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  attributes += "/>";
  std::string nesting;
  for (int i = 0; i < 100000; ++i) nesting += "<text:span>";
  for (int i = 0; i < 100000; ++i) nesting += "</text:span>";
  const struct {
    const char* name;
    std::string inner;
  } bombs[] = {{"200,000 attributes", attributes}, {"100,000 nested elements", "<text:p>" + nesting + "</text:p>"}};
  for (const KindCase& c : kKinds) {
    com::Object app = Create(c.kind);
    com::Object docs = app.Get(c.collection).ToObject();
    for (const auto& b : bombs) {
      SCOPED_TRACE(std::string(c.collection) + " " + b.name);
      const std::string path = std::string("C:\\Work\\Bomb") + c.extension;
      std::string inner = c.kind == Host::Word ? b.inner
                                               : "<table:table-row><table:table-cell>" + b.inner +
                                                     "</table:table-cell></table:table-row>";
      ASSERT_TRUE(win::WriteFileBytes(path, DocumentWith(c.kind, inner)));
      EXPECT_EQ(c.kind == Host::Word ? 5792 : 1004, testing_support::ErrorOf([&] { docs.Call("Open", path); }));
      const std::string fine = std::string("C:\\Work\\Fine") + c.extension;
      ASSERT_TRUE(win::WriteFileBytes(fine, DocumentWith(c.kind, c.kind == Host::Word ? "<text:p>fine</text:p>" : "")));
      com::Object opened = docs.Call("Open", fine).ToObject();
      EXPECT_FALSE(opened.Get("ReadOnly").ToBool());
      opened.Call("Close");
    }
    app.Call("Quit");
  }
}

TEST_F(Contention, SeventyThousandRowsOpenFromVersion12AndAreRefusedWholeBefore) {
  std::string rows;
  for (int r = 1; r <= 70000; ++r)
    rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(r) +
            "\"/></table:table-row>";
  ASSERT_TRUE(win::WriteFileBytes("C:\\Work\\Rows.xls", DocumentWith(Host::Excel, "<table:table-column/>" + rows)));
  {
    com::Object app = Create(Host::Excel);
    vb::Error e = RaisedBy([&] { app.Get("Workbooks").ToObject().Call("Open", "C:\\Work\\Rows.xls"); });
    EXPECT_EQ(1004, e.number());
    EXPECT_EQ("File not loaded completely.", e.description());
    EXPECT_EQ(0, app.Get("Workbooks").ToObject().Get("Count").ToLong());
    app.Call("Quit");
  }
  office::SetHostVersion(Host::Excel, "12.0");
  com::Object app = Create(Host::Excel);
  com::Object book = app.Get("Workbooks").ToObject().Call("Open", "C:\\Work\\Rows.xls").ToObject();
  com::Object sheet = book.Get("ActiveSheet").ToObject();
  EXPECT_EQ(70000, sheet.Get("UsedRange").ToObject().Get("Rows").ToObject().Get("Count").ToLong());
  book.Call("SaveAs", "C:\\Work\\Rows2.xls");
  book.Call("Close");
  com::Object again = app.Get("Workbooks").ToObject().Call("Open", "C:\\Work\\Rows2.xls").ToObject();
  com::Object last = again.Get("ActiveSheet").ToObject().Call("Cells", com::Variant::Long(70000), com::Variant::Long(1)).ToObject();
  EXPECT_EQ(70000, last.Get("Value").ToLong());
  app.Call("Quit");
}

TEST_F(Contention, AKillDuringASaveLeavesTheOldOrNewFileAndTheNextSaveSweepsTheTemporaries) {
  const std::string path = "C:\\Work\\Killed.xls";
  std::string rows;
  for (int r = 1; r <= 20000; ++r)
    rows += "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>row " + std::to_string(r) +
            "</text:p></table:table-cell></table:table-row>";
  ASSERT_TRUE(win::WriteFileBytes(path, DocumentWith(Host::Excel, "<table:table-column/>" + rows)));
  // the temporary file of a save whose process has ended
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  ASSERT_TRUE(win::WriteFileBytes("C:\\Work\\.~kz" + std::to_string(dead) + "-0-1.tmp", "half a file"));

  com::Object app = Create(Host::Excel);
  com::Object book = app.Get("Workbooks").ToObject().Call("Open", path).ToObject();
  ASSERT_EQ(1u, Pids(Host::Excel).size());
  const int pid = Pids(Host::Excel)[0];
  // killed while a save is under way: once the host's own temporary file is there
  const std::string own = ".~kz" + std::to_string(pid) + "-";
  std::thread killer([this, pid, own] {
    auto saving = [&] {
      for (const std::string& t : Temporaries("C:\\Work"))
        if (t.rfind(own, 0) == 0) return true;
      return false;
    };
    // polled off the UI thread, up to a minute
    for (int i = 0; i < 60000 && !saving(); ++i) usleep(1000);
    e2e::Kill(pid);
  });
  long error = 0;
  for (int i = 0; i < 1000 && error == 0; ++i) error = testing_support::ErrorOf([&] { book.Call("Save"); });
  killer.join();
  EXPECT_NE(0, error);
  EXPECT_TRUE(WaitForHostCount(Host::Excel, 0));
  EXPECT_NO_THROW(office::DocumentFile::Load(path, Host::Excel));

  com::Object next = Create(Host::Excel);
  com::Object reopened = next.Get("Workbooks").ToObject().Call("Open", path).ToObject();
  EXPECT_FALSE(reopened.Get("ReadOnly").ToBool());
  reopened.Call("Save");
  EXPECT_EQ(std::vector<std::string>{}, Temporaries("C:\\Work"));
  next.Call("Quit");
  // a host's start leaves none of its own
  EXPECT_EQ(std::vector<std::string>{}, Temporaries("C:\\Work"));
}

TEST_F(Contention, AFullDiskGivesTheHostsDiskFullErrorAndKeepsTheOldFile) {
  const std::string folder = "C:\\Full";
  win::CreateDirectory(folder);
  const std::string host = m.prefix().host(folder);
  if (mount("tmpfs", host.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "no small file system to fill here";
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{host};
  const struct {
    Host kind;
    const char* collection;
    const char* file;
    long number;
  } cases[] = {{Host::Word, "Documents", "C:\\Full\\Letter.doc", office::err::WordDiskFull},
               {Host::Excel, "Workbooks", "C:\\Full\\Book.xls", 1004}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collection);
    com::Object app = Create(c.kind);
    com::Object doc = app.Get(c.collection).ToObject().Call("Add").ToObject();
    doc.Call("SaveAs", c.file);
    const std::string before = Bytes(c.file);
    {
      std::ofstream fill(host + "/fill", std::ios::binary);
      std::string block(4096, 'x');
      while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
      }
    }
    doc.Get("CustomDocumentProperties").ToObject().Call("Add", "Filler", false, com::Variant::Long(4), std::string(8000, 'y'));
    vb::Error e = RaisedBy([&] { doc.Call("Save"); });
    EXPECT_EQ(c.number, e.number());
    EXPECT_NE(std::string::npos, e.description().find("disk is full")) << e.description();
    EXPECT_EQ(before, Bytes(c.file));
    fs::remove(host + "/fill");
    app.Let("DisplayAlerts", false);
    app.Call("Quit");
  }
}

}  // namespace
