// Windows side: appending to a file by name.
// Only CreateFileA, WriteFile and CloseHandle; allocation-free.
#include <windows.h>

#include "runtime/os/os.h"

namespace runtime::os {

bool append_to_file(const char* path, std::string_view bytes) noexcept {
  // FILE_APPEND_DATA alone makes every write land at the end, also when
  // another process appends to the same file meanwhile. Not inheritable.
  HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool complete = write_all(reinterpret_cast<std::intptr_t>(file), bytes.data(), bytes.size()).complete;
  return ::CloseHandle(file) != 0 && complete;
}

}  // namespace runtime::os
