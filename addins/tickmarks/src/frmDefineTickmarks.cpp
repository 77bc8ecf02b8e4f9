/*
 * Runs the Define Tickmarks dialog. There is a single form, recreated once it has been unloaded,
 * whose control arrays keep member 0 as a layout template. Callers add one row per tickmark, with
 * the picture file in the picture's Tag and the caption in its text box, set the host context,
 * then show it. OK writes every caption into the in-memory configuration and only the edited ones
 * into the saved file, then closes. Cancel only closes, and closing clears the host references
 * before unloading.
 */
#include "frmDefineTickmarks.h"

#include <memory>
#include <vector>

#include "modSharedCode.h"
#include "shared/branding.h"
#include "shared/errorlog.h"
#include "xml/dom.h"

using namespace modSharedCode;

namespace {
// Kept to the end of the process (never destroyed after the windowing system has gone).
frmDefineTickmarks*& Current() {
  static frmDefineTickmarks* form = nullptr;
  return form;
}

// The first tickmark element whose Tick child has that text; the file name is a literal of the
// query, never part of its syntax.
com::Object TickmarkOf(const com::Object& doc, const std::string& tick) {
  // Returns an empty object when no tickmark element matches.
  com::Variant node = doc.Call("selectSingleNode", "//KZMTickmark[Tick = " + xml::Literal(tick) + "]");
  return node.IsObject() ? node.ToObject() : com::Object();
}
}  // namespace

frmDefineTickmarks& frmDefineTickmarks::Instance() {
  auto& form = Current();
  // A still-loaded form is reused as it is. Once unloaded_ is set, the old object is deleted and
  // replaced, so rows from an earlier fill do not carry over.
  if (!form || form->unloaded_) {
    delete form;
    form = new frmDefineTickmarks();
  }
  return *form;
}

void frmDefineTickmarks::UnloadInstance() {
  if (frmDefineTickmarks* form = Current()) {
    form->Unload();
    // Setting the flag here makes the next Instance() call build a new form.
    form->unloaded_ = true;
  }
}

frmDefineTickmarks::frmDefineTickmarks() : ui::Form("frmDefineTickmarks", "Define Tickmarks") {
  SetClientSize(8205 / 15, 7125 / 15);
  AddControlArray(ui::ControlKind::PictureBox, "picTickmark", 0).Move(120, 180, 240, 240);
  AddControlArray(ui::ControlKind::TextBox, "txtTickmark", 0).Move(480, 120, 3240, 350);
  ui::Control& ok = AddControl(ui::ControlKind::CommandButton, "cmdOK", "OK");
  ok.Move(5520, 6600, 1215, 375);
  ok.Let("Default", true);
  ui::Control& cancel = AddControl(ui::ControlKind::CommandButton, "cmdCancel", "Cancel");
  cancel.Move(6840, 6600, 1215, 375);
  // The buttons come first in tab order. Row i's text box later gets TabIndex 1 + i.
  ok.Let("TabIndex", 0);
  cancel.Let("TabIndex", 1);
  Member("txtTickmark", 0).Let("TabIndex", 2);
  for (ui::Control* c : Controls())
    if (c->HasProperty("FontName")) c->Let("FontName", "Tahoma");
  // OK saves and then closes. Cancel closes without writing anything.
  ok.OnClick([this] {
    SaveDefinitions();
    CloseForm();
  });
  cancel.OnClick([this] { CloseForm(); });
}

void frmDefineTickmarks::AddRow(int index, const std::string& tick, const std::string& caption, int pictureLeft,
                                int textLeft, int top) {
  // LoadMember creates array member index. The Tag keeps the picture file name, which
  // SaveDefinitions uses to find the matching configuration element.
  ui::Control& picture = LoadMember("picTickmark", index);
  picture.Let("Tag", tick);
  picture.SetPicture(ui::LoadPicture(g_sImagesFolder + tick));
  picture.Move(pictureLeft, top);
  picture.SetVisible(true);
  ui::Control& text = LoadMember("txtTickmark", index);
  text.SetText(caption);
  text.Move(textLeft, top);
  text.SetVisible(true);
  text.Let("TabIndex", 1 + index);
  // Focusing a caption box selects all of its text.
  text.OnGotFocus([this, index] { SelectAll(index); });
  // The caption the row was filled with is kept, so that SaveDefinitions can tell which rows the
  // user changed.
  loaded_[index] = caption;
}

void frmDefineTickmarks::Form_Load() { basBranding::BrandForm(*this); }
// On activation, row 1's text is selected.
void frmDefineTickmarks::Form_Activate() { SelectAll(1); }
void frmDefineTickmarks::Form_Unload() { unloaded_ = true; }

void frmDefineTickmarks::SelectAll(int index) {
  if (ui::Control* text = Find("txtTickmark", index)) {
    text->Let("SelStart", 0);
    text->Let("SelLength", static_cast<int>(text->Text().size()));
  }
}

void frmDefineTickmarks::SaveDefinitions() {
  struct Row {
    std::string tick, caption;
    bool changed;
  };
  std::vector<Row> rows;
  for (ui::Control* picture : Members("picTickmark")) {
    // The template member 0 is not a tickmark row, so it is skipped.
    if (picture->Index() < 1) continue;
    std::string caption = Member("txtTickmark", picture->Index()).Text();
    // A row counts as changed when its current text differs from the caption it was loaded with.
    rows.push_back({picture->Get("Tag").ToString(), caption, caption != loaded_[picture->Index()]});
  }
  // every row in memory; in the file only the captions the user changed, so that another host's edits
  // of the others stay
  auto write = [&rows](const com::Object& doc, bool changedOnly, bool log) {
    for (const Row& r : rows) {
      if (changedOnly && !r.changed) continue;
      try {
        com::Object node = TickmarkOf(doc, r.tick);
        // A missing element raises error 0 with blank text. The handler below logs it when asked
        // to and skips the row; the message omits the description for number 0.
        if (node.IsNothing()) throw vb::Error(0, {}, " ");
        com::Variant caption = node.Call("selectSingleNode", "Caption");
        com::Object target;
        // A missing Caption child is created and appended before its text is set.
        if (caption.IsObject() && !caption.IsNothing()) {
          target = caption.ToObject();
        } else {
          target = doc.Call("createElement", "Caption").ToObject();
          node.Call("appendChild", target);
        }
        target.Let("text", r.caption);
      } catch (const vb::Error& e) {
        if (log)
          ErrorLogging::LogError("Error " + std::to_string(e.number()) + " - " +
                                 (e.number() ? e.description() : std::string()) +
                                 ". Error persisting tickmark definition " + r.tick);
        vb::Err().Clear();
      }
    }
  };
  // The in-memory configuration receives every row, with failures logged. The document passed to
  // the SaveConfigEdit callback receives only the changed rows, with nothing logged.
  write(g_objConfig, false, true);
  SaveConfigEdit([&](const com::Object& disk) { write(disk, true, false); });
}

void frmDefineTickmarks::SetExcelContext(const com::Object& app, const com::Object& workbook,
                                         const com::Object& worksheet) {
  m_App = app;
  m_Workbook = workbook;
  m_Worksheet = worksheet;
}

void frmDefineTickmarks::SetWordContext(const com::Object& app, const com::Object& document) {
  m_WordApp = app;
  m_Document = document;
}

void frmDefineTickmarks::CloseForm() {
  // Every host reference is dropped before the form is hidden and unloaded.
  m_Worksheet = m_Workbook = m_App = m_Document = m_WordApp = com::Object();
  Hide();
  Unload();
}
