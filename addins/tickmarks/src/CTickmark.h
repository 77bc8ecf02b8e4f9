// CTickmark: one button of the "Kitra Tickmarks" bar: its control, the host context it acts on,
// and what a click does (place the tickmark in Excel or Word, or run a command).
#pragma once
#include <memory>
#include <string>

#include "com/dispatch.h"
#include "com/events.h"

// Only declared, since this header holds the toolbar only through a shared_ptr.
class CTickmarkToolbar;

// The messages of the placement and the commands.
namespace TickmarkMessages {
// The M messages concern Excel placement and the W messages Word; according to the comment on
// WordDocumentReady, W1 reports a missing document and W2 a protected one.
inline constexpr const char* M1 =
    "Kitra Tickmarks and the Tickmark Legend can only be inserted into standard Excel worksheets. Either there is no "
    "active workbook or worksheet, the worksheet is of the wrong type, or the workbook or worksheet cannot be found.";
inline constexpr const char* M2 =
    "You cannot insert Kitra Tickmarks or the Tickmarks Legend while in edit mode. Press Esc and try again.";
inline constexpr const char* M3 =
    "You cannot insert Kitra Tickmarks or the Tickmark Legend into a protected sheet. Please unprotect the worksheet "
    "before proceeding.";
inline constexpr const char* M4 =
    "There was an error inserting the Kitra tickmark. Please reset your Standard toolbar before trying again.";
inline constexpr const char* W1 =
    "Kitra Tickmarks and the Tickmark Legend can only be inserted into active Word documents. Either there is no "
    "active document, the document cannot be found, or the current view is not supported. If you have a document "
    "open, switch to Print Layout view and try again.";
inline constexpr const char* W2 =
    "You cannot insert Kitra Tickmarks or the Tickmark Legend into a protected document, even if only certain "
    "sections of the document are protected. Please unprotect the document before proceeding.";
inline constexpr const char* W3 =
    "Kitra Tickmarks and the Tickmarks Legend cannot be inserted into the selected location or any hidden text "
    "areas. Please select another location for your Tickmark or Tickmark Legend.";
inline constexpr const char* W4 = "You cannot put Kitra Tickmarks into a text box, callout, comment, footnote, or endnote.";
}  // namespace TickmarkMessages

class CTickmark : public com::DispatchBase {
 public:
  CTickmark();
  ~CTickmark() override;
  // Returns nullptr when the object is not a CTickmark.
  static std::shared_ptr<CTickmark> From(const com::Object& object);

  // Stores the host context and then creates the control on bar, which must be a command bar with
  // an Index.
  void InitExcel(const com::Object& app, const com::Object& workbook, const com::Object& worksheet,
                 const com::Object& bar, const std::shared_ptr<CTickmarkToolbar>& toolbar);
  void InitWord(const com::Object& app, const com::Object& document, const com::Object& bar,
                const std::shared_ptr<CTickmarkToolbar>& toolbar);

  // These setters write straight to the control, so they need InitExcel or InitWord to have
  // created it first.
  void SetBeginGroup(bool on) { m_TickmarksToolbarButton->Let("BeginGroup", on); }
  // Kept only on this object; it chooses the Click branch and is separate from the visible
  // caption.
  void SetButtonName(const std::string& name) { m_ButtonName = name; }
  const std::string& ButtonName() const { return m_ButtonName; }
  void SetCaption(const std::string& caption) { m_TickmarksToolbarButton->Let("Caption", caption); }
  void SetEnabled(bool on) { m_TickmarksToolbarButton->Let("Enabled", on); }
  void SetOnAction(const std::string& action) { m_TickmarksToolbarButton->Let("OnAction", action); }
  void SetStyle(int style) { m_TickmarksToolbarButton->Let("Style", style); }
  void SetTag(const std::string& tag) { m_TickmarksToolbarButton->Let("Tag", tag); }
  // The file that Click passes to placement for ordinary buttons.
  void SetTickmarkFile(const std::string& file) { m_TickmarkFile = file; }
  const std::string& TickmarkFile() const { return m_TickmarkFile; }
  void SetVisible(bool on) { m_TickmarksToolbarButton->Let("Visible", on); }
  // Reads the face and mask that must already be on the clipboard.
  void PasteFace() { m_TickmarksToolbarButton->Call("PasteFace"); }
  const com::Object& control() const { return m_TickmarksToolbarButton.object(); }

  // The click dispatch.
  void Click();

  // Placement and commands (their own files).
  void InsertTickmarkExcel(const std::string& tickmarkFile);
  void InsertTickmarkWord(const std::string& tickmarkFile);
  void ShowOptions();
  void ShowDefineTickmarks();
  void ShowInsertLegend();

 private:
  void CreateButton();
  // Word: an open document, and the button's document unprotected (W1, W2 otherwise).
  bool WordDocumentReady();
  void SetWorkbook(const com::Object& workbook);
  void ClearWorkbook();
  void SetDocument(const com::Object& document);
  double GetTickmarkLeft(const com::Object& cell, float width);
  double GetTickmarkTop(const com::Object& cell);
  void AddTickmarkPicture(const std::string& path, float left, float top);
  // Rows of the define and legend dialogs: the buttons of the last build, rounded up to even, / 2.
  static int HalfOfRows();

  std::string m_ButtonName;
  std::string m_TickmarkFile;
  // The bar the control is added to; CreateButton reads its Index.
  com::Object m_TickmarkBar;
  // The toolbar also holds its buttons through shared_ptrs, so the two keep each other alive until
  // the toolbar's button references are reset.
  std::shared_ptr<CTickmarkToolbar> m_Toolbar;
  // Handlers are registered in the constructor while these are still empty, so they apply to
  // whatever object is assigned later.
  com::WithEvents m_App;
  com::WithEvents m_WordApp;
  com::WithEvents m_Document;
  com::Object m_Workbook;
  // Holds only an object whose TypeName is "Worksheet"; otherwise it stays empty.
  com::Object m_Worksheet;
  // Its Click event is what runs Click.
  com::WithEvents m_TickmarksToolbarButton;
};
