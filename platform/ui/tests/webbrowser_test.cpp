// The web browser control: local pages by path and file: address, pages it cannot show, the queued
// NavigateComplete2 and NavigateError with Cancel, links followed in a page, and the record of
// navigations.
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "ui/webbrowser.h"
#include "ui_test_support.h"

namespace {

using ui_test::ErrorOf;

const char* const kGuide = "C:\\Program Files\\KZM\\Pages\\Audit Guide.htm";
const char* const kGuideUrl = "file:///C:/Program%20Files/KZM/Pages/Audit%20Guide.htm";

class WebBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    prefix.writeHostFile(prefix.host(kGuide),
                         "<html><head><title>Audit Guide</title></head><body><p>Guide text</p>"
                         "<a href=\"Other%20Page.htm\">other</a> <a href=\"http://www.example.com/kitra\">web</a>"
                         "</body></html>");
    prefix.writeHostFile(prefix.host("C:\\Program Files\\KZM\\Pages\\Other Page.htm"),
                         "<html><body>Other page</body></html>");
    web = &ui::WebBrowserOf(f.AddControl(ui::ControlKind::WebBrowser, "webKZMKitra"));
    web->onNavigateComplete2 = [this](const std::string& url) { events.push_back("complete " + url); };
    web->onNavigateError = [this](const std::string& url, const std::string&, long status, bool& cancel) {
      events.push_back("error " + url + " " + std::to_string(status));
      cancel = cancelErrors;
    };
    f.Load();
  }
  std::string Shown() { return static_cast<QTextBrowser*>(f["webKZMKitra"].widget())->toPlainText().toStdString(); }

  testing_support::TempPrefix prefix;
  ui::Form f{"frmAllOfferings"};
  ui::WebBrowser* web = nullptr;
  std::vector<std::string> events;
  bool cancelErrors = false;
};

TEST_F(WebBrowserTest, NavigationsCompleteOrFailAsTheControlsDo) {
  struct Case {
    std::string address;
    bool cancel;
    std::string event;
    std::string location;
    std::string name;   // LocationName
    std::string shown;  // start of the page's text
    std::string outcome;
  };
  const std::string web1 = "http://www.example.com/kitra/product.asp?id=12";
  const Case cases[] = {
      {kGuide, false, std::string("complete ") + kGuide, kGuideUrl, "Audit Guide", "Guide text", "complete"},
      {"file:///c:/program%20files/kzm/pages/other%20page.htm", false,
       "complete file:///c:/program%20files/kzm/pages/other%20page.htm",
       "file:///C:/Program%20Files/KZM/Pages/Other%20Page.htm", "file:///C:/Program%20Files/KZM/Pages/Other%20Page.htm",
       "Other page", "complete"},
      {"C:\\Nope\\Missing.htm", false, "complete C:\\Nope\\Missing.htm", "file:///C:/Nope/Missing.htm",
       "The page cannot be displayed", "The page cannot be displayed", "complete"},
      {web1, false, "error " + web1 + " -2146697212", web1, "The page cannot be displayed",
       "The page cannot be displayed", "error"},
      {kGuide, false, std::string("complete ") + kGuide, kGuideUrl, "Audit Guide", "Guide text", "complete"},
      {"https://secure.example.com/", true, "error https://secure.example.com/ -2146697212", kGuideUrl, "Audit Guide",
       "Guide text", "error cancelled"},
      {"gopher://old.example.com/", false, "error gopher://old.example.com/ -2146697203", "gopher://old.example.com/",
       "The page cannot be displayed", "The page cannot be displayed", "error"},
      {"about:blank", false, "complete about:blank", "about:blank", "about:blank", "", "complete"},
  };
  ui::automation::FormDriver d(f);
  ui::ClearNavigations();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    events.clear();
    cancelErrors = c.cancel;
    d.Set("webKZMKitra", "Navigate2", c.address);
    // The events come from the message loop, not from inside Navigate.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(d.Get("webKZMKitra", "Busy").ToBool());
    ui::DoEvents();
    EXPECT_FALSE(d.Get("webKZMKitra", "Busy").ToBool());
    EXPECT_EQ(events, std::vector<std::string>{c.event});
    EXPECT_EQ(d.Get("webKZMKitra", "LocationURL").ToString(), c.location);
    EXPECT_EQ(d.Get("webKZMKitra", "LocationName").ToString(), c.name);
    EXPECT_EQ(Shown().substr(0, c.shown.size()), c.shown);
    std::vector<ui::Navigation> log = ui::ReadNavigations();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().control, "frmAllOfferings.webKZMKitra");
    EXPECT_EQ(log.back().url, c.address);
    EXPECT_EQ(log.back().location, c.location);
    EXPECT_EQ(log.back().outcome, c.outcome);
  }
  EXPECT_EQ(ui::ReadNavigations().size(), std::size(cases));
}

TEST_F(WebBrowserTest, LinksInThePageNavigateAndBadInputGivesTheVbError) {
  web->Navigate(kGuide);
  ui::DoEvents();
  events.clear();
  cancelErrors = true;  // stays on the page
  web->FollowLink("http://www.example.com/kitra");
  ui::DoEvents();
  web->FollowLink("Other%20Page.htm");  // relative: in the page's folder
  ui::DoEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"error http://www.example.com/kitra -2146697212",
                                              "complete C:\\Program Files\\KZM\\Pages\\Other Page.htm"}));
  EXPECT_EQ(ErrorOf([&] { web->FollowLink("nowhere.htm"); }), 5);
  ui::automation::FormDriver d(f);
  EXPECT_EQ(ErrorOf([&] { d.Set("webKZMKitra", "LocationURL", std::string("x")); }), 383);
  EXPECT_EQ(ErrorOf([&] { d.Get("webKZMKitra", "Navigate"); }), 438);
  EXPECT_EQ(ErrorOf([&] { d.Get("webKZMKitra", "Caption"); }), 438);
  EXPECT_EQ(ErrorOf([&] { d.Set("webNope", "Navigate", std::string("about:blank")); }), 730);
  EXPECT_EQ(ErrorOf([&] { ui::WebBrowserOf(f.AddControl(ui::ControlKind::Label, "lblX")); }), 13);
  // A navigation still queued when the form unloads raises nothing.
  web->Navigate(kGuide);
  f.Unload();
  events.clear();
  ui::DoEvents();
  EXPECT_TRUE(events.empty());
}

}  // namespace
