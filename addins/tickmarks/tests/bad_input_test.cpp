// Hostile configuration files and pictures in a real Excel process: the bar is built as far as it
// can be, the failure is logged, the file stays as it was and readable.
#include <gtest/gtest.h>

#include "tickmark_machine.h"
#include "vb/picture.h"

namespace {

using office::Host;
using namespace tickmarks_test;

// The strings are pasted in as they are, with no escaping, so callers pass only plain file names
// and captions.
std::string Tickmark(int id, const std::string& tick, const std::string& btn, const std::string& caption) {
  return "<KZMTickmark ID=\"" + std::to_string(id) + "\"><Tick>" + tick + "</Tick><Btn>" + btn + "</Btn><Caption>" +
         caption + "</Caption></KZMTickmark>";
}
// XMLVersion is 2, so no upgrade adds a tickmark to these files. Each case appends its own
// tickmarks and then the closing root tag.
const char* const kHead =
    "<?xml version=\"1.0\"?><KZMTickmarks XMLVersion=\"2\"><Settings HasRunOnce=\"True\" Left=\"10\" "
    "Position=\"msoBarFloating\" Top=\"20\" Visible=\"True\" Width=\"200\"/><Options/>";

class BadInput : public TickmarkMachine {};

TEST_F(BadInput, TheBarIsBuiltAsFarAsItCanBeAndTheFileIsLeftAsItWas) {
  // This is a text file under a .bmp name in the images folder. The third case names it as a
  // button picture.
  Write(ImagesFolder() + "NotAPicture.bmp", "this is text, not a bitmap");
  const std::string longCaption(5000, 'x');
  std::string many = kHead;
  // There are 10,000 tickmarks that all share the same two pictures. The first case expects only
  // 30 controls on a hidden bar.
  for (int i = 1; i <= 10000; ++i) many += Tickmark(i, "Tickmark1.gif", "Button1.bmp", "Mark " + std::to_string(i));
  many += "</KZMTickmarks>";
  const struct {
    const char* name;
    std::string config;
    std::size_t controls;   // on the bar
    bool visible;           // the bar
    const char* logged;     // in the error log ("" none)
    std::function<void(const com::Object& bar)> check;
  } cases[] = {
      {"10,000 tickmarks: 30 buttons, no fixed ones, a hidden bar", many, 30, false,
       ". Error creating the Kitra Tickmarks toolbar buttons.",
       [](const com::Object& bar) {
         // The thirtieth control is captioned "Mark 30", so the controls that were built are the
         // first 30 tickmarks in file order.
         EXPECT_EQ("Mark 30", bar.Get("Controls").ToObject().Call("Item", 30).ToObject().Get("Caption").ToString());
       }},
      {"a caption of 5,000 characters",
       std::string(kHead) + Tickmark(1, "Tickmark1.gif", "Button1.bmp", longCaption) + "</KZMTickmarks>", 4, true, "",
       [&](const com::Object& bar) {
         EXPECT_EQ(longCaption, bar.Get("Controls").ToObject().Call("Item", 1).ToObject().Get("Caption").ToString());
       }},
      {"a button picture that is no picture: that tickmark only is left out",
       std::string(kHead) + Tickmark(1, "Tickmark1.gif", "NotAPicture.bmp", "Bad") +
           Tickmark(2, "Tickmark2.gif", "Button2.bmp", "Good") + "</KZMTickmarks>",
       4, true, "NotAPicture.bmp' cannot be loaded.",
       [](const com::Object& bar) {
         EXPECT_EQ("Good", bar.Get("Controls").ToObject().Call("Item", 1).ToObject().Get("Caption").ToString());
       }},
      {"missing attributes and children (no version: the twenty-ninth tickmark is added in memory)",
       "<KZMTickmarks><Settings/><KZMTickmark/><KZMTickmark><Btn>Button3.bmp</Btn></KZMTickmark></KZMTickmarks>", 5,
       false, ". Error getting or setting the Tickmarks toolbar position.",
       [](const com::Object& bar) {
         // The first KZMTickmark has no ID and no children. It still yields a control, captioned
         // "Undefined" and hidden.
         com::Object first = bar.Get("Controls").ToObject().Call("Item", 1).ToObject();
         EXPECT_EQ("Undefined", first.Get("Caption").ToString());
         EXPECT_FALSE(first.Get("Visible").ToBool());
         // The second control carries the caption of the tickmark that the upgrade adds in memory.
         EXPECT_EQ("Prepared by Client", bar.Get("Controls").ToObject().Call("Item", 2).ToObject().Get("Caption").ToString());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is deleted before each case, so the expected text, or an empty log, belongs to this
    // case alone.
    win::DeleteFile(ErrorLogPath());
    Write(ConfigPath(), c.config);
    // Each case starts its own Excel process, so the bar is built only from the file this case
    // just wrote.
    com::Object excel = App(Host::Excel);
    com::Object bar = Bar(excel);
    EXPECT_EQ(long(c.controls), bar.Get("Controls").ToObject().Get("Count").ToLong());
    EXPECT_EQ(c.visible, bar.Get("Visible").ToBool());
    std::string log = Read(ErrorLogPath());
    // An empty expectation demands an empty log. Otherwise the text is matched as a substring,
    // because logged lines carry text before the message.
    if (*c.logged) {
      EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    } else {
      EXPECT_EQ("", log);
    }
    c.check(bar);
    Quit(excel, Host::Excel);
    // After Quit, the file must still match byte for byte what the case wrote, so neither building
    // the bar nor shutting down rewrote it.
    EXPECT_EQ(c.config, Read(ConfigPath()));
  }
}

TEST(Pictures, TheTwentyNineTickmarksAndTheirFacesAreSixteenPixelsSquare) {
  const std::string folder = "Z:" + testing_support::BuildPath("addins/tickmarks/images") + "/";
  std::vector<std::string> seen;
  for (int n = 1; n <= 29; ++n) {
    for (const std::string& file : {"Tickmark" + std::to_string(n) + ".gif", "Button" + std::to_string(n) + ".bmp"}) {
      SCOPED_TRACE(file);
      win::StdPicture p = vb::LoadPicture(folder + file);
      // The .gif tick pictures must load as bitmaps too, not only the .bmp faces.
      EXPECT_EQ(win::PICTYPE_BITMAP, p.Type());
      EXPECT_EQ(16, p.PixelWidth());
      EXPECT_EQ(16, p.PixelHeight());
      // 16 pixels at 96 per inch is 12 points, and 12/72 inch × 2540 = 423.3, which gives 423
      // units.
      EXPECT_EQ(423, p.Width());  // HIMETRIC: 12 points
    }
    std::string bytes;
    win::ReadFileBytes(folder + "Button" + std::to_string(n) + ".bmp", &bytes);
    // Each button's bytes are compared with every earlier one, so no two of the 29 faces are
    // identical copies.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), bytes), 0) << "Button" << n << " repeats another";
    seen.push_back(bytes);
  }
}

}  // namespace
