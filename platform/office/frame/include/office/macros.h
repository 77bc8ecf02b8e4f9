// Stand-in macro files. The publishers' templates and add-ins (.dot, .xla) hold VBA macros that the
// suite only calls; here such a file declares its macros and what each does, from a fixed set:
//
//   <kz:macros xmlns:kz="urn:kitra:office" title="Vraxexcelvbacommon">
//     <kz:macro name="YRBX2_RunSearch"/>                                     record the call
//     <kz:macro name="GetCount" return="42" type="Long"/>                    ... and return a value
//     <kz:macro name="finalize" raise="1004" description="Bad state"/>      ... and raise an error
//   </kz:macros>
//
// The element may be the root or sit anywhere inside another document (a flat OpenDocument
// template keeps it beside its body). type: String (default), Long, Double, Boolean. Every call is
// appended to the host's macro log, <prefix>/office/<host>/macro calls.log: process, file name,
// macro, then each argument as text.
#pragma once
#include <string>
#include <vector>

#include "com/variant.h"
#include "office/host.h"

namespace office {

struct Macro {
  std::string name;
  enum class Effect { Record, Return, Raise } effect = Effect::Record;
  com::Variant value;     // Return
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
// The macro of the file that a name reaches: "Name", "Module.Name", "Project.Module.Name"
// (qualifiers ignored), case-insensitive; nullptr when none.
const Macro* FindMacro(const MacroFile& file, const std::string& name);
// Runs it: records the call, then returns its value or raises its error.
com::Variant RunMacro(Host kind, const MacroFile& file, const Macro& macro, const std::vector<com::Variant>& args);

struct MacroCall {
  std::string process, file, macro;
  std::vector<std::string> args;
};
std::vector<MacroCall> ReadMacroCalls(Host kind);
std::string MacroLogPath(Host kind);

}  // namespace office
