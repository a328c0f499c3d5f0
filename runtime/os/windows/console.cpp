// Windows side: the console, standard output and standard error.
// Only console and handle calls of KERNEL32. Writing is allocation-free;
// the console is made once, at the first use of standard output.
#include <windows.h>

#include "runtime/os/os.h"
#include "runtime/os/windows/syscalls.h"

namespace runtime::os {
namespace {

bool usable(HANDLE handle) noexcept {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  // GetFileType answers FILE_TYPE_UNKNOWN for some valid handles too; only
  // an error along with it means the handle is dead.
  ::SetLastError(NO_ERROR);
  return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

HANDLE open_console(const char* name) noexcept {
  // Inheritable, as the standard handles of a console process are.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                       0, nullptr);
}

void release_console() noexcept { ::FreeConsole(); }

struct StandardStream {
  DWORD which;
  const char* console_name;
};
constexpr StandardStream kStandardStreams[] = {
    {STD_INPUT_HANDLE, "CONIN$"}, {STD_OUTPUT_HANDLE, "CONOUT$"}, {STD_ERROR_HANDLE, "CONOUT$"}};

// A process started without a console (from a window, or detached) gets
// one of its own. AllocConsole fails when there is one already: a process
// started from a console keeps it, and its handles stay as they are.
bool make_console_if_none() noexcept {
  HANDLE before[3];
  for (int i = 0; i < 3; ++i) before[i] = ::GetStdHandle(kStandardStreams[i].which);
  if (!::AllocConsole()) return false;
  // A handle that the starting process pointed at a file or a pipe is
  // where it wants our output, so it stays there; only an absent or dead
  // one moves to the new console.
  for (int i = 0; i < 3; ++i) {
    HANDLE handle = before[i];
    if (!usable(handle)) handle = ::GetStdHandle(kStandardStreams[i].which);
    if (!usable(handle)) handle = open_console(kStandardStreams[i].console_name);
    ::SetStdHandle(kStandardStreams[i].which, handle);
  }
  return true;
}

// Larger console writes fail outright on older systems, for lack of a
// buffer of the console's own; a pipe or file takes any size.
constexpr DWORD kLargestWrite = 32 * 1024;

}  // namespace

namespace detail {
WriteFileCall s_write_file = &::WriteFile;
}  // namespace detail

StandardOutput acquire_standard_output() noexcept {
  StandardOutput out;
  if (make_console_if_none()) out.release = &release_console;
  HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  out.handle = reinterpret_cast<std::intptr_t>(handle);
  out.open = handle != nullptr && handle != INVALID_HANDLE_VALUE;
  return out;
}

WriteOutcome write_all(std::intptr_t handle, const char* bytes, std::size_t count) noexcept {
  HANDLE target = reinterpret_cast<HANDLE>(handle);
  WriteOutcome outcome;
  while (outcome.taken < count) {
    std::size_t left = count - outcome.taken;
    DWORD chunk = left > kLargestWrite ? kLargestWrite : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!detail::s_write_file(target, bytes + outcome.taken, chunk, &written, nullptr)) {
      // ERROR_BROKEN_PIPE and ERROR_NO_DATA: the reader has gone. Like
      // every other refusal, the write ends here, incomplete.
      break;
    }
    if (written == 0) break;  // no progress
    outcome.taken += written;
  }
  outcome.complete = outcome.taken == count;
  return outcome;
}

WriteOutcome write_to_standard_error(std::string_view bytes) noexcept {
  HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
  return write_all(reinterpret_cast<std::intptr_t>(handle), bytes.data(), bytes.size());
}

}  // namespace runtime::os
