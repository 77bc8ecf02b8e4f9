#include "vb/error.h"
#include "vb/quietly.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

TEST(StandardErrorText, KnownNumbers) {
  struct Case {
    long number;
    const char* text;
  };
  const Case cases[] = {
      {3, "Return without GoSub"},
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {28, "Out of stack space"},
      {35, "Sub or Function not defined"},
      {48, "Error in loading DLL"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {91, "Object variable or With block variable not set"},
      {92, "For loop not initialized"},
      {93, "Invalid pattern string"},
      {94, "Invalid use of Null"},
      {380, "Invalid property value"},
      {381, "Invalid property array index"},
      {423, "Property or method not found"},
      {424, "Object required"},
      {429, "ActiveX component can't create object"},
      {430, "Class does not support Automation or does not support expected interface"},
      {438, "Object doesn't support this property or method"},
      {440, "Automation error"},
      {445, "Object doesn't support this action"},
      {449, "Argument not optional"},
      {450, "Wrong number of arguments or invalid property assignment"},
      {451, "Property let procedure not defined and property get procedure did not return an object"},
      {458, "Variable uses an Automation type not supported in Visual Basic"},
      {462, "The remote server machine does not exist or is unavailable"},
  };
  for (const Case& c : cases) EXPECT_EQ(vb::StandardErrorText(c.number), c.text) << c.number;
}

TEST(StandardErrorText, UnknownNumbersAreApplicationDefined) {
  for (long n : {1L, 1000L, 32000L, -2147220991L /* vbObjectError + 513 */, 65535L})
    EXPECT_EQ(vb::StandardErrorText(n), "Application-defined or object-defined error") << n;
  EXPECT_EQ(vb::StandardErrorText(0), "");
}

TEST(Error, DescriptionDefaultsToStandardText) {
  vb::Error e(53, "Arborix");
  EXPECT_EQ(e.number(), 53);
  EXPECT_EQ(e.source(), "Arborix");
  EXPECT_EQ(e.description(), "File not found");
  EXPECT_STREQ(e.what(), "File not found");

  vb::Error own(1001, "src", "Own text", "help.chm", 77);
  EXPECT_EQ(own.description(), "Own text");
  EXPECT_EQ(own.helpFile(), "help.chm");
  EXPECT_EQ(own.helpContext(), 77);
}

TEST(Error, RaiseThrowsAndZeroIsAnInvalidCall) {
  try {
    vb::Raise(13, "modX.Proc");
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), 13);
    EXPECT_EQ(e.source(), "modX.Proc");
    EXPECT_EQ(e.description(), "Type mismatch");
  }
  try {
    vb::Raise(0);
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), 5);
  }
}

TEST(ErrObject, KeptPerThreadUntilCleared) {
  vb::SetLastErr(vb::Error(91, "Here", "", "h.hlp", 3));
  EXPECT_EQ(vb::Err().Number, 91);
  EXPECT_EQ(vb::Err().Source, "Here");
  EXPECT_EQ(vb::Err().Description, "Object variable or With block variable not set");
  EXPECT_EQ(vb::Err().HelpFile, "h.hlp");
  EXPECT_EQ(vb::Err().HelpContext, 3);
  long other = -1;
  std::thread([&] { other = vb::Err().Number; }).join();
  EXPECT_EQ(other, 0);
  vb::Err().Clear();
  EXPECT_EQ(vb::Err().Number, 0);
  EXPECT_EQ(vb::Err().Description, "");
}

TEST(Quietly, DropsAVbErrorOfTheStepAndNothingElse) {
  vb::Err().Clear();
  int done = 0;
  EXPECT_TRUE(vb::Quietly([&] { ++done; }));
  // the step runs up to the error; what follows the error in the step does not
  EXPECT_FALSE(vb::Quietly([&] {
    ++done;
    vb::Raise(438);
    ++done;
  }));
  EXPECT_EQ(done, 2);
  EXPECT_EQ(vb::Err().Number, 0);  // Err is the caller's to set
  // a fault of the program is no VB error and goes on up
  EXPECT_THROW(vb::Quietly([] { throw std::logic_error("bug"); }), std::logic_error);
}

}  // namespace
