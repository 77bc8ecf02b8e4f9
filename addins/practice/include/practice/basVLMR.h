// basVLMR: the add-in's module state (one copy per process, shared by Connect and ExcelConnect)
// and the small late-bound helpers the routines share.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "com/dispatch.h"
#include "vb/quietly.h"

namespace basVLMR {

// The host of the call in progress is Word (every entry point of Connect sets it, every entry
// point of ExcelConnect clears it).
extern bool bIsWord;
// Printing with headers and footers (true after Word connects).
extern bool bPrintHeaderFooters;

// A one-shot flag of the save handlers, tied to the document it was set for: a save of another
// document neither sees nor consumes it. A flag set without a document (no host, no active
// document) holds for the next save of any document. The flag does not keep its document: once
// the host has freed it (closed without a save), the flag holds for no document.
class DocumentFlag {
 public:
  void Set(const com::Object& doc);
  // Set, and for that document.
  bool For(const com::Object& doc) const;
  bool IsSet() const { return on_; }
  void Clear();
  // Clears the flag when it holds for the document.
  void ConsumeFor(const com::Object& doc);

 private:
  bool on_ = false;
  bool anyDocument_ = false;
  std::weak_ptr<com::Dispatch> doc_;
};

// The coming save goes through without the add-in's own Save As.
extern DocumentFlag bSuppressSaveAs;
// The next DocumentBeforeSave processes the document although it is not about to close.
extern DocumentFlag bSaveFlag;

// True when the two references are one document (the same object, or the same full name).
bool SameDocument(const com::Object& a, const com::Object& b);

// VB's On Error Resume Next for one step: vb::Quietly; false when it raised.
inline bool Try(const std::function<void()>& fn) { return vb::Quietly(fn); }

// The host's active document (Word) or workbook (Excel); Nothing when there is none or on error.
com::Object ActiveDocumentOrNothing(const com::Object& app);

// Word's ProtectionType (-1 none).
long ProtectionType(const com::Object& doc);


// Saves a workbook with the host's events off; they are on again afterwards in every case.
void SaveWithEventsOff(const com::Object& app, const com::Object& wb);

// The add-in's Images folder: the add-ins folder followed by "Images\".
std::string ImagesFolder();

}  // namespace basVLMR
