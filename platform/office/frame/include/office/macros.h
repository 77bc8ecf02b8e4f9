// Stand-in macro files. The publishers' templates and add-ins (.dot, .xla) hold VBA macros that the
// suite only calls; here such a file declares its macros and what each does, from a fixed set:
//
//   <kz:macros xmlns:kz="urn:kitra:office" title="Vraxexcelvbacommon">
//     <kz:macro name="YRBX2_RunSearch"/>                                     record the call
//     <kz:macro name="GetCount" return="42" type="Long"/>                    ... and return a value
//     <kz:macro name="finalize" raise="1004" description="Bad state"/>      ... and raise an error
//     <kz:macro name="ClientName" property="KZM_Template_Client_Name"/>    ... and return a custom
//   </kz:macros>                                                             property of its document
//
// The element may be the root or sit anywhere inside another document (a flat OpenDocument
// template keeps it beside its body). type: String (default), Long, Double, Boolean. A workbook's own
// macros are also its user-defined functions: a formula calling one gets its value. Every call is
// appended to the host's macro log, <prefix>/office/<host>/macro calls.log: process, file name,
// macro, then each argument as text.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "com/variant.h"
#include "office/host.h"

namespace office {

struct Macro {
  std::string name;
  enum class Effect { Record, Return, Raise, Property } effect = Effect::Record;
  com::Variant value;     // Return
  std::string property;   // Property: the name of a custom document property
  long number = 0;        // Raise
  std::string description;
};

struct MacroFile {
  std::string path;   // Windows path
  std::string name;   // file name with extension
  std::string title;  // the title attribute, else the name without extension
  std::vector<Macro> macros;
  bool valid = false;  // parsed and holding a kz:macros element
};

// Reads a file; false (error set) when it cannot be read or declares no macros element. A file
// holding a macros element with no macro is a valid macro file without macros.
bool LoadMacroFile(const std::string& windowsPath, MacroFile* out, std::string* error);
// The macros element inside a parsed document (the root or anywhere below it); false when none.
// out's path and name are the caller's.
bool ReadMacros(const void* xmlRoot, MacroFile* out);
// The macro of the file that a name reaches: "Name", "Module.Name", "Project.Module.Name"
// (qualifiers ignored), case-insensitive; nullptr when none.
const Macro* FindMacro(const MacroFile& file, const std::string& name);
// Runs it: records the call, then returns its value or raises its error. A Property macro returns
// what property gives for its name (Empty without one).
using PropertyReader = std::function<com::Variant(const std::string& name)>;
com::Variant RunMacro(Host kind, const MacroFile& file, const Macro& macro, const std::vector<com::Variant>& args,
                      const PropertyReader& property = {});

struct MacroCall {
  std::string process, file, macro;
  std::vector<std::string> args;
};
std::vector<MacroCall> ReadMacroCalls(Host kind);
std::string MacroLogPath(Host kind);

}  // namespace office
