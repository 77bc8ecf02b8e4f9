// The Excel model inside the host program: each workbook's Book read from and written to its file,
// the Workbook's and Application's members, and the sheet events.
//
//   int main(int argc, char** argv) {
//     return office::HostMain(argc, argv, office::Host::Excel, office::excel::HostExtension());
//   }
//
// Every change of a workbook's model clears its Saved. A workbook added without a template has
// the sheets "Sheet1" to "Sheet3".
#pragma once
#include <memory>

#include "office/host_main.h"

namespace office::excel {

class BookObjects;

office::HostExtension HostExtension();

// The model objects of a host's workbook; null for a document without them.
std::shared_ptr<BookObjects> ObjectsOf(office::Document& doc);

}  // namespace office::excel
