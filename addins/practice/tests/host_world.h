// A Word or Excel host in the test process: the frame's Application with the host's model, the
// add-in class serving it, the sample audit programs opened from the source tree, and the message
// boxes the add-in showed.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "com/apartment.h"
#include "office/application.h"
#include "office/excel/host_model.h"
#include "office/word/host.h"
#include "practice/Connect.h"
#include "practice/ExcelConnect.h"
#include "testing/temp_prefix.h"
#include "win/msgbox.h"

namespace practice_test {

// The sample's template of that path below Program Files\KZM, as a path the hosts open.
inline std::string SampleTemplate(const std::string& relative) {
  return "Z:" KITRA_SOURCE_DIR "/sample/drive_c/Program Files/KZM/" + relative;
}

class HostWorld : public ::testing::Test {
 protected:
  explicit HostWorld(office::Host kind) {
    com::Application();
    app = std::make_shared<office::Application>(kind);
    office::HostExtension ext = kind == office::Host::Word ? office::word::HostExtension() : office::excel::HostExtension();
    app->documents().SetModelFactory(ext.createModel);
    ext.extendApplication(*app);
  }
  ~HostWorld() override { app->Shutdown(); }
  com::Object App() { return com::Object(app); }
  com::Object Add(const std::string& templatePath) {
    return App().Get(app->kind() == office::Host::Word ? "Documents" : "Workbooks").ToObject().Call("Add", templatePath).ToObject();
  }
  // The boxes shown since the last call: "title|text".
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& r : win::ReadMsgBoxTranscript()) out.push_back(r.title + "|" + r.text);
    win::ClearMsgBoxTranscript();
    return out;
  }

  testing_support::TempPrefix p;
  std::shared_ptr<office::Application> app;
};

class WordWorld : public HostWorld {
 protected:
  WordWorld() : HostWorld(office::Host::Word) {
    connect = std::make_shared<Connect>();
    connect->SetWordApp(App());
  }
  com::Object Selection() { return App().Get("Selection").ToObject(); }
  com::Object Doc() { return App().Get("ActiveDocument").ToObject(); }
  com::Object Cell(int table, int row, int column) {
    return Doc().Get("Tables").ToObject().Call("Item", table).ToObject().Call("Cell", row, column).ToObject();
  }
  // The text of a cell without its end-of-cell mark.
  std::string CellText(int table, int row, int column) {
    std::string t = Cell(table, row, column).Get("Range").ToObject().Get("Text").ToString();
    while (!t.empty() && (t.back() == '\a' || t.back() == '\r')) t.pop_back();
    return t;
  }
  std::string CellStyle(int table, int row, int column) {
    return Cell(table, row, column).Get("Range").ToObject().Get("Style").ToObject().Get("NameLocal").ToString();
  }
  // Puts the insertion point at the start of a cell.
  void Enter(int table, int row, int column) {
    com::Object r = Cell(table, row, column).Get("Range").ToObject();
    Doc().Call("Range", r.Get("Start"), r.Get("Start")).ToObject().Call("Select");
  }
  com::Object Addin() { return com::Object(connect); }
  std::shared_ptr<Connect> connect;
};

class ExcelWorld : public HostWorld {
 protected:
  ExcelWorld() : HostWorld(office::Host::Excel) {
    connect = std::make_shared<ExcelConnect>();
    connect->SetExcelApp(App());
  }
  com::Object Sheet() { return App().Get("ActiveSheet").ToObject(); }
  com::Object Range(const std::string& address) { return Sheet().Call("Range", address).ToObject(); }
  std::string Value(const std::string& address) { return Range(address).Get("Value").ToString(); }
  com::Object Addin() { return com::Object(connect); }
  std::shared_ptr<ExcelConnect> connect;
};

}  // namespace practice_test
