// The classes of the system class library, as late-bound objects.
#pragma once
#include <string>

#include "com/variant.h"
#include "xml/dom.h"

namespace syscom {

// A new DOM document object; typeName is what TypeName gives for it.
com::Object NewDocument(const std::string& typeName);
// The object of a node (Nothing for Nothing); a document node gives a document object.
com::Object WrapNode(const xml::Node& node);

com::Object NewFileSystemObject();
// A text stream over an open file (text_stream.cpp). mode: 1 reading, 2 writing, 8 appending.
com::Object OpenTextStream(const std::string& path, int mode, bool create, bool overwrite, int format);

}  // namespace syscom
