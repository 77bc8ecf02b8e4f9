// The CSV client-list reader: one process-wide reader of delimited client lists, with the 12-line
// record form of the TimeSlips 1.0 export.
#pragma once
#include <cstdint>
#include <string>

#include "kzmcommon/api.h"

extern "C" {
// 1 when the file is open; -1 when not (bCSVGetErr tells why). columnNames lists what each column
// holds, separated by commas; it is only read.
std::int32_t KZMAPI hCSVOpen(const char* fileName, const char* columnNames, const char* separator,
                             const char* quote);
int KZMAPI bCSVReadNextRecord(std::int32_t handle);
int KZMAPI bCSVGetFieldValue(std::int32_t handle, const char* fieldName, char* buffer, std::int32_t bufferSize);
int KZMAPI bCSVGetCSZ(std::int32_t handle, char* city, char* state, char* zip, std::int32_t bufferSize);
int KZMAPI bCSVGetErr(std::int32_t handle, char* buffer, std::int32_t bufferSize);
int KZMAPI bCSVSeekToBegin(std::int32_t handle);
void KZMAPI CSVCloseUp(std::int32_t handle);
void KZMAPI CSVIgnoreFirstRow(unsigned char flag);
void KZMAPI CSVTimeSlips10(unsigned char flag);
}

namespace kzmcommon {

constexpr std::size_t kCsvRecordSize = 2048;

// The reader's internal steps, for tests.
// Rewrites a record so that every field is enclosed in the quote character (quote 0: unchanged).
std::string NormaliseQuotes(const std::string& record, char separator, char quote);
// The text of the field at a 0-based column position (-1: empty) of a normalised record.
std::string CsvFieldText(const std::string& record, int position, char separator, char quote);

}  // namespace kzmcommon
