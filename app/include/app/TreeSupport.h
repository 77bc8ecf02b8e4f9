// TreeSupport: the main window's tree of product groups, products, chapters and templates and its
// list bar of product groups, built from the product status and the library catalogues
// "KZM Library.xml"; node lookup back into the catalogues, the clicked node's description, and the
// file search the images and other callers use.
//
// Node keys: a group's key is its title; a catalogue entry's key is its Guid, followed, when the
// product year brings its own catalogue, by a grave accent and that catalogue's full path. Tags hold
// the node kind as text.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ui/listbar.h"
#include "ui/treeview.h"
#include "xml/dom.h"

namespace TreeSupport {

inline constexpr const char* NodeKindProduct = "1";   // product group or product
inline constexpr const char* NodeKindFolder = "2";    // chapter
inline constexpr const char* NodeKindDocument = "3";  // template

// The product status of the main tree: built by the first main-tree load, kept until released.
extern std::optional<xml::Document> g_objStatusDOM;
// The shared library catalogue (add-ins folder "TreeData\KZM Library.xml"), loaded once and kept.
extern std::optional<xml::Document> g_objLibraryDOM;
// The list bar's groups and both image collections are filled.
extern bool g_bListBarLoaded;

// Builds the tree (and, given one, the list bar). listBar is null for the all-offerings tree.
// bRefresh: the list bar and the images are filled anew. A failure is reported under
// "TreeSupport.LoadTree" and ends the process.
void LoadTree(ui::TreeControl& tree, ui::ListBar* listBar, bool bAllOfferings, bool bRefresh);

// Adds the status ProductGroup elements (and what they hold) below parentKey ("" at the top).
// compare: the comparison copy of the status for the current-only view (Nothing: the groups' own
// document). A failure is reported under "TreeSupport.LoadProductGroups" and ends the process.
void LoadProductGroups(const xml::NodeList& groups, ui::TreeControl& tree, ui::ListBar* listBar, bool bAllOfferings,
                       const xml::Node& compare, const std::string& parentKey);

// Adds the Folder and Document children of a catalogue element below parentKey, each with its own
// children. A failure is reported under "TreeSupport.LoadTreeDocuments"; the rest of the element's
// children are skipped and the caller goes on.
void LoadTreeDocuments(ui::TreeControl& tree, const xml::Node& element, const std::string& parentKey,
                       const std::string& keySuffix);

// One image per "*.ico" of the add-ins folder's "Images\" (key: the file name), the branded picture
// of each. LoadListBarImages clears the list bar's collection first; LoadTreeImages does not clear.
void LoadTreeImages(ui::TreeControl& tree);
void LoadListBarImages(ui::ListBar& listBar);

// Index of the image with that key (any case), -1 when none.
long TreeImageIndex(ui::TreeControl& tree, const std::string& imageKey);
long ListBarImageIndex(ui::ListBar& listBar, const std::string& imageKey);

// For the clicked node: the main window's New tool enabled for a template only, and the entry's
// description (ampersands doubled) in its label lblDesc. Nothing of the window when there is none.
void ShowNodeDescription(const ui::TreeNode& node);

// The catalogue element of a folder or template node; Nothing for products, groups and keys that
// match nothing.
void GetLibraryNode(const ui::TreeNode& node, xml::Node& libraryNode);
xml::Node GetLibraryNode(const ui::TreeNode& node);

// The catalogue document of a node key: the own catalogue named after the grave accent (loaded
// anew each time; ownCatalogue true) or the shared one. identifier: the Guid part of the key.
xml::Document ResolveNodeKey(const std::string& nodeKey, std::string& identifier, bool& ownCatalogue);

// True when the kept status lists a disclosure-library product year in a top-level group.
bool HasVQNProducts();
// Forgets the kept status: the next load scans the registry again.
void ResetProductStatus();
// Releases the kept status and the shared catalogue.
void ReleaseTreeDocuments();

// Appends to files (and counts in count) the full path, first character upper-cased, of every
// file matching folder + pattern ("." and ".." and folders left out); a non-empty text keeps only
// files containing it (exclude: only files not containing it). recurse: the sub-folders likewise,
// in the order the system lists them. folder ends in a backslash.
void FindFiles(const std::string& folder, const std::string& pattern, const std::string& text, bool exclude,
               std::vector<std::string>& files, long& count, bool recurse);
// True when the file's whole content holds the text, ignoring case; false on any error.
bool FileContains(const std::string& path, const std::string& text);

}  // namespace TreeSupport
