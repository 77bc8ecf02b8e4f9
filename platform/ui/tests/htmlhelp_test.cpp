// The help viewer: every call recorded; the sample's compiled help files shown in the process's one
// help window, by topic, context number, contents and index; links followed; unreadable files reported.
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTextBrowser>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "ui/formwindow.h"
#include "ui/htmlhelp.h"
#include "ui/windows.h"
#include "win/msgbox.h"

namespace {

// The sample help files of both brands, copied into the prefix at C:\Help\<folder>.
std::string InstallSampleHelp(const testing_support::TempPrefix& prefix, const std::string& folder) {
  // The Windows-style path is what callers pass to the help calls and is what this returns, while
  // the copy itself lands at the host path the prefix maps it to.
  std::string windows = "C:\\Help\\" + folder + "\\YRBX_HELP.chm";
  std::string host = prefix.host(windows);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  // overwrite_existing keeps copy_file from throwing if a file of that name is already at the host
  // path.
  std::filesystem::copy_file(testing_support::BuildPath("sample/help/" + folder + "/YRBX_HELP.chm"), host,
                             std::filesystem::copy_options::overwrite_existing);
  return windows;
}

// Installs both sample files before every test: kzm_ holds the path of the "Images" copy, zmr_
// that of the "ZMR" copy.
class HtmlHelpSample : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    kzm_ = InstallSampleHelp(prefix_, "Images");
    zmr_ = InstallSampleHelp(prefix_, "ZMR");
  }
  // Closes every help window after each test, so a viewer left open by one test cannot carry its
  // page, pane or position into the next.
  void TearDown() override { ui::HtmlHelpA(0, nullptr, ui::HH_CLOSE_ALL, 0); }
  testing_support::TempPrefix prefix_;
  std::string kzm_, zmr_;
};

TEST_F(HtmlHelpSample, EachCommandShowsItsTopicAndPane) {
  struct Case {
    // data is passed as the call's last argument; for HH_HELP_CONTEXT it is the context number,
    // for the other commands it is 0.
    unsigned command;
    std::uintptr_t data;
    const char* topic;
    const char* pane;
    const char* heading;
  } cases[] = {
      {ui::HH_DISPLAY_TOPIC, 0, "welcome.htm", "Contents", "Welcome to KZM's Kitra"},
      {ui::HH_DISPLAY_TOC, 0, "welcome.htm", "Contents", "Welcome to KZM's Kitra"},
      {ui::HH_DISPLAY_INDEX, 0, "welcome.htm", "Index", "Welcome to KZM's Kitra"},
      {ui::HH_HELP_CONTEXT, 1, "documents.htm", "Contents", "Creating engagement documents"},
      {ui::HH_HELP_CONTEXT, 2, "search.htm", "Contents", "Finding templates and disclosures"},
      {ui::HH_HELP_CONTEXT, 99, "welcome.htm", "Contents", "Welcome to KZM's Kitra"},  // mapped nowhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + "/" + std::to_string(c.data));
    // The caller value 7 matches no form here; only the window's visibility, title and view are
    // checked.
    ui::HWND window = ui::HtmlHelpA(7, kzm_.c_str(), c.command, c.data);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(ui::IsWindowVisible(window));
    EXPECT_EQ(ui::GetWindowText(window), "KZM's Kitra Help");
    ui::HelpView view = ui::CurrentHelpView();
    EXPECT_EQ(view.topic, c.topic);
    EXPECT_EQ(view.pane, c.pane);
    EXPECT_NE(view.pageText.find(c.heading), std::string::npos) << view.pageText;
    // Closing after each case makes every case open a fresh window, so its topic and pane come
    // from that command alone and not from the window the previous case left open.
    ui::HtmlHelpA(0, nullptr, ui::HH_CLOSE_ALL, 0);
    EXPECT_TRUE(ui::OpenHelpWindows().empty());
  }
}

// Trace: context 1 opens documents.htm; asking the same file's index returns the same window and
// keeps documents.htm, changing only the pane; HH_DISPLAY_TOPIC then moves it to the default page,
// welcome.htm.
TEST_F(HtmlHelpSample, AnOpenWindowKeepsItsPageForThePanesAndMovesForATopic) {
  ui::HWND first = ui::HtmlHelpA(0, kzm_.c_str(), ui::HH_HELP_CONTEXT, 1);
  EXPECT_EQ(ui::HtmlHelpA(0, kzm_.c_str(), ui::HH_DISPLAY_INDEX, 0), first);
  EXPECT_EQ(ui::CurrentHelpView().topic, "documents.htm");
  EXPECT_EQ(ui::CurrentHelpView().pane, "Index");
  EXPECT_EQ(ui::HtmlHelpA(0, kzm_.c_str(), ui::HH_DISPLAY_TOPIC, 0), first);
  EXPECT_EQ(ui::CurrentHelpView().topic, "welcome.htm");
  // another file is shown in the same window
  EXPECT_EQ(ui::HtmlHelpA(0, zmr_.c_str(), ui::HH_DISPLAY_TOC, 0), first);
  // The title follows the file now shown, not the file that first opened the window.
  EXPECT_EQ(ui::GetWindowText(first), "ZM&R's Kitra Help");
  EXPECT_EQ(ui::CurrentHelpView().file, zmr_);
  EXPECT_NE(ui::CurrentHelpView().pageText.find("Welcome to ZM&R's Kitra"), std::string::npos);
  // Four calls over two files leave exactly one open window.
  EXPECT_EQ(ui::OpenHelpWindows(), std::vector<ui::HWND>{first});
}

TEST_F(HtmlHelpSample, ContentsAndIndexAreReadFromTheFile) {
  ui::HtmlHelpA(0, zmr_.c_str(), ui::HH_DISPLAY_TOC, 0);
  ui::HelpView view = ui::CurrentHelpView();
  std::vector<std::tuple<std::string, std::string, int>> contents;
  for (const ui::HelpEntry& e : view.contents) contents.emplace_back(e.name, e.local, e.depth);
  // depth 0 marks a top-level entry and 1 an entry nested under the one before it; the list order
  // is the order the file gives.
  EXPECT_EQ(contents, (std::vector<std::tuple<std::string, std::string, int>>{
                          {"Welcome to ZM&R's Kitra", "welcome.htm", 0},
                          {"Creating engagement documents", "documents.htm", 1},
                          {"Finding templates and disclosures", "search.htm", 1},
                          {"Setting the options", "options.htm", 1},
                          {"Getting support", "support.htm", 0},
                      }));
  std::vector<std::string> keywords;
  for (const ui::HelpEntry& e : view.index) keywords.push_back(e.name);
  // The expected keywords are in case-insensitive alphabetical order ("Create Folder" before
  // "disclosures", "Locate Template" before "options").
  EXPECT_EQ(keywords, (std::vector<std::string>{"Create Folder", "disclosures", "document folder",
                                                "engagement information", "Locate Template", "options",
                                                "progress window", "support", "templates"}));
}

TEST_F(HtmlHelpSample, LinksAndEntriesOpenTheirTopics) {
  // The steps run in order, each starting from the page the previous step left; the first begins
  // on the default page.
  ui::HtmlHelpA(0, kzm_.c_str(), ui::HH_DISPLAY_TOPIC, 0);
  struct Step {
    const char* pane;  // nullptr: a link of the page on show
    const char* name;
    const char* topic;
    const char* text;
  } steps[] = {
      {nullptr, "Creating engagement documents", "documents.htm", "The document folder"},
      {nullptr, "Welcome", "welcome.htm", "Getting started"},
      {"Index", "progress window", "documents.htm", "Progress"},
      {"Contents", "Setting the options", "options.htm", "Choose Options on the Tools menu"},
      {"Index", "Locate Template", "search.htm", "Find Next"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // ASSERT ends the loop at the first failed lookup, because every later step depends on the
    // page this one should have shown.
    ASSERT_TRUE(s.pane ? ui::SelectHelpEntry(s.pane, s.name) : ui::FollowHelpLink(s.name));
    ui::HelpView view = ui::CurrentHelpView();
    EXPECT_EQ(view.topic, s.topic);
    EXPECT_NE(view.pageText.find(s.text), std::string::npos) << view.pageText;
  }
  // A failed link or keyword returns false and leaves the page alone: the topic is still
  // search.htm from the last step.
  EXPECT_FALSE(ui::FollowHelpLink("No such link"));
  EXPECT_FALSE(ui::SelectHelpEntry("Index", "no such keyword"));
  EXPECT_EQ(ui::CurrentHelpView().topic, "search.htm");
}

TEST(HtmlHelp, AFileThatCannotBeReadIsReportedAndOpensNothing) {
  ui::Application();
  testing_support::TempPrefix prefix;
  // Three unreadable cases: a name with no file, a file holding only four bytes, and a folder
  // whose name ends in .chm.
  prefix.writeHostFile(prefix.host("C:\\Help\\Empty.chm"), "ITSF");
  std::filesystem::create_directories(prefix.host("C:\\Help\\Folder.chm"));
  for (const char* file : {"C:\\Help\\missing.chm", "C:\\Help\\Empty.chm", "C:\\Help\\Folder.chm"}) {
    SCOPED_TRACE(file);
    // Cleared for each case so that the single box counted below can only come from this case's
    // call.
    win::ClearMsgBoxTranscript();
    EXPECT_EQ(ui::HtmlHelpA(0, file, ui::HH_HELP_CONTEXT, 1), 0u);
    EXPECT_TRUE(ui::OpenHelpWindows().empty());
    std::vector<win::MsgBoxRecord> boxes = win::ReadMsgBoxTranscript();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "HTML Help");
    // The message quotes the file exactly as given, after the store prefix, and ends with a full
    // stop.
    EXPECT_EQ(boxes[0].text, std::string("Cannot open the file: mk:@MSITStore:") + file + ".");
  }
  // no file named: nothing to open and nothing said
  win::ClearMsgBoxTranscript();
  // An empty name returns 0 and raises no box.
  EXPECT_EQ(ui::HtmlHelpA(0, "", ui::HH_DISPLAY_TOPIC, 0), 0u);
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
}

// The directory entry of an object in a compiled help file with its length field rewritten (the
// chunk's free area gives up the bytes the longer field takes).
std::string WithObjectLength(std::string chm, const std::string& name, std::uint64_t length) {
  // Reads a little-endian 32-bit value at a byte offset; the top byte is widened to uint32 before
  // its shift so that moving it into bit 31 cannot overflow int.
  auto u32 = [&](size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(chm[at]) | static_cast<unsigned char>(chm[at + 1]) << 8 |
                                      static_cast<unsigned char>(chm[at + 2]) << 16 |
                                      static_cast<std::uint32_t>(static_cast<unsigned char>(chm[at + 3])) << 24);
  };
  // Both tags are taken at their first match, so the first directory chunk is the one edited.
  size_t itsp = chm.find("ITSP"), chunk = chm.find("PMGL");
  EXPECT_NE(itsp, std::string::npos);
  EXPECT_NE(chunk, std::string::npos);
  // The block length and the chunk's free-space count are read from fixed offsets past each tag.
  std::uint32_t blockLength = u32(itsp + 16), freeSpace = u32(chunk + 4);
  // An entry begins with its name's length as one byte, which holds only while the name is shorter
  // than 128; EXPECT_LT also fails when find returns npos.
  size_t entry = chm.find(static_cast<char>(name.size()) + name, chunk);
  EXPECT_LT(entry, chunk + blockLength);
  size_t at = entry + 1 + name.size();
  // Steps over one variable-length number: every byte with the high bit set continues it, and the
  // first byte without that bit ends it.
  auto skip = [&] {
    while (static_cast<unsigned char>(chm[at]) & 0x80) ++at;
    ++at;
  };
  skip();  // section
  skip();  // offset
  // lengthAt marks where the length field starts; after the next skip, at points one past its end.
  size_t lengthAt = at;
  skip();
  // Re-encodes length seven bits per byte, most significant group first, with the high bit set on
  // every byte but the last; 0x3FFFFFFF becomes 83 FF FF FF 7F, five bytes.
  std::string encoded(1, static_cast<char>(length & 0x7F));
  for (length >>= 7; length; length >>= 7) encoded.insert(0, 1, static_cast<char>(0x80 | (length & 0x7F)));
  // The new field must be no shorter than the old one; grow counts the extra bytes it takes.
  size_t grow = encoded.size() - (at - lengthAt);
  EXPECT_LE(grow, freeSpace);
  chm.replace(lengthAt, at - lengthAt, encoded);
  // The free area sits at the chunk's end and has moved right by grow after the replace; erasing
  // grow bytes there keeps the chunk's size, so every later chunk keeps its offset.
  chm.erase(chunk + blockLength - freeSpace + grow, grow);
  freeSpace -= static_cast<std::uint32_t>(grow);
  // Writes the reduced free-space count back little-endian in place of the old one.
  for (int i = 0; i < 4; ++i) chm[chunk + 4 + i] = static_cast<char>(freeSpace >> (8 * i));
  return chm;
}

// ru_maxrss is the process's peak resident size, in kilobytes on Linux; it never falls, so a
// difference shows only growth above the earlier peak.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Opening a file whose directory claims nearly 1 GB objects must not raise peak memory by the
// claimed size.
TEST(HtmlHelp, AnObjectLongerThanTheFileCanHoldIsNotRead) {
  ui::Application();
  testing_support::TempPrefix prefix;
  std::ifstream in(testing_support::BuildPath("sample/help/Images/YRBX_HELP.chm"), std::ios::binary);
  std::string chm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Nearly 1 GB claimed by the stored options (kept as they are) and by the default topic (compressed).
  chm = WithObjectLength(WithObjectLength(chm, "/#SYSTEM", 0x3FFFFFFF), "/welcome.htm", 0x3FFFFFF0);
  prefix.writeHostFile(prefix.host("C:\\Help\\Claims.chm"), chm);
  long before = PeakResidentKiB();
  ui::HtmlHelpA(0, "C:\\Help\\Claims.chm", ui::HH_DISPLAY_TOPIC, 0);
  // The text after "::" names the topic inside the file, so this asks for the compressed page
  // directly.
  ui::HtmlHelpA(0, "C:\\Help\\Claims.chm::/welcome.htm", ui::HH_DISPLAY_TOPIC, 0);
  // 128 * 1024 KiB is 128 MiB, far below the roughly 1 GB each object claims.
  EXPECT_LT(PeakResidentKiB() - before, 128 * 1024) << "KiB more at the peak";
  ui::HtmlHelpA(0, nullptr, ui::HH_CLOSE_ALL, 0);
}

// The record of calls is bounded as the suite's other logs: past 1 MB its lines move to
// calls.log.1, and both are read.
TEST_F(HtmlHelpSample, TheRecordOfCallsRotatesAtOneMegabyte) {
  ui::ClearHelpCalls();
  // A 1000-character name makes each recorded line at least 1000 bytes, so 1100 calls pass 1 MB
  // and force at least one rotation; HH_CLOSE_ALL opens nothing, but each call is still recorded.
  const std::string file = "C:\\Help\\" + std::string(1000, 'f') + ".chm";
  for (int i = 0; i < 1100; ++i) ui::HtmlHelpA(0, file.c_str(), ui::HH_CLOSE_ALL, 0);
  const std::string log = prefix_.dir() + "/help/calls.log";
  // 1u << 20 is 1,048,576 bytes.
  EXPECT_LE(std::filesystem::file_size(log), 1u << 20);
  EXPECT_TRUE(std::filesystem::exists(log + ".1"));
  // ReadHelpCalls joins the rotated file and the current one, so every call is returned.
  EXPECT_EQ(ui::ReadHelpCalls().size(), 1100u);
  ui::ClearHelpCalls();
  // Clearing removes the rotated file as well as the current one.
  EXPECT_FALSE(std::filesystem::exists(log + ".1"));
  EXPECT_TRUE(ui::ReadHelpCalls().empty());
}

TEST_F(HtmlHelpSample, CallsAreRecorded) {
  ui::ClearHelpCalls();
  // The installed path in lower case still finds the file; the view reports the stored spelling
  // while the record keeps the caller's.
  std::string lower = "c:\\help\\images\\yrbx_help.chm";
  ui::HWND toc = ui::HtmlHelpA(7, lower.c_str(), ui::HH_DISPLAY_TOC, 0);
  ASSERT_NE(toc, 0u);
  EXPECT_EQ(ui::CurrentHelpView().file, kzm_);  // the stored spelling
  EXPECT_EQ(ui::HtmlHelpA(7, kzm_.c_str(), ui::HH_HELP_CONTEXT, 1), toc);
  EXPECT_EQ(ui::HtmlHelpA(0, "C:\\Help\\missing.chm", ui::HH_DISPLAY_INDEX, 0), 0u);
  EXPECT_EQ(ui::HtmlHelpA(0, "", ui::HH_DISPLAY_TOPIC, 0), 0u);
  EXPECT_EQ(ui::HtmlHelpA(0, nullptr, ui::HH_CLOSE_ALL, 0), 0u);
  EXPECT_TRUE(ui::OpenHelpWindows().empty());
  // "\\0" is a backslash and the digit zero, not a NUL, so c_str passes the whole name, tab and
  // newline included.
  const std::string oddName = "C:\\Help\\tab\there\nnew line\\0.chm";  // one call stays one line
  EXPECT_EQ(ui::HtmlHelpA(0, oddName.c_str(), ui::HH_DISPLAY_INDEX, 0), 0u);

  std::vector<ui::HelpCall> calls = ui::ReadHelpCalls();
  // Six calls, failed ones included: TOC, context, missing file, empty name, close-all and the odd
  // name.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].command, ui::HH_DISPLAY_TOC);
  EXPECT_EQ(calls[0].file, lower);
  EXPECT_EQ(calls[0].caller, 7u);
  EXPECT_EQ(calls[0].result, toc);
  EXPECT_EQ(calls[1].command, ui::HH_HELP_CONTEXT);
  EXPECT_EQ(calls[1].data, 1u);
  EXPECT_EQ(calls[2].result, 0u);
  EXPECT_EQ(calls[4].command, ui::HH_CLOSE_ALL);
  EXPECT_EQ(calls[5].file, oddName);
  // Only the presence of a '[' in the process field is checked.
  EXPECT_NE(calls[0].process.find('['), std::string::npos);
  ui::ClearHelpCalls();
  EXPECT_TRUE(ui::ReadHelpCalls().empty());
}

// Help asked for by the main window while a modal form is up (F1 in that form asks the help's
// owner, the main window): the viewer goes with the modal form and takes the keys typed into it;
// asked again once the form is gone, it goes with its caller.
TEST_F(HtmlHelpSample, TheViewerTakesInputWhileAModalFormBlocksItsCaller) {
  ui::Form main("frmMain", "Main");
  main.Show();
  ui::Form dialog("frmDialog", "Dialog");
  dialog.Load();
  // The form is made application-modal through Qt directly, so the main window is blocked while
  // help is still asked with its handle.
  dialog.widget()->setWindowModality(Qt::ApplicationModal);
  dialog.widget()->show();
  ASSERT_NE(ui::HtmlHelpA(main.hWnd(), kzm_.c_str(), ui::HH_DISPLAY_INDEX, 0), 0u);
  QWidget* viewer = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != main.widget() && w != dialog.widget() && w->windowHandle()) viewer = w;
  ASSERT_TRUE(viewer);
  // Made transient for the modal form, the viewer stays above it and can take input that the
  // blocked main window cannot.
  EXPECT_EQ(viewer->windowHandle()->transientParent(), dialog.widget()->windowHandle()) << "with the modal form";
  // the index pane has the keyword box's focus: a keyword and Enter show its topic
  for (char c : std::string("supp")) QTest::keyClick(viewer->windowHandle(), c);
  QTest::keyClick(viewer->windowHandle(), Qt::Key_Return);
  EXPECT_EQ(ui::CurrentHelpView().topic, "support.htm") << "the keys reach the viewer";
  dialog.widget()->hide();
  dialog.Unload();
  EXPECT_TRUE(viewer->isVisible()) << "the help stays when the form is gone";
  // A new request re-parents the open viewer to its caller now that the modal form is gone.
  ui::HtmlHelpA(main.hWnd(), kzm_.c_str(), ui::HH_DISPLAY_TOC, 0);
  EXPECT_EQ(viewer->windowHandle()->transientParent(), main.widget()->windowHandle()) << "with its caller";
  main.Unload();
}

// Opened, the viewer lies centred over the window that asked (over the screen when none did), inside
// the screen; while open, it stays where it is.
TEST_F(HtmlHelpSample, TheViewerOpensCentredOverItsOwnerInsideTheScreen) {
  ui::Form main("frmMain", "Main");
  main.Load();
  ui::SetBorderStyle(main, ui::vbSizable);  // a main window, which the user (and this test) can size
  main.Show();
  ASSERT_NE(ui::HtmlHelpA(main.hWnd(), kzm_.c_str(), ui::HH_DISPLAY_TOC, 0), 0u);
  QWidget* viewer = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != main.widget() && w->windowHandle()) viewer = w;
  ASSERT_TRUE(viewer);
  // The expected positions are worked out against the screen's available area, not its full
  // geometry.
  const QRect area = viewer->screen()->availableGeometry();
  const int w = area.width(), h = area.height();
  // the window frame's margins: the cases give frames
  const QRect g = main.widget()->geometry(), f = main.widget()->frameGeometry();
  // Margins between main's client and frame rectangles; the cases give frames, and removing these
  // margins gives the geometry to set.
  const QMargins frame(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  struct Case {
    const char* name;
    QRect owner;
    bool asks;  // the owner asks, else a caller without window
    QPoint at;  // where the viewer's frame of 200 x 100 opens
  };
  // Trace: the owner {100, 80, 400, 300} centres at (300, 230), so a 200 x 100 frame opens at
  // (200, 180); at the corner it would open at (w - 50, h + 10) and is pulled back to (w - 200, h
  // - 100); left of the screen it would open at (-200, 90) and is moved to x 0.
  const Case cases[] = {
      {"over a window", {100, 80, 400, 300}, true, {200, 180}},
      {"over a maximised window", area, true, {(w - 200) / 2, (h - 100) / 2}},
      {"over a window at the screen's corner", {w - 100, h - 40, 300, 200}, true, {w - 200, h - 100}},
      {"over a window left of the screen", {-250, 40, 300, 200}, true, {0, 90}},
      {"without owner", {100, 80, 400, 300}, false, {(w - 200) / 2, (h - 100) / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hidden so that each call opens the viewer anew and places it; an open viewer is not moved,
    // as the end of this test checks.
    viewer->hide();
    // The inner size gives a 200 x 100 frame only if the viewer's frame margins equal the main
    // window's.
    const QSize inner = QRect(0, 0, 200, 100).marginsRemoved(frame).size();
    // Lowering the minimum lets resize reach a size below what the panes would ask for.
    viewer->setMinimumSize(inner);  // smaller than its panes ask
    viewer->resize(inner);
    main.widget()->setGeometry(c.owner.marginsRemoved(frame));
    ASSERT_NE(ui::HtmlHelpA(c.asks ? main.hWnd() : 0, kzm_.c_str(), ui::HH_DISPLAY_TOC, 0), 0u);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(c.at, viewer->frameGeometry().topLeft());
  }
  // Both windows are moved, then help is asked again while the viewer is open.
  viewer->move(10, 20);
  main.widget()->move(100, 80);
  ui::HtmlHelpA(main.hWnd(), kzm_.c_str(), ui::HH_DISPLAY_INDEX, 0);
  EXPECT_EQ(QPoint(10, 20), viewer->frameGeometry().topLeft()) << "an open viewer stays where it is";
  main.Unload();
}

// Help files as the usual compiler lays them out (tests/data/help, compiled when the tests are built):
// the contents and index named only in the window definition, a percent-encoded first page, pages
// in Windows-1252, ISO-8859-1, UTF-8 and Shift-JIS, colours without "#" and system colours.
class HtmlHelpCompiled : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    for (const char* name : {"office", "japanese"}) {
      std::string host = prefix_.host(std::string("C:\\Help\\") + name + ".chm");
      std::filesystem::create_directories(std::filesystem::path(host).parent_path());
      std::filesystem::copy_file(testing_support::BuildPath(std::string("platform/ui/tests/help/") + name + ".chm"),
                                 host, std::filesystem::copy_options::overwrite_existing);
    }
  }
  void TearDown() override { ui::HtmlHelpA(0, nullptr, ui::HH_CLOSE_ALL, 0); }
  // Flattens entries to tuples so a whole list can be compared at once with EXPECT_EQ.
  static std::vector<std::tuple<std::string, std::string, int>> Entries(const std::vector<ui::HelpEntry>& list) {
    std::vector<std::tuple<std::string, std::string, int>> out;
    for (const ui::HelpEntry& e : list) out.emplace_back(e.name, e.local, e.depth);
    return out;
  }
  // The page on show as drawn.
  static QImage Page() {
    // Grabs the viewport of the first visible top-level window that holds a text browser; with
    // none, the empty image returned fails the isNull check.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* browser = w->isVisible() ? w->findChild<QTextBrowser*>() : nullptr;
      if (browser) return browser->viewport()->grab().toImage();
    }
    return {};
  }
  testing_support::TempPrefix prefix_;
};

TEST_F(HtmlHelpCompiled, TheWindowDefinitionNamesTheContentsTheIndexAndTheFirstPage) {
  ui::HWND window = ui::HtmlHelpA(0, "C:\\Help\\office.chm", ui::HH_DISPLAY_TOC, 0);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(ui::GetWindowText(window), "Caf\u00e9 Procedures");
  ui::HelpView view = ui::CurrentHelpView();
  // The view gives the decoded name, while the contents and index keep "page%201.html" as the file
  // stores it.
  EXPECT_EQ(view.topic, "page 1.html");  // named "page%201.html"
  EXPECT_NE(view.pageText.find("Caf\u00e9 procedures \u2013 \u201cfees\u201d"), std::string::npos) << view.pageText;
  EXPECT_EQ(Entries(view.contents), (std::vector<std::tuple<std::string, std::string, int>>{
                                        {"Caf\u00e9 procedures", "page%201.html", 0},
                                        {"Se\u00f1or\u00eda", "latin1.htm", 1},
                                        {"Colours", "colours.htm", 1},
                                    }));
  EXPECT_EQ(Entries(view.index), (std::vector<std::tuple<std::string, std::string, int>>{
                                     {"\u00e9tude", "page%201.html", 0},
                                     {"r\u00e9sum\u00e9", "utf8.htm", 0},
                                 }));
  ASSERT_TRUE(ui::SelectHelpEntry("Contents", "Colours"));
  ASSERT_TRUE(ui::SelectHelpEntry("Index", "\u00e9tude"));
  // Selecting an index keyword after a contents entry brings back the first page.
  EXPECT_EQ(ui::CurrentHelpView().topic, "page 1.html");
}

TEST_F(HtmlHelpCompiled, PagesTitlesAndListsAreReadInTheirOwnCodePage) {
  struct Case {
    const char* file;
    const char* pane;  // nullptr: the file's first page
    const char* entry;
    const char* title;
    const char* text;
  } cases[] = {
      // no charset given: the file's language (English) decides, Windows-1252
      {"office", nullptr, nullptr, "Caf\u00e9 Procedures", "Caf\u00e9 procedures \u2013 \u201cfees\u201d"},
      {"office", "Contents", "Se\u00f1or\u00eda", "Caf\u00e9 Procedures", "Se\u00f1or\u00eda \u00bfqu\u00e9?"},  // ISO-8859-1
      {"office", "Index", "r\u00e9sum\u00e9", "Caf\u00e9 Procedures", "R\u00e9sum\u00e9 \u20ac 10"},              // UTF-8
      // Japanese: Shift-JIS for the title, the contents and the page
      {"japanese", "Contents", "\u76e3\u67fb\u624b\u7d9a", "\u76e3\u67fb\u624b\u7d9a",
       "\u76e3\u67fb\u624b\u7d9a\u306e\u6982\u8981"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.entry ? c.entry : ""));
    // The window is not closed between cases, so each case reopens the file's first page before
    // selecting its entry.
    ui::HWND window = ui::HtmlHelpA(0, (std::string("C:\\Help\\") + c.file + ".chm").c_str(), ui::HH_DISPLAY_TOPIC, 0);
    ASSERT_NE(window, 0u);
    if (c.pane) {
      ASSERT_TRUE(ui::SelectHelpEntry(c.pane, c.entry));
    }
    // Within one file the title stays the file's title whichever entry is shown.
    EXPECT_EQ(ui::GetWindowText(window), c.title);
    EXPECT_NE(ui::CurrentHelpView().pageText.find(c.text), std::string::npos) << ui::CurrentHelpView().pageText;
  }
}

TEST_F(HtmlHelpCompiled, ColoursWithoutHashAndSystemColoursAreDrawn) {
  const QPalette palette = QApplication::palette();
  struct Case {
    const char* entry;  // of the contents
    QColor background, text;
  } cases[] = {
      {"Caf\u00e9 procedures", QColor("#FFFCEA"), QColor("#000080")},  // bgcolor="FFFCEA" text="000080"
      {"Colours", palette.color(QPalette::Active, QPalette::Button), palette.color(QPalette::Active, QPalette::Text)},
  };
  ASSERT_NE(ui::HtmlHelpA(0, "C:\\Help\\office.chm", ui::HH_DISPLAY_TOC, 0), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_TRUE(ui::SelectHelpEntry("Contents", c.entry));
    QImage page = Page();
    ASSERT_FALSE(page.isNull());
    // The background is sampled 8 pixels inside the bottom-right corner, away from the text, and
    // compared by name() so alpha plays no part.
    EXPECT_EQ(QColor(page.pixel(page.width() - 8, page.height() - 8)).name(), c.background.name());
    // the text is drawn in its colour: some pixel of the page is near it
    bool drawn = false;
    for (int y = 0; y < page.height() && !drawn; ++y)
      for (int x = 0; x < page.width() && !drawn; ++x) {
        QColor p(page.pixel(x, y));
        // A pixel counts as text when its channel differences add up to under 60; for 000080, a
        // pixel (10, 10, 120) gives 10 + 10 + 8 = 28 and matches.
        drawn = std::abs(p.red() - c.text.red()) + std::abs(p.green() - c.text.green()) +
                    std::abs(p.blue() - c.text.blue()) < 60;
      }
    EXPECT_TRUE(drawn);
  }
}

TEST(HtmlHelp, FileNamesWithTabsAndLineEndsSurviveTheRecord) {
  testing_support::TempPrefix prefix;
  // Without a fixture or Application call, a call on a file that does not exist is still recorded,
  // its tab and newline intact.
  ui::HtmlHelpA(0, "C:\\odd\tname\nx.chm", ui::HH_DISPLAY_TOC, 0);
  auto calls = ui::ReadHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "C:\\odd\tname\nx.chm");
}

TEST(MsgBoxPresenter, NotInstalledWithoutADisplay) {
  // Tests run offscreen: the scripted answerer stays in charge.
  EXPECT_FALSE(ui::InstallMsgBoxPresenter());
}

}  // namespace
