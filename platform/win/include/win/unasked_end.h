// Ends of a process that nobody asked for leave a line in a log file: a fatal signal (a fault:
// SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS; SIGABRT: abort(), a failed heap check of the C
// library, a failed assertion; the limits' SIGXCPU and SIGXFSZ, unless ignored), std::terminate
// (an uncaught exception) and, in a sanitizer build, a sanitizer's report.
// An exit, SIGTERM, SIGINT, SIGHUP and SIGKILL are ends asked for and write nothing.
//
// The line is "<before><date> <time> <after><what ended it>\r\n", the date and time of the end as
// the short date and long time formats write them ("12/16/2026 10:30:05 PM"). The file's path and
// the line's texts are made ready by LogUnaskedEnds; the signal handler only formats the time into
// a buffer of its own and writes the line with one write(2) (O_APPEND; the file and its missing
// folders created, 0600 and 0700). Then the end goes on as it would have: the handler that was
// there before (a sanitizer's), else the signal's default action, so the process ends with the same
// signal or status.
#pragma once
#include <string_view>

namespace win {

// Sets the log (a Windows path) and the line's texts; the first call installs the handlers, a later
// one replaces the log and the texts. False when the path cannot be mapped or is too long.
bool LogUnaskedEnds(std::string_view logFile, std::string_view before, std::string_view after);

// Whether LogUnaskedEnds is in force in this process.
bool LoggingUnaskedEnds();

}  // namespace win
