// Windows side: the system calls that tests replace to inject short and
// failed writes, and the console control handler that tests call as the
// system would. Internal to runtime/os/windows/.
#pragma once

#include <windows.h>

namespace runtime::os::detail {
using WriteFileCall = BOOL(WINAPI*)(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
extern WriteFileCall s_write_file;

// What SetConsoleCtrlHandler installs. The system calls it on a thread of
// its own; for the console's close, log-off and shut-down it does not return.
BOOL WINAPI on_console_event(DWORD event);
}  // namespace runtime::os::detail
