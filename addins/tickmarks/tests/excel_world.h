// An Excel application in process over the Excel model and the command bars: a workbook with
// "Sheet1", the Application members the add-in calls (Name, CommandBars, ActiveWorkbook, ActiveCell,
// ...), and the add-in's shared state pointed at the built pictures.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CGUID.h"
#include "CTickmark.h"
#include "CTickmarkToolbar.h"
#include "e2e/harness.h"
#include "modSharedCode.h"
#include "office/command_bars.h"
#include "office/excel/objects.h"
#include "win/msgbox.h"

namespace tickmarks_test {

class ExcelWorld : public ::testing::Test {
 protected:
  ExcelWorld() {
    // The setup result is checked with EXPECT, so the fixture still builds if setup fails.
    EXPECT_TRUE(m.prefix().runSetup(false));
    using namespace modSharedCode;
    g_nHostType = kHostExcel;
    // The trailing slash lets picture file names be appended directly.
    g_sImagesFolder = "Z:" + testing_support::BuildPath("addins/tickmarks/images") + "/";
    g_objGUID = com::Object(std::make_shared<CGUID>());
    g_objConfig = com::CreateObject("MSXML2.DOMDocument");
    // The configuration comes from the built-in default text, not from a file on disk.
    g_objConfig.Call("loadXML", DefaultConfiguration());
    book = std::make_shared<office::excel::BookObjects>();
    book->book().addSheet("Sheet1");
    bars = std::make_unique<office::CommandBars>(office::Host::Excel);
    app = std::make_shared<com::DispatchBase>("Application");
    app->DeclareEvents();
    app->AddProperty("Name", [](com::Args&) { return com::Variant("Microsoft Excel"); });
    // The lambdas capture this, so they read bars, workbook and book when called, not when
    // declared.
    app->AddProperty("CommandBars", [this](com::Args&) { return com::Variant(bars->Object()); });
    workbook = std::make_shared<com::DispatchBase>("Workbook");
    office::excel::AddWorkbookMembers(*workbook, book);
    app->AddProperty("ActiveWorkbook", [this](com::Args&) { return com::Variant(com::Object(workbook)); });
    office::excel::AddApplicationMembers(*app, [this] { return book; });
    // These back-pointers let the book objects reach the Application and Workbook dispatch
    // objects.
    book->application = app;
    book->workbook = workbook;
    toolbar = std::make_shared<CTickmarkToolbar>();
    // This bar is handed to every CTickmark that Button creates.
    bar = bars->Object().Call("Add", "Kitra Tickmarks", 4, false, true).ToObject();
  }
  ~ExcelWorld() override {
    // The shared globals are cleared so the configuration and GUID objects do not outlive the
    // fixture.
    modSharedCode::g_objConfig = modSharedCode::g_objGUID = com::Object();
  }
  com::Object App() { return com::Object(app); }
  // ActiveSheet is read again on every call.
  com::Object Sheet() { return App().Get("ActiveSheet").ToObject(); }
  com::Object Cell(const std::string& address) { return Sheet().Call("Range", address).ToObject(); }
  // A button of the bar placing Tickmark<n>.gif.
  std::shared_ptr<CTickmark> Button(int n = 1) {
    // Each call returns a new button bound to the sheet that is active at that moment.
    auto b = std::make_shared<CTickmark>();
    b->InitExcel(App(), com::Object(workbook), Sheet(), bar, toolbar);
    b->SetTickmarkFile("Tickmark" + std::to_string(n) + ".gif");
    b->SetButtonName("Button" + std::to_string(n) + ".bmp");
    return b;
  }
  std::vector<std::string> ShapeNames() {
    std::vector<std::string> out;
    for (const com::Variant& v : com::ForEach(Sheet().Get("Shapes").ToObject()))
      out.push_back(v.ToObject().Get("Name").ToString());
    return out;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    // The transcript keeps growing until win::ClearMsgBoxTranscript is called.
    for (const auto& r : win::ReadMsgBoxTranscript()) out.push_back(r.text);
    return out;
  }

  e2e::Machine m;
  std::shared_ptr<office::excel::BookObjects> book;
  std::unique_ptr<office::CommandBars> bars;
  std::shared_ptr<com::DispatchBase> app, workbook;
  std::shared_ptr<CTickmarkToolbar> toolbar;
  com::Object bar;
};

}  // namespace tickmarks_test
