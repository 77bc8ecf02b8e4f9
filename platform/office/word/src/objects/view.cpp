// Window, Pane, View and Options.
#include <algorithm>

#include "internal.h"

namespace office::word {

// Each pane has its own view state. seekView 0 is the main document, and zoom is a percentage.
struct ViewState {
  int type = 3;  // print layout
  bool showHiddenText = false, showFieldCodes = false, showAll = false;
  bool displayPageBoundaries = true, showRevisionsAndComments = true;
  int seekView = 0;
  int zoom = 100;
};

class PaneObject : public WordObject {
 public:
  PaneObject(std::shared_ptr<DocContext> ctx, WindowObject* window, int special);
  std::shared_ptr<RangeObject> selection;
  ViewState view;
  // Seek fills this when leaving the main text and reads it when returning.
  Span mainSpan;  // where the selection was in the main text before SeekView
  int special = 0;
  com::Object viewObject;
  WindowObject* window;
  void Seek(int n);
};

namespace {

// A View: of a pane, or the window's (its active pane's, plus SplitSpecial).
com::Object NewView(const std::shared_ptr<DocContext>& ctx, WindowObject* window, PaneObject* fixed) {
  auto v = std::make_shared<WordObject>("View", ctx);
  DocContext* cx = ctx.get();
  // The pane is looked up on each access, so a window's View follows whichever pane is active at
  // that moment.
  auto pane = [window, fixed]() -> PaneObject& {
    return fixed ? *fixed : *window->panes[window->activePane];
  };
  v->AddProperty("Type", [pane](com::Args&) { return com::Variant::Long(pane().view.type); },
                 [pane, cx](com::Args&, const com::Variant& x) {
                   int t = x.ToLong();
                   // Type must be between 1 and 7. Switching to type 1 or 2 while a non-main story
                   // is shown first seeks back to the main text.
                   if (t < 1 || t > 7) Raise(err::BadParameter);
                   pane().view.type = t;
                   if ((t == 1 || t == 2) && pane().view.seekView != 0) pane().Seek(0);
                   cx->ViewChanged();
                 });
  struct Flag {
    const char* name;
    bool ViewState::*m;
  };
  // Each flag is a read/write bool reached through a member pointer, and each set calls
  // ViewChanged.
  for (Flag f : {Flag{"ShowHiddenText", &ViewState::showHiddenText}, Flag{"ShowFieldCodes", &ViewState::showFieldCodes},
                 Flag{"ShowAll", &ViewState::showAll}, Flag{"DisplayPageBoundaries", &ViewState::displayPageBoundaries},
                 Flag{"ShowRevisionsAndComments", &ViewState::showRevisionsAndComments}}) {
    auto m = f.m;
    v->AddProperty(f.name, [pane, m](com::Args&) { return Bool(pane().view.*m); },
                   [pane, m, cx](com::Args&, const com::Variant& x) {
                     pane().view.*m = x.ToBool();
                     cx->ViewChanged();
                   });
  }
  v->AddProperty("SeekView", [pane](com::Args&) { return com::Variant::Long(pane().view.seekView); },
                 [pane](com::Args&, const com::Variant& x) { pane().Seek(x.ToLong()); });
  v->AddProperty("SplitSpecial",
                 [window](com::Args&) {
                   // SplitSpecial reports the second pane's special value, or 0 with one pane.
                   return com::Variant::Long(window->panes.size() > 1 ? window->panes[1]->special : 0);
                 },
                 [window](com::Args&, const com::Variant& x) {
                   int k = x.ToLong();
                   if (k < 0 || k > 20) Raise(err::BadParameter);
                   // Setting 0 closes the split. Setting 1 to 20 opens a second pane or retargets
                   // the existing one.
                   if (k == 0) window->CloseSplitPane();
                   else window->OpenSplitPane(k);
                 });
  // Each read builds a new Zoom object. Setting Percentage is not range-checked and does not call
  // ViewChanged.
  v->AddProperty("Zoom", [v = v.get(), pane](com::Args&) {
    auto z = std::make_shared<com::DispatchBase>("Zoom");
    z->AddProperty("Percentage", [pane](com::Args&) { return com::Variant::Long(pane().view.zoom); },
                   [pane](com::Args&, const com::Variant& x) { pane().view.zoom = x.ToLong(); });
    return com::Variant(com::Object(z));
  });
  return com::Object(v);
}

}  // namespace

PaneObject::PaneObject(std::shared_ptr<DocContext> ctx, WindowObject* w, int sp)
    : WordObject("Pane", ctx), special(sp), window(w) {
  // A new pane starts with an empty selection at the start of the main story. Its View is fixed to
  // this pane.
  selection = std::make_shared<RangeObject>(ctx, Span{kMainStory, 0, 0}, true);
  viewObject = NewView(ctx, w, this);
  auto self = this;
  AddProperty("View", [self](com::Args&) { return com::Variant(self->viewObject); });
  AddProperty("Selection", [self](com::Args&) { return com::Variant(com::Object(self->selection)); });
  AddProperty("Document", [self](com::Args&) { return com::Variant(self->ctx()->Document()); });
  // Index is the pane's 1-based place in the window, or 0 when the pane is not found there.
  AddProperty("Index", [self](com::Args&) {
    auto& ps = self->window->panes;
    for (std::size_t i = 0; i < ps.size(); ++i)
      if (ps[i].get() == self) return com::Variant::Long(static_cast<int>(i + 1));
    return com::Variant::Long(0);
  });
  AddMethod("Activate", [self](com::Args&) -> com::Variant {
    auto& ps = self->window->panes;
    for (std::size_t i = 0; i < ps.size(); ++i)
      if (ps[i].get() == self) self->window->activePane = i;
    return {};
  });
  AddMethod("Close", [self](com::Args&) -> com::Variant {
    auto& ps = self->window->panes;
    if (ps.size() < 2) Raise(err::NotAvailable, "This method or property is not available because the window has only one pane.");
    // Closing either pane removes the second pane and makes pane 0 active.
    self->window->CloseSplitPane();
    return {};
  });
}

void PaneObject::Seek(int n) {
  Content& c = content();
  if (n < 0 || n > 10) Raise(err::BadParameter);
  // n must be between 0 and 10. Only the main text can be sought in normal or outline view.
  if (n != wdSeekMainDocument && (view.type == wdNormalView || view.type == wdOutlineView)) Raise(err::NotAvailable);
  RangeObject& sel = *selection;
  // The main selection is saved only while the pane is on the main text, so returning restores
  // where the user was.
  if (view.seekView == wdSeekMainDocument && sel.story() == kMainStory) mainSpan = sel.span();
  if (n == wdSeekMainDocument) {
    view.seekView = wdSeekMainDocument;
    sel.Set(mainSpan.story, mainSpan.start, mainSpan.end);
    return;
  }
  std::uint32_t story = 0;
  if (n == wdSeekFootnotes || n == wdSeekEndnotes) {
    // Notes are sought through the first note of the matching type found in state().notes.
    for (auto& [id, note] : c.state().notes)
      if (note.type == (n == wdSeekFootnotes ? kFootnotes : kEndnotes)) {
        story = note.story;
        break;
      }
  } else {
    static const int types[] = {0, kPrimaryHeader, kFirstPageHeader, kEvenPagesHeader, kPrimaryFooter,
                                kFirstPageFooter, kEvenPagesFooter, 0, 0, kPrimaryHeader, kPrimaryFooter};
    // Entries 7 and 8 map to type 0.
    int type = types[n];
    // The section is the one holding the saved main selection's start.
    int section = c.SectionOf(kMainStory, mainSpan.start);
    Content::Edit edit(c);
    story = HeaderFooterStory(c, section, type, false);
    // A header or footer that is not in use gives story 0 and then an error, even if its story
    // exists.
    if (!HeaderFooterInUse(c.state().sections.at(static_cast<std::size_t>(section)), type)) story = 0;
    else if (!story) {
      // Showing an absent header or footer in use makes an empty one, which is no change to undo.
      story = HeaderFooterStory(c, section, type, true);
    }
  }
  // On failure, seekView and the selection are left as they were.
  if (!story) Raise(err::NotAvailable, "The requested header or footer does not exist.");
  view.seekView = n;
  sel.Set(story, 0, 0);
}

WindowObject::WindowObject(std::shared_ptr<DocContext> ctx) : WordObject("Window", ctx) {
  // A window starts with one pane whose special value is 0.
  panes.push_back(std::make_shared<PaneObject>(ctx, this, 0));
  auto self = this;
  viewObject = NewView(ctx, this, nullptr);
  AddProperty("View", [self](com::Args&) { return com::Variant(self->viewObject); });
  AddProperty("Selection", [self](com::Args&) { return com::Variant(self->Selection()); });
  AddProperty("ActivePane", [self](com::Args&) { return com::Variant(self->ActivePane()); });
  AddProperty("Panes", [self](com::Args&) {
    auto ps = NewCollection(self->ctx(), "Panes", [self] {
      std::vector<com::Object> out;
      for (auto& p : self->panes) out.push_back(com::Object(p));
      return out;
    });
    return com::Variant(com::Object(ps));
  });
  AddProperty("Document", [self](com::Args&) { return com::Variant(self->ctx()->Document()); });
  AddProperty("WindowState", [self](com::Args&) { return com::Variant::Long(self->windowState); },
              [self](com::Args&, const com::Variant& v) {
                int s = v.ToLong();
                // WindowState must be between 0 and 2.
                if (s < 0 || s > 2) Raise(err::BadParameter);
                self->windowState = s;
              });
  AddProperty("DocumentMap", [self](com::Args&) { return Bool(self->documentMap); },
              [self](com::Args&, const com::Variant& v) { self->documentMap = v.ToBool(); });
}

com::Object WindowObject::Selection() const {
  return com::Object(panes[activePane]->selection);
}
com::Object WindowObject::ActivePane() const {
  return com::Object(panes[activePane]);
}
com::Object WindowObject::View() const {
  return viewObject;
}

void WindowObject::OpenSplitPane(int special) {
  // A window has at most two panes. With a split already open, only its special value changes.
  if (panes.size() > 1) {
    panes[1]->special = special;
    return;
  }
  panes.push_back(std::make_shared<PaneObject>(ctx(), this, special));
}

void WindowObject::CloseSplitPane() {
  if (panes.size() < 2) return;
  // Panes past the first are dropped and the first pane becomes active.
  panes.resize(1);
  activePane = 0;
}

std::shared_ptr<WindowObject> NewWindow(const std::shared_ptr<DocContext>& ctx) {
  auto w = std::make_shared<WindowObject>(ctx);
  // The new window goes in front of the context's existing windows.
  ctx->windows.insert(ctx->windows.begin(), w);
  return w;
}

com::Object NewOptions(const std::shared_ptr<AppOptions>& options) {
  auto o = std::make_shared<com::DispatchBase>("Options");
  struct Flag {
    const char* name;
    bool AppOptions::*m;
  };
  // These options read and write the shared AppOptions directly through member pointers, without
  // Touch or ViewChanged.
  for (Flag f : {Flag{"PrintHiddenText", &AppOptions::printHiddenText}, Flag{"PrintFieldCodes", &AppOptions::printFieldCodes},
                 Flag{"UpdateFieldsAtPrint", &AppOptions::updateFieldsAtPrint}}) {
    auto m = f.m;
    o->AddProperty(f.name, [options, m](com::Args&) { return Bool((*options).*m); },
                   [options, m](com::Args&, const com::Variant& v) { (*options).*m = v.ToBool(); });
  }
  return com::Object(o);
}

}  // namespace office::word
