// A workbook with its Workbook and Application objects, as a host would make them, for the tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "com/dispatch.h"
#include "office/excel/objects.h"
#include "testing/error_of.h"

namespace excel_test {

using com::Object;
using com::Variant;
using testing_support::ErrorOf;

// Holds one shared BookObjects with Workbook and Application dispatch objects wired to it, so
// tests can reach cells either through wb as a client would or directly through book().
struct Workbook {
  std::shared_ptr<office::excel::BookObjects> objects = std::make_shared<office::excel::BookObjects>();
  std::shared_ptr<com::DispatchBase> wbImpl = std::make_shared<com::DispatchBase>("Workbook");
  std::shared_ptr<com::DispatchBase> appImpl = std::make_shared<com::DispatchBase>("Application");
  Object wb{wbImpl};
  Object app{appImpl};
  // Counts calls of the book's changed callback, which the constructor sets.
  int changes = 0;

  explicit Workbook(std::vector<std::string> sheets = {"Sheet1", "Sheet2", "Sheet3"}) {
    for (const auto& s : sheets) objects->book().addSheet(s);
    objects->application = appImpl;
    objects->workbook = wbImpl;
    objects->book().changed = [this] { ++changes; };
    office::excel::AddWorkbookMembers(*wbImpl, objects);
    auto o = objects;
    // The lambda holds its own copy of the shared pointer, so the Application members keep the
    // BookObjects alive.
    office::excel::AddApplicationMembers(*appImpl, [o] { return o; });
  }
  office::excel::Book& book() { return objects->book(); }
  Object Sheet(const Variant& index) { return wb.Get("Worksheets", index).ToObject(); }
  // The sheet defaults to the first one, so Range("B1", 2) addresses the second sheet.
  Object Range(const std::string& address, const Variant& sheet = Variant(1)) {
    return Sheet(sheet).Get("Range", address).ToObject();
  }
};

}  // namespace excel_test
