/*
 * Ties the Word document model to the shared office host: a DocumentModel builds a DocContext and
 * a model window for each Document, forwards some of the host window's members to that model
 * window, and loads or stores the content. CreateView makes the DocumentWidget; from then on
 * inline places are measured by the widget. It also routes selection changes, the right-click
 * popup, save, open and refusal messages through hooks. Without a view, commands fall back to Undo
 * and Redo on the document object. HostExtension shares one AppOptions among every model it
 * creates and the application members.
 */
#include "office/word/host.h"

#include "office/application.h"
#include "office/command_bars_widget.h"
#include "office/document_view.h"
#include "office/documents.h"
#include "office/word/document_widget.h"
#include "internal.h"
#include "page_layout.h"
#include "win/msgbox.h"

namespace office::word {

void AddApplicationMembers(office::Application& app, const std::shared_ptr<AppOptions>& options);
void ConnectFormatBoxes(office::CommandBarsWidget& bars, const std::shared_ptr<WindowObject>& window, QWidget* document);

namespace {

// The host window's member `name` calls the same member of the model's window.
void Forward(com::DispatchBase& to, const std::shared_ptr<WindowObject>& from, const std::string& name, bool let) {
  // Only writable members get a setter. The getter hands the caller's arguments to the model
  // window's member of the same name, and the setter does a property put through com::Invoke.
  com::DispatchBase::LetFn setter;
  if (let)
    setter = [from, name](com::Args&, const com::Variant& v) {
      com::Invoke(com::Object(from), name, com::DISPATCH_PROPERTYPUT, {com::Arg(v)});
    };
  to.AddProperty(
      name, [from, name](com::Args& a) { return from->InvokeName(name, com::DISPATCH_PROPERTYGET, a); }, setter);
}

// Where an inline object stands (DocContext::placeOf): as the window lays it out, or without a
// window as it would.
std::function<bool(std::uint32_t, long, double*, double*)> PlaceIn(std::weak_ptr<Content> content,
                                                                    QPointer<DocumentWidget> widget) {
  return [content, widget](std::uint32_t story, long pos, double* left, double* top) {
    // Only the main story is placed; other stories report false.
    if (story != kMainStory) return false;
    // While the widget exists it answers from its current layout. Once it is destroyed the
    // QPointer reads null, and each call builds a fresh PageLayout from the content.
    if (widget) return widget->InlinePlace(pos, left, top);
    std::shared_ptr<Content> c = content.lock();
    if (!c) return false;
    layout::PageLayout l;
    l.Update(*c, {});
    return layout::InlinePlace(l, pos, left, top);
  };
}

}  // namespace

DocumentModel::DocumentModel(office::Document& doc, std::shared_ptr<AppOptions> options)
    : doc_(doc), ctx_(std::make_shared<DocContext>()) {
  ctx_->options = std::move(options);
  ctx_->document = doc.shared_from_this();
  // Until CreateView replaces it, placeOf lays out without a window.
  ctx_->placeOf = PlaceIn(ctx_->content, nullptr);
  AddDocumentMembers(doc, ctx_);
  window_ = NewWindow(ctx_);
  com::DispatchBase& w = *doc.window();
  // View, Selection, ActivePane and Panes are read-only on the host window; WindowState and
  // DocumentMap can also be set.
  for (const char* name : {"View", "Selection", "ActivePane", "Panes"}) Forward(w, window_, name, false);
  for (const char* name : {"WindowState", "DocumentMap"}) Forward(w, window_, name, true);
  // where a range is drawn on the screen, in pixels (by reference), as the window shows it now
  w.AddMethod("GetPoint", [this](com::Args& a) {
    // The range is the fifth argument. The first four are by-reference outputs, and anything that
    // is not a range object raises a type mismatch.
    RangeObject* r = a.IsMissing(4) ? nullptr : AsRange(a[4].ToObject());
    if (!r) com::RaiseError(com::err::TypeMismatch);
    // Only a visible widget and a main-story range can be measured; otherwise error 4605 is
    // raised.
    if (!widget_ || !widget_->isVisible() || r->story() != kMainStory)
      throw vb::Error(4605, "Microsoft Word", "This method or property is not available because the object is not shown.");
    // A pending refresh runs first, so the rectangle reflects the current text rather than the
    // last drawn layout.
    if (widget_->refreshPending()) widget_->RefreshNow();
    QRect box = widget_->RangeRect(r->start(), r->end());
    if (box.isEmpty())
      throw vb::Error(4605, "Microsoft Word", "This method or property is not available because the object is not shown.");
    // Only the corner is mapped from viewport to screen coordinates. For example, a box at (20,30)
    // in a viewport whose origin is at screen (100,200) gives a left of 120 and a top of 230.
    const QPoint at = widget_->viewport()->mapToGlobal(box.topLeft());
    a[0] = com::Variant(at.x());
    a[1] = com::Variant(at.y());
    a[2] = com::Variant(box.width());
    a[3] = com::Variant(box.height());
    return com::Variant();
  }, {"ScreenPixelsLeft", "ScreenPixelsTop", "ScreenPixelsWidth", "ScreenPixelsHeight", "obj"});
  AddPrintMembers();
}

void DocumentModel::Load(office::DocumentFile& file) {
  // onChanged is cleared while reading, so filling the content from the file doesn't mark the
  // document unsaved. It is set again afterwards so that later edits do.
  ctx_->content->onChanged = nullptr;
  ReadDocument(*ctx_->content, file);
  office::Document* doc = &doc_;
  ctx_->content->onChanged = [doc] { doc->SetSaved(false); };
}

void DocumentModel::Store(office::DocumentFile& file) { WriteDocument(*ctx_->content, file); }

QWidget* DocumentModel::CreateView(QWidget* parent) {
  auto* w = new DocumentWidget(ctx_, window_, parent);
  // widget_ is kept for GetPoint and RunCommand, and placeOf switches to the widget's own layout.
  widget_ = w;
  ctx_->placeOf = PlaceIn(ctx_->content, w);
  office::Document* doc = &doc_;
  std::shared_ptr<WindowObject> window = window_;
  DocumentWidget::Hooks hooks;
  // the Formatting bar's boxes follow the selection
  office::CommandBarsWidget* bars = nullptr;
  // The boxes are connected only when the parent is an office::DocumentView with command bars;
  // otherwise bars stays null and the hooks skip it.
  if (auto* view = dynamic_cast<office::DocumentView*>(parent)) bars = view->bars();
  if (bars) ConnectFormatBoxes(*bars, window_, w);
  // The combos refresh before WindowSelectionChange is raised with the window's Selection.
  hooks.selectionChanged = [doc, window, bars] {
    if (bars) bars->RefreshCombos();
    doc->app().RaiseEvent("WindowSelectionChange", window->Selection());
  };
  if (bars) hooks.refreshed = [bars] { bars->RefreshCombos(); };
  hooks.rightClick = [doc, window](QPoint at) {
    bool cancel = false;
    com::Object sel = window->Selection();
    // A handler can set cancel to suppress the popup. The document can also close or lose its view
    // during the event, so both are checked before the popup is shown.
    doc->app().RaiseEvent("WindowBeforeRightClick", sel, com::ByRef(cancel));
    if (cancel || doc->closed() || !doc->view()) return;
    const bool inTable = sel.Call("Information", 12).ToBool();
    doc->view()->bars()->ShowPopup(inTable ? "Table Text" : "Text", at);
  };
  // Save errors are shown as a warning box instead of leaving the widget's handler.
  hooks.save = [doc] {
    try {
      doc->SaveByUser();
    } catch (const vb::Error& e) {
      win::MsgBox(e.description(), win::vbExclamation, "Microsoft Word");
    }
  };
  hooks.open = [doc] { doc->app().RunBuiltIn("Open"); };
  // The hook captures the shared content, so the check reads its protection at the time of the
  // refusal.
  hooks.refused = [c = ctx_->content](const vb::Error& e) {
    // A protected part, or a LockedForEditing error while only reading is allowed, gets the
    // locked-selection message; any other refusal shows its own description.
    const bool locked = e.number() == err::ProtectedPart ||
                        (e.number() == err::LockedForEditing && c->state().protection == kAllowOnlyReading);
    win::MsgBox(locked ? "This modification is not allowed because the selection is locked." : e.description(),
                win::vbExclamation, "Microsoft Word");
  };
  w->SetHooks(std::move(hooks));
  return w;
}

void DocumentModel::RefreshView(QWidget* view) { static_cast<DocumentWidget*>(view)->ScheduleRefresh(); }

bool DocumentModel::RunCommand(const std::string& action) {
  // With a view, the widget runs every command. Without one, only Undo and Redo work, through the
  // document object's method of that name, and any other command returns false.
  if (widget_) return widget_->RunCommand(action);
  if (action != "Undo" && action != "Redo") return false;
  ctx_->Document().Call(action);
  return true;
}

// The result is null for a document whose model is not a Word DocumentModel.
DocumentModel* ModelOf(office::Document& doc) { return dynamic_cast<DocumentModel*>(doc.model()); }

office::HostExtension HostExtension() {
  auto options = std::make_shared<AppOptions>();
  office::HostExtension ext;
  ext.createModel = [options](office::Document& doc) -> std::unique_ptr<office::DocumentModel> {
    return std::make_unique<DocumentModel>(doc, options);
  };
  ext.extendApplication = [options](office::Application& app) { AddApplicationMembers(app, options); };
  return ext;
}

}  // namespace office::word
