#include "practice/basPrint.h"

#include "office/word_constants.h"
#include "practice/basVLMR.h"
#include "vb/error.h"

using namespace office::word;

namespace basPrint {

namespace {

// First-page header and footer, even-pages header and footer, primary footer and header.
constexpr long kHeaderFooterStories[] = {wdSeekFirstPageHeader, wdSeekFirstPageFooter, wdSeekEvenPagesHeader,
                                         wdSeekEvenPagesFooter,  wdSeekPrimaryFooter,   wdSeekPrimaryHeader};

}  // namespace

void PrintWithoutHeadersFooters(const com::Object& app, bool showDialog) {
  // the stories come back as they were: a document saved before is saved afterwards
  com::Object doc = app.Get("ActiveDocument").ToObject();
  const bool saved = doc.Get("Saved").ToBool();
  com::Object window = app.Get("ActiveWindow").ToObject();
  if (window.Get("View").ToObject().Get("SplitSpecial").ToLong() != wdPaneNone)
    window.Call("Panes", 2).ToObject().Call("Close");
  com::Object paneView = app.Get("ActiveWindow").ToObject().Get("ActivePane").ToObject().Get("View").ToObject();
  long type = paneView.Get("Type").ToLong();
  if (type == wdNormalView || type == wdOutlineView) paneView.Let("Type", wdPrintView);

  // Only a deletion that changed its story leaves an undo record: those are counted, and undone on
  // every road out, so the document gets back exactly the stories emptied. The steps run inside one
  // custom undo record, which ends with all it did undone: the undo and redo lists stay as they were.
  com::Object undoRecord = app.Get("UndoRecord").ToObject();
  undoRecord.Call("StartCustomRecord", "Print Without Headers and Footers");
  struct EndRecord {
    const com::Object& record;
    ~EndRecord() {
      basVLMR::Try([&] { record.Call("EndCustomRecord"); });
    }
  } endRecord{undoRecord};
  long emptied = 0;
  for (long story : kHeaderFooterStories) {
    basVLMR::Try([&] {
      app.Get("ActiveWindow").ToObject().Get("ActivePane").ToObject().Get("View").ToObject().Let("SeekView", story);
      com::Object selection = app.Get("Selection").ToObject();
      selection.Call("WholeStory");
      std::string before = selection.Get("Text").ToString();
      selection.Call("Delete");
      selection.Call("WholeStory");
      if (selection.Get("Text").ToString() != before) ++emptied;
    });
  }
  auto restore = [&] {
    if (emptied > 0) doc.Call("Undo", emptied);
    emptied = 0;
    if (saved) doc.Let("Saved", true);
  };
  try {
    app.Get("ActiveWindow").ToObject().Get("ActivePane").ToObject().Get("View").ToObject().Let("SeekView",
                                                                                            wdSeekMainDocument);
    if (showDialog)
      app.Call("Dialogs", wdDialogFilePrint).ToObject().Call("Show");
    else
      app.Get("ActiveDocument").ToObject().Call("PrintOut");
  } catch (const vb::Error&) {
    basVLMR::Try(restore);
    throw;
  }
  restore();
}

}  // namespace basPrint

