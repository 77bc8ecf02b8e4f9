#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "doclist/doc_list_builder.h"
#include "doclist/get_package_dialog.h"
#include "fixture.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "ui/layoutcheck.h"
#include "win/msgbox.h"

namespace {

using doclist::CGetPackageDialog;
using doclist_test::kTejFolder;
using ui::automation::FormDriver;
using ui::automation::WhenShown;

const std::string kLong = "Employee Benefit Plans, Governments and Other Public Entities Package";

xml::NodeList Headings(xml::Document& doc, const std::vector<std::string>& names) {
  std::string text = "<h>";
  for (const auto& n : names) text += "<Name>" + n + "</Name>";
  EXPECT_TRUE(doc.loadXML(text + "</h>"));
  return doc.documentElement().childNodes();
}

class PackageDialog : public ::testing::Test {
 protected:
  void TearDown() override { ui::automation::ClearScripts(); }

  // Runs the dialog with the script; returns its result.
  int Run(const std::vector<std::string>& names, std::function<void(FormDriver&)> script,
          std::string* package = nullptr) {
    xml::Document doc;
    xml::NodeList headings = Headings(doc, names);
    CGetPackageDialog dialog;
    dialog.m_strTitle = "Audit Practice Aids";
    dialog.m_pHeadings = &headings;
    WhenShown("CGetPackageDialog", std::move(script));
    int result = dialog.DoModal();
    EXPECT_EQ(ui::automation::PendingScripts(), 0u);
    EXPECT_FALSE(dialog.IsLoaded());
    if (package) *package = dialog.m_strPackage;
    return result;
  }
  testing_support::TempPrefix prefix_;
};

TEST_F(PackageDialog, ShowsTheHeadingsInOrderWithTheFirstSelected) {
  std::string package;
  int result = Run({"Core Package", "Not-for-Profit Package", "Governments"},
                   [](FormDriver& f) {
                     EXPECT_EQ(f.Caption(), "KZM's Kitra");
                     EXPECT_EQ(f.Caption("lblTitle"), "Audit Practice Aids");
                     EXPECT_EQ(f.Caption("lblExist"),
                               "KZM's Ombrel documents exist in this engagement for the following Kitra title:");
                     EXPECT_EQ(f.Caption("lblSelect"),
                               "Please select the type of Ombrel documents to be used in the new engagement for "
                               "this title.");
                     EXPECT_EQ(f.Get("cboPackages", "ListCount").ToLong(), 3);
                     EXPECT_EQ(f.Get("cboPackages", "ListIndex").ToLong(), 0);
                     EXPECT_EQ(f.Text("cboPackages"), "Core Package");
                     EXPECT_FALSE(f.Get("cmdCancel", "Visible").ToBool());
                     EXPECT_EQ(ui::LayoutFaultText(f.hwnd()), "");  // every text whole at the template's font
                     f.Choose("cboPackages", 1);
                     f.Press("cmdOK");
                   },
                   &package);
  EXPECT_EQ(result, doclist::IDOK);
  EXPECT_EQ(package, "Not-for-Profit Package");
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
}

TEST_F(PackageDialog, OkWithoutASelectedEntryWarnsAndStaysOpen) {
  std::string package;
  int result = Run({"Core Package", "Governments"},
                   [](FormDriver& f) {
                     f.Choose("cboPackages", -1);
                     f.SetText("cboPackages", "Typed");
                     f.Press("cmdOK");
                     EXPECT_TRUE(f.IsVisible());
                     // Text typed over the selected entry selects nothing either.
                     f.Choose("cboPackages", 0);
                     f.SetText("cboPackages", "Core");
                     f.Press("cmdOK");
                     EXPECT_TRUE(f.IsVisible());
                     f.Choose("cboPackages", 1);
                     f.Press("cmdOK");
                   },
                   &package);
  EXPECT_EQ(result, doclist::IDOK);
  EXPECT_EQ(package, "Governments");
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.text, "Please select a package");
    EXPECT_EQ(box.title, "KZMKitraUtility");
    EXPECT_EQ(box.buttons, win::vbOKOnly | win::vbExclamation);
  }
}

// A name typed in the edit field over the selected entry's text: OK takes the entry of that name,
// letter case ignored; a text that is no entry's whole name is refused.
TEST_F(PackageDialog, OkTakesTheEntryWhoseNameIsTypedInFull) {
  struct Case {
    long selected;
    const char* typed;
    const char* package;  // null: refused
  };
  const Case cases[] = {
      {0, "Governments", "Governments"},
      {0, "governments", "Governments"},
      {1, "CORE PACKAGE", "Core Package"},
      {-1, "not-for-profit package", "Not-for-Profit Package"},
      {0, "Govern", nullptr},
      {0, "Governments ", nullptr},
      {-1, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string package;
    const int result = Run({"Core Package", "Not-for-Profit Package", "Governments"},
                           [&](FormDriver& f) {
                             f.Choose("cboPackages", c.selected);
                             f.SetText("cboPackages", c.typed);
                             f.Press("cmdOK");
                             if (f.IsVisible()) f.Close();  // refused: the dialog stays
                           },
                           &package);
    EXPECT_EQ(result, c.package ? doclist::IDOK : doclist::IDCANCEL);
    EXPECT_EQ(package, c.package ? c.package : "");
    const auto boxes = win::ReadMsgBoxTranscript();
    EXPECT_EQ(boxes.size(), c.package ? 0u : 1u);
    if (!c.package && !boxes.empty()) {
      EXPECT_EQ(boxes[0].text, "Please select a package");
    }
    win::ClearMsgBoxTranscript();
  }
}

TEST_F(PackageDialog, EscapeAndClosingCancel) {
  std::string package = "untouched";
  EXPECT_EQ(Run({"A", "B"},
                [](FormDriver& f) {
                  ui::Form* form = ui::Form::FromHandle(f.hwnd());
                  ASSERT_NE(form, nullptr);
                  QTest::keyClick(form->widget(), Qt::Key_Escape);
                },
                &package),
            doclist::IDCANCEL);
  EXPECT_EQ(package, "");
  EXPECT_EQ(Run({"A", "B"}, [](FormDriver& f) { f.Close(); }), doclist::IDCANCEL);
}

TEST_F(PackageDialog, ALongPackageNameIsReturnedWhole) {
  std::string package;
  EXPECT_EQ(Run({"Core Package", kLong},
                [](FormDriver& f) {
                  f.Choose("cboPackages", 1);
                  f.Press("cmdOK");
                },
                &package),
            doclist::IDOK);
  EXPECT_EQ(package, kLong);
}

using PackageQuestion = doclist_test::Installation;

TEST_F(PackageQuestion, TheDialogIsShownOncePerProductAndRequest) {
  int shown = 0;
  WhenShown("CGetPackageDialog", [&](FormDriver& f) {
    ++shown;
    EXPECT_EQ(f.Caption("lblTitle"), "Audit Practice Aids");
    f.Choose("cboPackages", 2);  // the name longer than 49 characters
    f.Press("cmdOK");
  });
  doclist::CDocListBuilder b;
  std::string answer = b.BuildNewDocList(
      "<Records><KZMRollForwardInfo><BookName>TEJ</BookName><TemplateID>AP-100</TemplateID></KZMRollForwardInfo>"
      "<KZMRollForwardInfo><BookName>VRAX_TEJ</BookName><TemplateID>ap-100-np</TemplateID></KZMRollForwardInfo>"
      "</Records>");
  EXPECT_EQ(shown, 1);
  const std::string path = "<![CDATA[" + kTejFolder + "GOV\\AP-100 Planning GOV.dot]]>";
  EXPECT_EQ(answer, "<Records><NewDocument ESUniqueID=\"\" TemplateIsOlder=\"n\">" + path +
                        "</NewDocument><NewDocument ESUniqueID=\"\" TemplateIsOlder=\"n\">" + path +
                        "</NewDocument></Records>");
  EXPECT_EQ(b.PackageCache().at("TEJ"), kLong);

  // Escape: the product's package is "Core Package".
  WhenShown("CGetPackageDialog", [](FormDriver& f) {
    QTest::keyClick(ui::Form::FromHandle(f.hwnd())->widget(), Qt::Key_Escape);
  });
  doclist::CDocListBuilder next;
  std::string version;
  EXPECT_EQ(next.ResolveNewDocument("ap-100-gov", kTejFolder, version, "TEJ"), "AP-100 Planning.dot");
  EXPECT_EQ(next.PackageCache().at("TEJ"), "Core Package");
  ui::automation::ClearScripts();
}

}  // namespace
