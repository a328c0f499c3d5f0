// Test launcher: starts a program with an exact raw command line, which
// nothing in between splits or quotes again, and exits with its status.
//
//   launch [--invalid-stdout | --detached] PROGRAM HEX
//
// HEX is the command line's bytes in hexadecimal ("" for an empty line).
// The program shares the launcher's standard handles, so its output goes
// where the launcher's does. --invalid-stdout hands it an invalid standard
// output handle instead. --detached starts it without a console, with its
// standard output in a file that the launcher copies to its own once the
// program has ended: whatever reaches a console instead is told apart.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool decode_hex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int high = hex_digit(hex[i]);
    int low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

// A file for the program's output, deleted when the launcher closes it.
HANDLE make_output_file() {
  char directory[MAX_PATH];
  char path[MAX_PATH];
  if (::GetTempPathA(sizeof directory, directory) == 0 || ::GetTempFileNameA(directory, "dor", 0, path) == 0)
    return INVALID_HANDLE_VALUE;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

void copy_to_standard_output(HANDLE file) {
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got != 0) {
    DWORD written = 0;
    if (!::WriteFile(out, buffer, got, &written, nullptr) || written != got) return;
  }
}

int usage() {
  std::fputs("usage: launch [--invalid-stdout | --detached] PROGRAM HEX\n", stderr);
  return 125;
}

}  // namespace

int main(int argc, char** argv) {
  bool invalid_stdout = false;
  bool detached = false;
  int next = 1;
  if (next < argc && std::strcmp(argv[next], "--invalid-stdout") == 0) invalid_stdout = true, ++next;
  else if (next < argc && std::strcmp(argv[next], "--detached") == 0) detached = true, ++next;
  if (argc - next != 2) return usage();

  const char* program = argv[next];
  std::string line;
  if (!decode_hex(argv[next + 1], line)) return usage();

  HANDLE output_file = INVALID_HANDLE_VALUE;
  if (detached) {
    output_file = make_output_file();
    if (output_file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "launch: cannot make the output file (error %lu)\n", ::GetLastError());
      return 126;
    }
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = invalid_stdout ? INVALID_HANDLE_VALUE
                       : detached     ? output_file
                                      : ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }

  // CreateProcessA may write into the line; it gets a copy of its own.
  std::string writable = line;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessA(program, writable.data(), nullptr, nullptr, TRUE, detached ? DETACHED_PROCESS : 0, nullptr,
                        nullptr, &startup, &started)) {
    std::fprintf(stderr, "launch: cannot start %s (error %lu)\n", program, ::GetLastError());
    return 126;
  }
  ::CloseHandle(started.hThread);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(started.hProcess, &status);
  ::CloseHandle(started.hProcess);
  if (detached) {
    copy_to_standard_output(output_file);
    ::CloseHandle(output_file);
  }
  return static_cast<int>(status);
}
