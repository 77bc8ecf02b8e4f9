// The workbook model of the host: the Book of each Workbook over its file, and the members the
// model adds to the Workbook and the Application.
#include "office/excel/host_model.h"

#include <cctype>

#include "office/application.h"
#include "office/documents.h"
#include "office/excel/objects.h"
#include "office/excel/odf_spreadsheet.h"

namespace office::excel {

namespace {

using com::Args;
using com::Variant;

constexpr int xlTemplate = 17;

// "Book1", "Book2"...: the names of workbooks added without a template.
bool UntitledBook(const Document& doc) {
  const std::string& n = doc.name();
  if (!doc.path().empty() || n.size() <= 4 || n.compare(0, 4, "Book") != 0) return false;
  for (std::size_t i = 4; i < n.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
  return true;
}

class WorkbookModel : public DocumentModel {
 public:
  WorkbookModel(Document& doc, std::shared_ptr<FindState> find) : doc_(doc), objects_(std::make_shared<BookObjects>()) {
    objects_->find = std::move(find);
    objects_->application = doc.app().Me().ptr();
    objects_->workbook = doc.Me().ptr();
    Document* d = &doc;
    objects_->name = [d] { return d->name(); };
    objects_->sheetActivated = [d, this](Sheet* s) {
      d->app().RaiseEvent("SheetActivate", objects_->SheetObject(s));
    };
  }

  void Load(DocumentFile& file) override {
    Book& book = objects_->book();
    book.changed = nullptr;
    ReadSpreadsheet(book, file);
    if (UntitledBook(doc_) && book.sheets.size() == 1 && book.sheets[0]->cells().empty()) {
      book.addSheet("Sheet2");
      book.addSheet("Sheet3");
    }
    if (book.sheets.empty()) book.addSheet("Sheet1");
    if (!book.active()) book.activeSheet = book.sheets.front()->id();
    Document* d = &doc_;
    book.changed = [d] { d->SetSaved(false); };
  }

  void Store(DocumentFile& file) override { WriteSpreadsheet(objects_->book(), file); }

  const std::shared_ptr<BookObjects>& objects() const { return objects_; }

 private:
  Document& doc_;
  std::shared_ptr<BookObjects> objects_;
};

// Excel's own SaveAs and Close in place of the frame's generic ones.
void AddFileMembers(Document& doc) {
  Document* d = &doc;
  doc.AddMethod("SaveAs", [d](Args& a) {
    std::string target = a.IsMissing(0) ? d->name() : a.String(0);
    bool asTemplate = !a.IsMissing(1) && a.Long(1) == xlTemplate;
    d->SaveAs(target, asTemplate);
    return Variant();
  }, {"Optional Filename", "Optional FileFormat", "Optional Password", "Optional WriteResPassword",
      "Optional ReadOnlyRecommended", "Optional CreateBackup", "Optional AccessMode", "Optional ConflictResolution",
      "Optional AddToMru", "Optional TextCodepage", "Optional TextVisualLayout", "Optional Local"});
  doc.AddMethod("Close", [d](Args& a) {
    int choice = a.IsMissing(0) ? -2 : (a.Bool(0) ? -1 : 0);
    if (choice == -1 && !a.IsMissing(1) && !d->saved()) {
      if (!d->SaveAs(a.String(1), false)) return Variant();
    }
    d->Close(choice);
    return Variant();
  }, {"Optional SaveChanges", "Optional Filename", "Optional RouteWorkbook"});
}

}  // namespace

std::shared_ptr<BookObjects> ObjectsOf(Document& doc) {
  auto* m = dynamic_cast<WorkbookModel*>(doc.model());
  return m ? m->objects() : nullptr;
}

office::HostExtension HostExtension() {
  auto find = std::make_shared<FindState>();
  office::HostExtension e;
  e.createModel = [find](Document& doc) -> std::unique_ptr<DocumentModel> {
    auto model = std::make_unique<WorkbookModel>(doc, find);
    AddWorkbookMembers(doc, model->objects());
    AddFileMembers(doc);
    return model;
  };
  e.extendApplication = [](Application& app) {
    Application* a = &app;
    AddApplicationMembers(app, [a]() -> std::shared_ptr<BookObjects> {
      auto doc = a->documents().active();
      return doc ? ObjectsOf(*doc) : nullptr;
    });
  };
  return e;
}

}  // namespace office::excel
