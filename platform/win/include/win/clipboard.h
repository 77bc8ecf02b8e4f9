// The clipboard: one per machine prefix, shared by every process of it (kept in <prefix>/clipboard).
//
// One window (or none) of one process has it open at a time: OpenClipboard fails with
// ERROR_ACCESS_DENIED while another process or thread holds it; a process that ends lets it go.
// Reading and writing data needs it open (ERROR_CLIPBOARD_NOT_OPEN otherwise). Data is set as a
// global memory block (CF_TEXT, CF_DIB, registered formats) or, for CF_BITMAP, as a bitmap handle
// cast to a HANDLE; the clipboard takes the handle over. CF_BITMAP and CF_DIB stand in for each other.
// What GetClipboardData gives belongs to the clipboard and is freed by CloseClipboard: a handle used
// after that is refused (ERROR_INVALID_HANDLE) by the memory and drawing calls.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "win/drawing.h"
#include "win/oldfile.h"
#include "win/types.h"

namespace win {

using HCLIPDATA = void*;  // a HGLOBAL, or a HBITMAP for CF_BITMAP

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_UNICODETEXT = 13;

constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = GMEM_SHARE;

constexpr LONG ERROR_CLIPBOARD_NOT_OPEN = 1418;

inline HCLIPDATA ClipboardHandleOf(HBITMAP bitmap) {
  return reinterpret_cast<HCLIPDATA>(static_cast<std::uintptr_t>(bitmap));
}
inline HBITMAP BitmapOfClipboardHandle(HCLIPDATA handle) {
  return static_cast<HBITMAP>(reinterpret_cast<std::uintptr_t>(handle));
}

// owner: a window handle, or 0 for none. Opening again from the thread that holds it succeeds.
BOOL OpenClipboard(std::uint32_t owner);
// OpenClipboard tried again, as Windows programs do, while another process holds the clipboard: for
// up to about two seconds, every 10 ms.
BOOL OpenClipboardPatiently(std::uint32_t owner);
BOOL CloseClipboard();
// Removes every format and makes the opener the owner.
BOOL EmptyClipboard();
// Replaces that format's data; the handle on success, nullptr on failure (the caller keeps it then).
HCLIPDATA SetClipboardData(UINT format, HCLIPDATA data);
// nullptr when the format is not there (last error 0) or on failure.
HCLIPDATA GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// The format after the given one (0 starts), 0 at the end; the clipboard must be open.
UINT EnumClipboardFormats(UINT format);
// A format number from 0xC000 for a name, the same in every process of the prefix for names equal
// ignoring case; 0 for an empty name (ERROR_INVALID_PARAMETER).
UINT RegisterClipboardFormat(std::string_view name);
// The registered name of a format; 0 when it is not registered.
int GetClipboardFormatName(UINT format, std::string* name);
// Goes up by one with every change of the clipboard's content.
DWORD GetClipboardSequenceNumber();
// The window that emptied it last (0 for none or for no owner window).
std::uint32_t GetClipboardOwner();

}  // namespace win
