// Starting programs from a Windows command line, never through a shell.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace win {

// ShowWindow commands, handed to the started program as its start-up show state.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOWMINNOACTIVE = 7;

// The argument vector of a command line as Windows programs split it (CommandLineToArgvW): the
// program name runs to the next blank, or from a quote to the next quote; the arguments are
// separated by blanks and tabs, a quote starts or ends a quoted part, "" inside a quoted part is a
// quote, 2n backslashes before a quote give n backslashes, 2n+1 give n and a literal quote, other
// backslashes are kept. A quote left open runs to the end of the line.
std::vector<std::string> CommandLineToArgv(std::string_view commandLine);

// The program a name stands for, as CreateProcess searches: a name with a folder is taken as it is;
// a bare name is looked for in the running program's folder, the system folders and then the
// folders of the machine's search path, never in the current folder (the safe search order) (the "Path" value of
// HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment, %SystemRoot% expanded). ".exe"
// is added to a name without extension; a name with a folder is then also taken as it is (a host
// program has no extension). "" when not found (ERROR_FILE_NOT_FOUND).
std::string SearchProgram(std::string_view name);

// The program of a command line and its arguments, as CreateProcess reads the line: a quoted program
// name is searched as SearchProgram does; an unquoted one with blanks is taken at the first blank
// after which it names a program ("C:\Program Files\x.exe a" tries "C:\Program", then
// "C:\Program Files\x.exe"). The arguments are split as CommandLineToArgv splits them. The program's
// full Windows path, "" when none is found (ERROR_FILE_NOT_FOUND; ERROR_INVALID_PARAMETER for an empty
// line), the arguments then left empty.
std::string ParseCommandLine(std::string_view commandLine, std::vector<std::string>* arguments);

// Starts the program of a command line with its arguments (CreateProcess), found as ParseCommandLine
// finds it.
// The show command travels to the program as KITRA_STARTUP_SHOW. The process id, 0 on failure
// (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED for a file that cannot run,
// ERROR_INVALID_PARAMETER for an empty line). The caller does not wait: a thread of this process
// reaps the program when it ends, and an abnormal end is recorded in the prefix (ReadAbnormalEnds).
DWORD StartProgram(std::string_view commandLine, int showCommand);

// A program started by a process of the prefix (StartProgram, ShellExecute's opener) that ended with
// a signal or a non-zero exit code. The records are kept in <prefix>/processes/ended.log, one line
// each, written before the program is reaped.
struct AbnormalEnd {
  std::string name;  // the process's name as the system lists it ("KZMKitra.exe")
  int pid = 0;
  int status = 0;    // exit code, or 128 + signal
  int parent = 0;    // the process that started it
};
// The abnormal ends recorded in the prefix so far, oldest first.
std::vector<AbnormalEnd> ReadAbnormalEnds();

}  // namespace win
