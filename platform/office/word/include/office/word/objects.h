// The Word object model over a Content: what a host's Document, Window and Application expose.
//
//   auto doc = std::make_shared<office::word::DocContext>();       // owns the Content
//   office::word::AddDocumentMembers(hostDocument, doc);           // Tables, Styles, Fields, ...
//   auto window = office::word::NewWindow(doc);                    // View, Panes, Selection
//   window->Selection().Call("TypeText", "Hello");
//
// Every changing call of these objects is one undo record; Content::onChanged tells the host.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "office/document_file.h"
#include "office/word/model.h"
#include "office/word/odf_text.h"

namespace office {
class DocumentFile;
}

namespace office::word {

class WindowObject;

// Application-wide options (Options.PrintHiddenText, ...).
struct AppOptions {
  bool printHiddenText = false;
  bool printFieldCodes = false;
  bool updateFieldsAtPrint = false;
};

// What the objects of one document share.
struct DocContext : std::enable_shared_from_this<DocContext> {
  DocContext();
  std::shared_ptr<Content> content;
  std::shared_ptr<AppOptions> options;
  // The host's Document object (Document and Parent members of the objects).
  std::weak_ptr<com::Dispatch> document;
  // The windows on the document; the first is the active one.
  std::vector<std::weak_ptr<WindowObject>> windows;
  // Reads a document file (InsertFile); the default reads a flat ODF text through the serializer.
  // Raises 5174 when the file is missing.
  std::function<std::shared_ptr<Content>(const std::string& windowsPath)> readDocument;
  // Where the window lays out the inline object at a position: in points from its paragraph's left
  // edge and first line's top (a floating shape made from an inline picture stays there); false when
  // it is not laid out. Unset: not known.
  std::function<bool(std::uint32_t story, long pos, double* left, double* top)> placeOf;
  // Called after a window's View setting or a selection changed (the window draws it again).
  std::function<void()> onViewChanged;
  void ViewChanged() const {
    if (onViewChanged) onViewChanged();
  }

  com::Object Document() const;
  // The selection of the active window; Nothing without a window.
  com::Object ActiveSelection() const;
};

// The objects' common base: members whose calls are one undo record each.
class WordObject : public com::DispatchBase {
 public:
  WordObject(std::string typeName, std::shared_ptr<DocContext> ctx);
  void Method(std::string name, MethodFn fn, std::vector<std::string> params = {});
  void Prop(std::string name, MethodFn get, LetFn let = {}, std::vector<std::string> params = {});
  const std::shared_ptr<DocContext>& ctx() const { return ctx_; }
  Content& content() const { return *ctx_->content; }

 private:
  std::shared_ptr<DocContext> ctx_;
};

// Adds the Word members to a host's Document object: Content, Range, Paragraphs, Tables, Styles,
// Fields, Variables, Bookmarks, Endnotes, Footnotes, Comments, Shapes, InlineShapes, Sections,
// Revisions, TrackRevisions, ShowRevisions, PrintRevisions, AcceptAllRevisions, ProtectionType,
// Protect, Unprotect, Undo, UndoClear, StoryRanges.
void AddDocumentMembers(com::DispatchBase& document, const std::shared_ptr<DocContext>& ctx);

// A Range over [start, end) of a story.
com::Object NewRange(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end);

// A pane: its own View and Selection.
class PaneObject;

// A document window: View (of the active pane), Panes, ActivePane, Selection, WindowState,
// DocumentMap, Document. The host adds Activate, Close, Caption, ... to it.
class WindowObject : public WordObject {
 public:
  explicit WindowObject(std::shared_ptr<DocContext> ctx);
  com::Object Selection() const;
  com::Object ActivePane() const;
  com::Object View() const;
  int windowState = 0;  // 0 normal, 1 maximised, 2 minimised
  bool documentMap = false;
  std::vector<std::shared_ptr<PaneObject>> panes;
  std::size_t activePane = 0;
  com::Object viewObject;
  void OpenSplitPane(int special);
  void CloseSplitPane();
};
std::shared_ptr<WindowObject> NewWindow(const std::shared_ptr<DocContext>& ctx);

// The Options object over application-wide options.
com::Object NewOptions(const std::shared_ptr<AppOptions>& options);

}  // namespace office::word
