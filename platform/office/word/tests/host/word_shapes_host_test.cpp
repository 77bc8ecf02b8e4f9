// Floating shapes in the installed host: a picture converted from an inline one keeps the place the
// inline picture had, whether Word lays the document out for its window or, hidden, for no window.
#include <gtest/gtest.h>

#include "host_machine.h"
#include "win/files.h"

namespace {

using office::Host;
using namespace office_test;

using WordShapes = HostMachine;

// A 12 x 12 PNG (a grey square).
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x00\x00\x00"
    "\x00\x73\x1e\x03\x3b\x00\x00\x00\x0f\x49\x44\x41\x54\x78\x9c\x63\x68\x40\x02\x0c\x83\x8b\x03\x00\xf1\xd7\x48\x01"
    "\xb9\x6b\x1e\xf3\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    72);

// The tickmark's way: an inline picture at the caret at the end of "Client: Acme Corp", converted.
double LeftOfATickmark(const com::Object& app) {
  com::Object doc = app.Get("Documents").ToObject().Call("Add").ToObject();
  com::Object sel = app.Get("Selection").ToObject();
  sel.Call("TypeText", std::string("Client: Acme Corp"));
  com::Object picture = doc.Get("InlineShapes").ToObject().Call("AddPicture", "C:\\Tick.png", false, true,
                                                                  sel.Get("Range")).ToObject();
  com::Object shape = picture.Call("ConvertToShape").ToObject();
  shape.Get("WrapFormat").ToObject().Let("Type", 3);
  const double left = shape.Get("Left").ToDouble();
  EXPECT_GE(shape.Get("Top").ToDouble(), 0);
  EXPECT_LT(shape.Get("Top").ToDouble(), 14) << "on the first line";
  doc.Call("Close", 0);
  return left;
}

TEST_F(WordShapes, AConvertedPictureKeepsItsPlaceShownOrHidden) {
  ASSERT_TRUE(win::WriteFileBytes("C:\\Tick.png", kPng));
  com::Object app = com::CreateObject("Word.Application");
  const double hidden = LeftOfATickmark(app);
  // "Client: Acme Corp" in Times New Roman at 12 points is some 90 points wide
  EXPECT_GT(hidden, 60);
  EXPECT_LT(hidden, 120);
  app.Let("Visible", true);
  EXPECT_NEAR(hidden, LeftOfATickmark(app), 0.01) << "the window lays it out as it was laid out without one";
  app.Call("Quit", 0);
  EXPECT_TRUE(WaitForHostCount(Host::Word, 0));
}

}  // namespace
