// Reading back what a suite program saved: a custom property of a document or workbook, as a fresh
// Word or Excel host process opens the file.
#pragma once
#include <string>

#include "com/com.h"
#include "com/dispatch.h"

namespace e2e {

// progId "Word.Application" or "Excel.Application"; the host is quit afterwards. Failures raise.
inline std::string CustomPropertyInFreshHost(const std::string& progId, const std::string& path,
                                             const std::string& name) {
  com::Object host = com::CreateObject(progId);
  const bool word = progId == "Word.Application";
  com::Object doc = host.Get(word ? "Documents" : "Workbooks").ToObject().Call("Open", path).ToObject();
  std::string value = doc.Get("CustomDocumentProperties").ToObject().Call("Item", name).ToObject().Get("Value").ToString();
  doc.Call("Close", false);
  host.Call("Quit");
  return value;
}

}  // namespace e2e
