// Reaping the programs this process starts.
#pragma once
#include <string>

namespace win::process_detail {

// Reaps a started child on a thread of its own when it ends; an abnormal end is first recorded in
// the prefix (ReadAbnormalEnds). hostProgram names it when its process name cannot be read.
void ReapInBackground(int pid, const std::string& hostProgram);

}  // namespace win::process_detail
