// CTickmark: placing a tickmark picture at the selection of a Word document, floating in front of
// the text.
#include "CGUID.h"
#include "CTickmark.h"
#include "modSharedCode.h"
#include "office/word_constants.h"
#include "shared/branding.h"
#include "shared/errorlog.h"
#include "vb/convert.h"
#include "win/msgbox.h"

using namespace modSharedCode;
using namespace TickmarkMessages;
using namespace office::word;

namespace {
}  // namespace

// Falls back to the global host application when none is set. It shows W1 when no document is
// open, sets the document lazily from the active one, and shows W2 for any protection type other
// than none. A true result means a document is open and unprotected.
bool CTickmark::WordDocumentReady() {
  if (m_WordApp.IsNothing()) m_WordApp = g_objHostApp;
  const com::Object app = m_WordApp.object();
  if (app.Get("Documents").ToObject().Get("Count").ToLong() == 0) {
    basBranding::BrandedMsgBox(W1, 0);
    return false;
  }
  if (m_Document.IsNothing()) SetDocument(app.Get("ActiveDocument").ToObject());
  if (m_Document->Get("ProtectionType").ToLong() != wdNoProtection) {
    basBranding::BrandedMsgBox(W2, 0);
    return false;
  }
  return true;
}

void CTickmark::InsertTickmarkWord(const std::string& tickmarkFile) {
  const std::string path = g_sImagesFolder + tickmarkFile;
  if (m_WordApp.IsNothing()) m_WordApp = g_objHostApp;
  const com::Object app = m_WordApp.object();
  bool restoreUpdating = true;  // the hidden-text, view and story checks end without touching it
  try {
    // An immediately invoked lambda lets each check return early while still reaching the
    // screen-updating restore after the try.
    [&] {
      if (!WordDocumentReady()) return;
      com::Object selection = app.Get("Selection").ToObject();
      if (selection.Get("Font").ToObject().Get("Hidden").ToLong() == -1) {
        basBranding::BrandedMsgBox(W3, 0);
        restoreUpdating = false;
        return;
      }
      com::Object view = app.Get("ActiveWindow").ToObject().Get("View").ToObject();
      // Field codes are turned off before the view type is read.
      view.Let("ShowFieldCodes", false);
      long type = view.Get("Type").ToLong();
      // View types outside 1..6 end the command with W1.
      if (type < 1 || type > 6) {
        basBranding::BrandedMsgBox(W1, 0);
        restoreUpdating = false;
        return;
      }
      // Any other accepted view is switched to print view and the screen is refreshed before the
      // picture is placed.
      if (type != wdPrintView) {
        view.Let("Type", wdPrintView);
        app.Call("ScreenRefresh");
      }
      // DisplayPageBoundaries is set only when Val of the host's Version string is 10 or more.
      if (vb::Val(app.Get("Version").ToString()) >= 10) view.Let("DisplayPageBoundaries", true);
      long story = selection.Get("StoryType").ToLong();
      // Selections in story types 2 to 5 are refused with W4.
      if (story == 2 || story == 3 || story == 4 || story == 5) {
        basBranding::BrandedMsgBox(W4, 0);
        restoreUpdating = false;
        return;
      }
      std::string id = NewShortGUID();
      // Screen updating is switched off only at this point. Every earlier exit leaves it
      // untouched, and only the checks that cleared restoreUpdating skip the restore below.
      app.Let("ScreenUpdating", false);
      AddFloatingPicture(app, path, selection.Get("Range"), std::string(kTickmarkPrefix) + id);
      app.Call("ScreenRefresh");
    }();
  } catch (const vb::Error& e) {
    // 5485 shows W2 as information. Any other error is logged without a message box, and the error
    // state is cleared.
    if (e.number() == 5485) {
      basBranding::BrandedMsgBox(W2, win::vbInformation);
    } else {
      ErrorLogging::LogError("Error " + std::to_string(e.number()) + " - " + e.description() +
                             ". Error inserting an Kitra tickmark.");
      vb::Err().Clear();
    }
  }
  // The restore has its own try, so a failure while turning updating back on is swallowed.
  try {
    if (restoreUpdating) app.Let("ScreenUpdating", true);
  } catch (const vb::Error&) {
  }
}
