#include "office/word/host.h"

#include "office/application.h"
#include "office/documents.h"
#include "internal.h"

namespace office::word {

void AddApplicationMembers(office::Application& app, const std::shared_ptr<AppOptions>& options);

namespace {

// The host window's member `name` calls the same member of the model's window.
void Forward(com::DispatchBase& to, const std::shared_ptr<WindowObject>& from, const std::string& name, bool let) {
  com::DispatchBase::LetFn setter;
  if (let)
    setter = [from, name](com::Args&, const com::Variant& v) {
      com::Invoke(com::Object(from), name, com::DISPATCH_PROPERTYPUT, {com::Arg(v)});
    };
  to.AddProperty(
      name, [from, name](com::Args& a) { return from->InvokeName(name, com::DISPATCH_PROPERTYGET, a); }, setter);
}

}  // namespace

DocumentModel::DocumentModel(office::Document& doc, std::shared_ptr<AppOptions> options)
    : doc_(doc), ctx_(std::make_shared<DocContext>()) {
  ctx_->options = std::move(options);
  ctx_->document = doc.shared_from_this();
  AddDocumentMembers(doc, ctx_);
  window_ = NewWindow(ctx_);
  com::DispatchBase& w = *doc.window();
  for (const char* name : {"View", "Selection", "ActivePane", "Panes"}) Forward(w, window_, name, false);
  for (const char* name : {"WindowState", "DocumentMap"}) Forward(w, window_, name, true);
}

void DocumentModel::Load(office::DocumentFile& file) {
  ctx_->content->onChanged = nullptr;
  ReadDocument(*ctx_->content, file);
  office::Document* doc = &doc_;
  ctx_->content->onChanged = [doc] { doc->SetSaved(false); };
}

void DocumentModel::Store(office::DocumentFile& file) { WriteDocument(*ctx_->content, file); }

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
