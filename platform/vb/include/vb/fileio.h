// VB's numbered file I/O: FreeFile, Open ... For Input/Output/Append/Binary As #n, Line Input #,
// Print #, Input, Get/Put, Seek, EOF, LOF, Close. File numbers belong to the process.
//
// Errors as VB raises them: 52 for a number outside 1..511 or not open, 55 when the number is in use
// (or the file is already open for writing), 54 for an operation the mode does not allow, 62 when
// reading past the end, 53/76/75/70 when the file cannot be opened.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

enum class OpenMode { Input, Output, Append, Binary };

// The lowest unused file number (1..255, or 256..511 with range 1); 67 when none is free.
int FreeFile(int range = 0);

// Open path For mode As #fileNumber. Input needs an existing file; Output creates or empties it;
// Append creates it or continues at its end; Binary creates it when missing and opens it for reading
// and writing (read only when writing is not allowed).
void Open(std::string_view path, OpenMode mode, int fileNumber);
// Close #fileNumber (nothing happens when it is not open); Close with no number closes all.
void Close(int fileNumber);
void Close();

// Line Input #: the next line without its end; a line ends at CR LF, LF or CR.
std::string LineInput(int fileNumber);
// Print #fileNumber, text: the text followed by CR LF (with newLine false, as "Print #n, text;").
void Print(int fileNumber, std::string_view text = {}, bool newLine = true);
// Input(number, #fileNumber): the next bytes (Input and Binary mode); 62 when fewer are left.
std::string Input(long number, int fileNumber);
// Get #n, [position], bytes / Put #n, [position], data (Binary mode; position 1-based, 0 = current).
// Get returns fewer bytes at the end of the file.
std::string Get(int fileNumber, std::size_t length, std::int64_t position = 0);
void Put(int fileNumber, std::string_view data, std::int64_t position = 0);

// EOF(n): True when no more bytes can be read. (VB's name is a C macro.)
bool Eof(int fileNumber);
// LOF(n): the length of the open file in bytes.
std::int64_t LOF(int fileNumber);
// Seek(n): the 1-based position of the next read or write; Seek #n, position moves it.
std::int64_t Seek(int fileNumber);
void Seek(int fileNumber, std::int64_t position);

}  // namespace vb
