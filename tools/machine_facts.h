// What kitra-setup records about the machine as a Windows set-up would, and the support files of
// the system-information library that the suite installs beside it.
#pragma once
#include <string>
#include <vector>

// The Windows facts of the prefix's registry (a Windows XP machine with Office 2003, the host's
// processor and maker) and C:\boot.ini. Values already there are kept.
void WriteMachineFacts();

// A file the suite installed: its Windows folder and name.
struct ShippedFile {
  std::string folder;
  std::string name;
};

// Writes the scan definition "KZMSysIn.txt", the support texts "KZMSysSupport.txt" and
// "ZMRSysSupport.txt" and the shipped-file list "KZMSysCAB.txt" (the files as installed: date,
// time, size and version) into the add-ins folder. False when a file cannot be written.
bool InstallSystemInfoFiles(const std::vector<ShippedFile>& shipped);
