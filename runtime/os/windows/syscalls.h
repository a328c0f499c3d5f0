// Windows side: the system calls that tests replace to inject short and
// failed writes. Internal to runtime/os/windows/.
#pragma once

#include <windows.h>

namespace runtime::os::detail {
using WriteFileCall = BOOL(WINAPI*)(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
extern WriteFileCall s_write_file;
}  // namespace runtime::os::detail
