// Timed run: 1,000 tickmarks placed by clicking the bar in Excel and in Word, against the same
// picture added 1,000 times through the host's own AddPicture. Prints both times and the ratio.
//
//   tickmarks_insert_bench [count]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "com/com.h"
#include "e2e/harness.h"
#include "shared/interfaces.h"
#include "testing/temp_prefix.h"
#include "testing/timed_run.h"
#include "ui/app.h"

namespace {

using testing_support::WallSeconds;
namespace Connection = interfaces::TickmarkConnection;

void Report(const char* host, int n, double tickmarks, double alone) {
  std::printf("%s: %d tickmarks %.3f s, %d pictures through the host alone %.3f s, ratio %.2f\n", host, n, tickmarks, n,
              alone, tickmarks / alone);
}

// Shows the tickmark bar of the host's add-in.
void ShowToolbar(com::Object& host, const char* progId) {
  host.Get("COMAddIns")
      .ToObject()
      .Call("Item", progId)
      .ToObject()
      .Get("Object")
      .ToObject()
      .Get(Connection::CTickmarkToolbar.name)
      .ToObject()
      .Let("Visible", true);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
  ui::Application();
  e2e::Machine m;
  if (!m.prefix().runSetup(false)) return 1;
  const std::string picture = "C:\\Program Files\\Common Files\\KZM\\AddIns\\Images\\Tickmark4.gif";
  {
    com::Object excel = com::CreateObject("Excel.Application");
    ShowToolbar(excel, Connection::kExcelProgID);
    excel.Get("Workbooks").ToObject().Call("Add");
    com::Object actions = excel.Get("KitraUserActions").ToObject();
    com::Object sheet = excel.Get("ActiveSheet").ToObject();
    double tickmarks = WallSeconds([&] {
      for (int i = 0; i < n; ++i) actions.Call("ClickControl", "Kitra Tickmarks", "Footed");
    });
    com::Object shapes = sheet.Get("Shapes").ToObject();
    double alone = WallSeconds([&] {
      for (int i = 0; i < n; ++i) shapes.Call("AddPicture", picture, 0, -1, 10.0, 10.0, 12.0, 12.0);
    });
    Report("Excel", n, tickmarks, alone);
    excel.Get("ActiveWorkbook").ToObject().Call("Close", false);
    excel.Call("Quit");
  }
  {
    com::Object word = com::CreateObject("Word.Application");
    ShowToolbar(word, Connection::kWordProgID);
    com::Object doc = word.Get("Documents").ToObject().Call("Add").ToObject();
    com::Object actions = word.Get("KitraUserActions").ToObject();
    double tickmarks = WallSeconds([&] {
      for (int i = 0; i < n; ++i) actions.Call("ClickControl", "Kitra Tickmarks", "Footed");
    });
    com::Object inlineShapes = doc.Get("InlineShapes").ToObject();
    com::Object selection = word.Get("Selection").ToObject();
    double alone = WallSeconds([&] {
      for (int i = 0; i < n; ++i)
        inlineShapes.Call("AddPicture", picture, false, true, selection.Get("Range")).ToObject().Call("ConvertToShape");
    });
    Report("Word", n, tickmarks, alone);
    doc.Call("Close", 0);
    word.Call("Quit", 0);
  }
  return 0;
}
