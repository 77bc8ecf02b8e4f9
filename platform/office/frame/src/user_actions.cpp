#include "office/user_actions.h"

#include <QRect>

#include "office/application.h"
#include "office/command_bars.h"
#include "office/command_bars_widget.h"
#include "office/document_view.h"
#include "office/documents.h"

namespace office {

namespace {

// A member of the Application the model may have added (Selection, ActiveSheet, Range); Nothing
// when it has none.
com::Variant ModelMember(Application& app, const char* name, std::vector<com::Arg> args = {}) {
  if (app.GetIDOfName(name) == com::DISPID_UNKNOWN) return com::Variant::Nothing();
  return com::Invoke(app.Me(), name, com::DISPATCH_PROPERTYGET | com::DISPATCH_METHOD, std::move(args));
}

std::vector<std::string> PathOf(com::Args& a) {
  std::vector<std::string> path;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!a.IsMissing(i)) path.push_back(a.String(i));
  return path;
}

}  // namespace

std::shared_ptr<Document> WindowInUse(Application& app, const std::string& name) {
  auto d = app.documents().Find(name);
  if (!d) com::RaiseError(com::err::SubscriptOutOfRange, "UserActions", "no window of " + name);
  if (d != app.documents().active())
    com::RaiseError(com::err::InvalidProcedureCall, "UserActions", "the window of " + name + " is not the active one");
  return d;
}

UserActions::UserActions(Application* app) : DispatchBase("UserActions"), app_(app) {
  const bool word = app->kind() == Host::Word;
  auto doc = [this](com::Args& a) {
    auto d = app_->documents().Find(a.String(0));
    if (!d) com::RaiseError(com::err::SubscriptOutOfRange, "UserActions", "no window of " + a.String(0));
    return d;
  };
  AddMethod("ActivateWindow", [doc](com::Args& a) {
    doc(a)->Activate();
    return com::Variant();
  }, {"Document"});
  AddMethod("Open", [this](com::Args& a) { return com::Variant(app_->documents().Open(a.String(0), false)->Me()); },
            {"Path"});
  AddMethod("Save", [doc](com::Args& a) { return com::Variant(doc(a)->Save()); }, {"Document"});
  AddMethod("SaveAs", [doc](com::Args& a) {
    const std::string path = a.String(1);
    return com::Variant(doc(a)->SaveAsChosen([&path] { return path; }));
  }, {"Document", "Path"});
  AddMethod("Close", [doc](com::Args& a) {
    return com::Variant(doc(a)->CloseByUser());
  }, {"Document"});
  AddMethod("Print", [doc](com::Args& a) { return com::Variant(doc(a)->PrintWithDialog()); }, {"Document"});
  auto target = [this](com::Args& a) {
    return a.IsMissing(1) ? ModelMember(*app_, "Selection") : ModelMember(*app_, "Range", {a.String(1)});
  };
  AddMethod("Select", [this, word, target](com::Args& a) {
    auto d = WindowInUse(*app_, a.String(0));
    if (word) app_->RaiseEvent("WindowSelectionChange", ModelMember(*app_, "Selection"));
    else d->RaiseSheetEvent("SheetSelectionChange", ModelMember(*app_, "ActiveSheet"), target(a));
    return com::Variant();
  }, {"Document", "Address"});
  AddMethod("RightClick", [this, word, target](com::Args& a) {
    auto d = WindowInUse(*app_, a.String(0));
    bool cancel = false;
    if (word) app_->RaiseEvent("WindowBeforeRightClick", ModelMember(*app_, "Selection"), com::ByRef(cancel));
    else d->RaiseSheetEvent("SheetBeforeRightClick", ModelMember(*app_, "ActiveSheet"), target(a), com::ByRef(cancel));
    return com::Variant(cancel);
  }, {"Document", "Address"});
  if (!word) {
    AddMethod("DoubleClick", [this](com::Args& a) {
      auto d = WindowInUse(*app_, a.String(0));
      bool cancel = false;
      d->RaiseSheetEvent("SheetBeforeDoubleClick", ModelMember(*app_, "ActiveSheet"),
                         ModelMember(*app_, "Range", {a.String(1)}), com::ByRef(cancel));
      return com::Variant(cancel);
    }, {"Document", "Address"});
    AddMethod("EnterCellEditMode", [this](com::Args&) {
      app_->commandBars().EnterCellEditMode();
      return com::Variant();
    });
    AddMethod("LeaveCellEditMode", [this](com::Args&) {
      app_->commandBars().LeaveCellEditMode();
      return com::Variant();
    });
  }
  AddMethod("ClickControl", [this](com::Args& a) { return com::Variant(app_->commandBars().Click(PathOf(a))); });
  AddMethod("OpenPopup", [this](com::Args& a) { return com::Variant(app_->commandBars().OpenPopup(PathOf(a))); });
  AddMethod("ScreenRect", [this](com::Args& a) {
    QRect r;
    if (auto d = app_->documents().active())
      if (DocumentView* v = d->view(); v && v->bars()) r = v->bars()->Locate(PathOf(a));
    return com::Variant::Array({com::Variant(r.left()), com::Variant(r.top()), com::Variant(r.left() + r.width()),
                                com::Variant(r.top() + r.height())});
  });
  AddMethod("DeleteBar", [this](com::Args& a) { return com::Variant(app_->commandBars().UserDeleteBar(a.String(0))); },
            {"Name"});
  AddMethod("ShowBar", [this](com::Args& a) {
    return com::Variant(app_->commandBars().UserSetVisible(a.String(0), a.Bool(1, true)));
  }, {"Name", "Visible"});
  AddMethod("MoveBar", [this](com::Args& a) {
    return com::Variant(app_->commandBars().UserMoveBar(a.String(0), a.Long(1), a.Long(2)));
  }, {"Name", "Left", "Top"});
  AddMethod("DockBar", [this](com::Args& a) {
    return com::Variant(app_->commandBars().UserDockBar(a.String(0), a.Long(1)));
  }, {"Name", "Position"});
}

}  // namespace office
