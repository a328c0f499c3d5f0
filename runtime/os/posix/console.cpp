// POSIX side: standard output and standard error.
// Only write(2), poll(2) and fcntl(2); every function here is signal-safe.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "runtime/os/os.h"
#include "runtime/os/posix/syscalls.h"

namespace runtime::os {

StandardOutput acquire_standard_output() noexcept {
  StandardOutput out;
  out.handle = STDOUT_FILENO;
  out.open = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
  return out;
}

namespace {
// A non-blocking descriptor that is full for now: wait for room.
void wait_until_writable(int fd) noexcept {
  pollfd ready{fd, POLLOUT, 0};
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

ssize_t write_some(int fd, const char* bytes, std::size_t count) noexcept {
  return detail::s_write(fd, bytes, std::min<std::size_t>(count, SSIZE_MAX));
}

// Goes on with a write whose first try, `written`, did not take it whole.
WriteOutcome finish_write(int fd, const char* bytes, std::size_t count, ssize_t written) noexcept {
  std::size_t taken = 0;
  while (true) {
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      // interrupted before any byte went: try again
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_until_writable(fd);
    } else {
      break;  // refused, or no progress at all
    }
    if (taken == count) break;
    written = write_some(fd, bytes + taken, count - taken);
  }
  return {taken, taken == count};
}

}  // namespace

WriteOutcome write_all(std::intptr_t handle, const char* bytes, std::size_t count) noexcept {
  const int fd = static_cast<int>(handle);
  if (count == 0) return {0, true};
  // Nearly every write is taken whole at the first try.
  ssize_t written = write_some(fd, bytes, count);
  if (written > 0 && static_cast<std::size_t>(written) == count) [[likely]]
    return {count, true};
  return finish_write(fd, bytes, count, written);
}

WriteOutcome write_to_standard_error(std::string_view bytes) noexcept {
  return write_all(STDERR_FILENO, bytes.data(), bytes.size());
}

}  // namespace runtime::os
