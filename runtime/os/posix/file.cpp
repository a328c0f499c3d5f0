// POSIX side: appending to a file by name.
// Only open(2), write(2), fcntl(2) and close(2); signal-safe.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/os/os.h"
#include "runtime/os/posix/syscalls.h"

namespace runtime::os {
namespace detail {
WriteCall s_write = &::write;
}  // namespace detail

namespace {

// A descriptor below 3 would be taken for standard input, output or error
// by whatever writes there next; move it out of their way.
int above_standard_streams(int fd) noexcept {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

}  // namespace

bool append_to_file(const char* path, std::string_view bytes) noexcept {
  int fd;
  do fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  fd = above_standard_streams(fd);
  if (fd < 0) return false;
  bool complete = write_all(fd, bytes.data(), bytes.size()).complete;
  return ::close(fd) == 0 && complete;
}

}  // namespace runtime::os
