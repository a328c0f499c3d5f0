// Windows side: the process, its command line and its exit.
// May use any Win32 call; nothing here throws but the splitter's memory.
#include <windows.h>

#include "runtime/os/os.h"

namespace runtime::os {

// The system hands a process one raw line, in the ANSI code page; the
// C run time's argument vector is its own reading of that line, so it is
// ignored and the line is split by our rules.
CommandWords command_line_words(int, char**) {
  const char* line = ::GetCommandLineA();
  return CommandWords(split_command_line(line == nullptr ? std::string_view() : std::string_view(line)));
}

void exit_process(int status) noexcept { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace runtime::os
