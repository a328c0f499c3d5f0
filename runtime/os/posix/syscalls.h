// POSIX side: the system calls that tests replace to inject interrupted,
// short and failed writes. Internal to runtime/os/posix/.
#pragma once

#include <sys/types.h>

namespace runtime::os::detail {
using WriteCall = ssize_t (*)(int fd, const void* bytes, size_t count);
extern WriteCall s_write;
}  // namespace runtime::os::detail
