// The message that ends a run when an interrupt arrives while the run is
// already being ended after an exception. Shared by both sides of the
// seam; internal to runtime/os/.
#pragma once

#include <cstddef>
#include <string_view>

namespace runtime::os::detail {

inline constexpr std::size_t kSignalMessageSize = 256;

// "\n\n<system>: PANIC: caught signal #<n> (<name>) -- Giving up...\n",
// cut to fit `buffer`. Allocation-free and signal-safe.
inline std::string_view format_caught_signal(char (&buffer)[kSignalMessageSize], const char* system_name,
                                             unsigned number, const char* name) noexcept {
  std::size_t length = 0;
  auto put = [&](const char* text) {
    while (*text != '\0' && length < kSignalMessageSize) buffer[length++] = *text++;
  };
  char digits[12];
  std::size_t n = sizeof digits;
  digits[--n] = '\0';
  do digits[--n] = static_cast<char>('0' + number % 10);
  while ((number /= 10) != 0);

  put("\n\n");
  put(system_name);
  put(": PANIC: caught signal #");
  put(digits + n);
  put(" (");
  put(name);
  put(") -- Giving up...\n");
  return {buffer, length};
}

}  // namespace runtime::os::detail
