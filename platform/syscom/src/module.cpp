// The library's classes, each ProgID registered on its own class ID so that any one of them can be
// removed without the others.
#include "com/server.h"
#include "syscom.h"

namespace {

// Every class gets its description and the threading model "Both".
com::ClassInfo Class(const char* clsid, const char* progId, const char* description,
                     std::function<com::Object()> create) {
  com::ClassInfo c = com::ClassOf(clsid, progId, std::move(create));
  c.description = description;
  c.threadingModel = "Both";
  return c;
}

com::ClassInfo Dom(const char* clsid, const char* progId, const char* description, const char* typeName) {
  std::string t = typeName;
  // The type name is copied into a string owned by the factory, which returns a new document for
  // each call.
  return Class(clsid, progId, description, [t] { return syscom::NewDocument(t); });
}

com::InprocModule& Module() {
  // Built on the first call and the same module returned after that.
  static com::InprocModule m({
      Dom("{AF577450-F823-4105-B682-C81BCAF0BCC0}", "MSXML2.DOMDocument.5.0", "XML DOM Document 5.0", "DOMDocument50"),
      Dom("{A828FAEA-8088-4831-95CD-AB5FC24DDDB9}", "MSXML2.DOMDocument.4.0", "XML DOM Document 4.0", "DOMDocument40"),
      Dom("{E772C6F0-767E-4D1B-BF59-8F096BAD010F}", "MSXML2.DOMDocument.3.0", "XML DOM Document 3.0", "DOMDocument30"),
      Dom("{BDBB0310-6CD0-4E17-9906-C6F141CEA7AD}", "MSXML2.DOMDocument.2.6", "XML DOM Document 2.6", "DOMDocument26"),
      Dom("{7F5FFCA6-4C59-4C37-92C0-DA74BDF2D54D}", "MSXML2.DOMDocument", "XML DOM Document", "DOMDocument"),
      Class("{88FA4A17-BBBC-49CA-BA7C-308C0DC1699B}", "Scripting.FileSystemObject", "FileSystem Object",
            [] { return syscom::NewFileSystemObject(); }),
  });
  return m;
}

}  // namespace

COM_INPROC_ENTRY_POINTS(Module())
