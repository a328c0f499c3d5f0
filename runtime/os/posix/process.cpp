// POSIX side: the process, its command line and its exit.
// May use any POSIX call; nothing here throws.
#include <cstdlib>

#include "runtime/os/os.h"

namespace runtime::os {

// The system hands every process its command line already split: the
// argument vector is the words, so no splitting happens on this side.
CommandWords command_line_words(int argc, char** argv) {
  return CommandWords(std::span<char* const>(argv, argc < 0 ? 0 : static_cast<std::size_t>(argc)));
}

void exit_process(int status) noexcept { std::exit(status); }

}  // namespace runtime::os
