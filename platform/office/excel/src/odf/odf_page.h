// A worksheet's page set-up in the file: the page style of its table (a style:master-page with its
// header and footer, over a style:page-layout), and its print ranges, as spreadsheets keep them.
#pragma once
#include <libxml/tree.h>
#include <map>
#include <string>
#include <vector>

#include "office/excel/model.h"

namespace office::excel::odf {

// The set-up of each master page of the document that holds root, by its style:name.
std::map<std::string, PageSetup> ReadPageStyles(xmlNodePtr root);
// A header's or footer's region (or a header without regions) as Excel's codes.
std::string RegionCodes(xmlNodePtr region);

// Writes the page styles of a book's sheets into the document of automatic (its page layouts there,
// its master pages in office:master-styles): one for each sheet whose set-up changed since it was
// read (or that has none of the file's); the others keep the file's. Page styles an earlier write
// made and no sheet uses any more go. The master page's name for each sheet, by sheet id.
std::map<int, std::string> WritePageStyles(const Book& book, xmlNodePtr automatic);

// The print area as table:print-ranges ("Sheet1.A1:Sheet1.F20 ...") and back; "" and no areas when
// none or unreadable.
std::string PrintRangesOf(const std::string& sheetName, const std::vector<Rect>& areas);
std::vector<Rect> ReadPrintRanges(const std::string& ranges);

}  // namespace office::excel::odf
