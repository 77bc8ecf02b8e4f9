// The package dialog of the new-document list server, as the outside engagement program meets it:
// tools/doclist-client asks for a document of a product installed in the test's prefix with three
// packages, and the dialog shows in the client's process.
#pragma once
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "desktop/desk.h"
#include "testing/temp_prefix.h"
#include "vb/error.h"
#include "win/registry.h"

namespace package_dialog {

using desktop::Desk;
using desktop::FormDriver;
using desktop::XWindow;

inline const std::string kFolder = "C:\\Program Files\\KZM\\RVA\\2009\\";
// the engagement program, in the prefix so that it ends with the test
inline const std::string kClient = "C:\\Program Files\\Engagement\\doclist-client";
// longer than the 49 characters a package name once was cut to
inline const std::string kLong = "Employee Benefit Plans, Governments and Other Public Entities Package";

inline const std::string kLibrary =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Library><Product Acronym=\"RVA\" Year=\"2009\"><Name>Review Practice Aids</Name>"
    "<Folder PackageHeading=\"true\"><Name>Core Package</Name>"
    "<Document DocID=\"rv-100\" ContentVersion=\"2009\"><File>RV-100 Planning.dot</File></Document></Folder>"
    "<Folder PackageHeading=\"true\"><Name>Not-for-Profit Package</Name>"
    "<Document DocID=\"rv-100-np\" ContentVersion=\"2009\"><File>NP\\RV-100 Planning NP.dot</File></Document>"
    "</Folder>"
    "<Folder PackageHeading=\"true\"><Name>" + kLong + "</Name>"
    "<Document DocID=\"rv-100-gov\" ContentVersion=\"2009\"><File>GOV\\RV-100 Planning GOV.dot</File></Document>"
    "</Folder></Product></Library>\n";

inline const std::string kDocMap =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<KzmDocMap><Document><Doc Id=\"RV-100\" Package=\"Core Package\"/>"
    "<Doc Id=\"rv-100-np\" Package=\"Not-for-Profit Package\"/>"
    "<Doc Id=\"rv-100-gov\" Package=\"" + kLong + "\"/></Document></KzmDocMap>\n";

inline const std::string kRequest =
    "<Records><KZMRollForwardInfo><ESUniqueID>e1</ESUniqueID><BookName>VRAX_RVA</BookName>"
    "<ProductVersion>2009</ProductVersion><TemplateID>RV-100</TemplateID></KZMRollForwardInfo></Records>";

// What the engagement program receives when the new engagement gets that template file.
inline std::string Answer(const std::string& file) {
  return "<Records><NewDocument ESUniqueID=\"e1\" TemplateIsOlder=\"n\"><![CDATA[" + kFolder + file +
         "]]></NewDocument></Records>\n";
}

// The engagement program's request that runs now.
struct Request {
  int pid = 0;
  std::string answer;  // the file its standard output goes to
};
inline Request& Current() {
  static Request r;
  return r;
}

inline void InstallProduct(Desk& desk) {
  const std::string key = "SOFTWARE\\KZM\\Velmora\\RVA";
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, key, "LatestYear", "2009");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, key + "\\2009\\InstallDefaults", "AppPath2", kFolder);
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, key + "\\2009\\CurrentVersion", "", "2009");
  testing_support::TempPrefix& prefix = desk.machine().prefix();
  prefix.writeHostFile(prefix.host(kFolder + "KZM Library.xml"), kLibrary);
  prefix.writeHostFile(prefix.host(kFolder + "KzmDocMap.xml"), kDocMap);
  prefix.writeHostFile(desk.machine().dir() + "/request.xml", kRequest);
  desk.machine().Install(testing_support::BuildPath("tools/doclist-client"), kClient);
}

// Starts a request of the engagement program; the package dialog it shows. The dialog has the main
// window's caption, so it is told by its process.
inline std::optional<FormDriver> Open(Desk& desk, FormDriver&) {
  Request& r = Current();
  if (!std::filesystem::exists(desk.Host(kClient))) InstallProduct(desk);
  r.answer = desk.machine().dir() + "/answer.xml";
  r.pid = desktop::Spawn(desk.Host(kClient), {desk.machine().dir() + "/request.xml"}, r.answer);
  std::optional<FormDriver> dialog;
  e2e::WaitUntil([&] {
    for (const ui::WindowInfo& w : ui::EnumWindows()) {
      if (!w.visible || w.processId != r.pid || w.caption != "KZM's Kitra") continue;
      try {
        dialog = FormDriver::ForWindow(w.hwnd);
      } catch (const vb::Error&) {
      }
    }
    return dialog.has_value();
  });
  if (!dialog || !desk.screen().WaitForWindow([&](const XWindow& w) { return w.pid == r.pid; })) return std::nullopt;
  return dialog;
}

// The answer of the request once the engagement program has ended; ended by force when it does not.
inline std::string Received() {
  Request& r = Current();
  std::optional<desktop::Ended> end = desktop::WaitForEnd(r.pid);
  if (!end) {
    ADD_FAILURE() << "the engagement program does not end";
    e2e::Kill(r.pid);
    desktop::WaitForEnd(r.pid, 10000);
    return {};
  }
  EXPECT_EQ(0, end->status) << "the engagement program's end";
  std::ifstream in(r.answer);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// After OK over a typed text: one "Please select a package" box, closed, and the dialog stays. Then
// the third package chosen with the arrow key and OK: the engagement program receives its template
// (the whole package name matches the document map). A second request cancelled with Escape gets
// the core package's template.
inline void ChooseThenCancel(Desk& desk, FormDriver& main, FormDriver& dialog) {
  int warned = 0;
  for (const win::MsgBoxRecord& b : desk.Boxes()) warned += b.text == "Please select a package";
  EXPECT_EQ(1, warned);
  ASSERT_TRUE(desktop::Shown(dialog)) << "the dialog stays after OK with no package selected";
  desk.Click(dialog, "cboPackages");
  for (long index : {1, 2}) {
    desk.screen().Keys("Down");
    EXPECT_TRUE(e2e::WaitUntil([&] { return dialog.Get("cboPackages", "ListIndex").ToLong() == index; }, 20000))
        << "Down selects entry " << index;
  }
  EXPECT_EQ(kLong, dialog.Text("cboPackages"));
  desk.Click(dialog, "cmdOK");
  EXPECT_EQ(Answer("GOV\\RV-100 Planning GOV.dot"), Received());

  std::optional<FormDriver> again = Open(desk, main);
  ASSERT_TRUE(again) << "the dialog of a second request";
  ASSERT_TRUE(desk.WaitForKeyboard(*again));
  desk.screen().Keys("Escape");
  EXPECT_EQ(Answer("RV-100 Planning.dot"), Received());
}

}  // namespace package_dialog
