// The Word model in the host program: each document's model over its file, the Word members of
// the Document and its window, and the Word members of the Application.
//
//   int main(int argc, char** argv) {
//     return office::HostMain(argc, argv, office::Host::Word, office::word::HostExtension());
//   }
#pragma once
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "office/host_main.h"
#include "office/word/objects.h"

namespace office::word {

class DocumentWidget;

// The model of one host document: reads its part of the file on load, writes it before every save,
// and clears the document's Saved on every change.
class DocumentModel : public office::DocumentModel {
 public:
  DocumentModel(office::Document& doc, std::shared_ptr<AppOptions> options);
  void Load(office::DocumentFile& file) override;
  void Store(office::DocumentFile& file) override;
  // The window's content: the document drawn in print layout (office/word/document_widget.h).
  QWidget* CreateView(QWidget* parent) override;
  void RefreshView(QWidget* view) override;
  // The command bars' Edit and formatting commands, on the window's selection (DocumentWidget::RunCommand);
  // Undo and Redo without a window.
  bool RunCommand(const std::string& action) override;
  // The pages as the window lays them out, with the print options (printing.cpp).
  office::PrintPages Pages() override;
  int CurrentPage() override;
  const std::shared_ptr<DocContext>& ctx() const { return ctx_; }
  const std::shared_ptr<WindowObject>& window() const { return window_; }

 private:
  office::Document& doc_;
  std::shared_ptr<DocContext> ctx_;
  std::shared_ptr<WindowObject> window_;
  QPointer<DocumentWidget> widget_;  // the window's content, on a display
  void AddPrintMembers();
};

// The Word model of a host document (nullptr for a document without one).
DocumentModel* ModelOf(office::Document& doc);

office::HostExtension HostExtension();

}  // namespace office::word
