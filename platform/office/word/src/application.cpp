// The Word members of the host's Application.
#include "office/application.h"
#include "office/documents.h"
#include "office/word/host.h"
#include "internal.h"

namespace office::word {

namespace {

// Looks up the active document's Word model, raising error 4248 both when no document is active
// and when the active one has no model.
DocumentModel& ActiveModel(office::Application& app) {
  std::shared_ptr<office::Document> doc = app.documents().active();
  DocumentModel* model = doc ? ModelOf(*doc) : nullptr;
  if (!model) throw vb::Error(4248, "Microsoft Word", "This command is not available because no document is open.");
  return *model;
}

}  // namespace

void AddApplicationMembers(office::Application& app, const std::shared_ptr<AppOptions>& options) {
  office::Application* a = &app;
  // One Options object is built here, and every read of Options returns that same object.
  com::Object optionsObject = NewOptions(options);
  app.AddProperty("Options", [optionsObject](com::Args&) { return com::Variant(optionsObject); });
  // The active document is looked up again on each read, so Selection follows document switches.
  app.AddProperty("Selection", [a](com::Args&) { return com::Variant(ActiveModel(*a).window()->Selection()); });
  // There are 72 points per inch, so 1.5 inches gives 108.
  app.AddMethod("InchesToPoints", [](com::Args& args) { return com::Variant(args.Double(0) * 72.0); },
                {"Inches As Single"});
}

}  // namespace office::word
