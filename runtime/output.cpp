/*
 * Carries text from the standard-files object through its default console to the system's write
 * layer, turning line feeds into CR LF on the way. Both objects are once results: the first io()
 * creates the files object, then has it create the console and take that as its default. That
 * default must be set before the put routines forward to it.
 */
#include "runtime/output.h"

#include <array>
#include <cstring>

#include "runtime/calls.h"
#include "runtime/once.h"
#include "runtime/os/os.h"
#include "runtime/run.h"

namespace runtime {
namespace {

// When io() comes first, this slot is recorded before s_output, so reclamation frees the files
// object before the console it points to.
Once<STD_FILES> s_io;
Once<CONSOLE> s_output;

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

const ClassInfo CONSOLE::class_info{"CONSOLE"};
const ClassInfo STD_FILES::class_info{"STD_FILES"};

namespace detail {

namespace {
// Rare: the text holds line feeds. Translate through a buffer, so that a
// text of many short lines still goes out in few writes.
bool write_translated(std::intptr_t handle, std::string_view text) noexcept {
  std::array<char, 4096> buffer{};
  std::size_t used = 0;
  for (char c : text) {
    // One character can need two bytes, so the buffer is flushed once 4095 of its 4096 bytes are
    // used, and a CR LF pair stays within one flush.
    if (used + 2 > buffer.size()) {
      if (!os::write_all(handle, buffer.data(), used).complete) return false;
      used = 0;
    }
    if (c == '\n') buffer[used++] = '\r';
    buffer[used++] = c;
  }
  return os::write_all(handle, buffer.data(), used).complete;
}
}  // namespace

bool write_text(std::intptr_t handle, std::string_view text) noexcept {
  if (std::memchr(text.data(), '\n', text.size()) != nullptr) [[unlikely]]
    return write_translated(handle, text);
  return os::write_all(handle, text.data(), text.size()).complete;
}

}  // namespace detail

void CONSOLE::make_open_stdout() {
  CallRecord call("make_open_stdout", "CONSOLE");
  m_name = STRING::literal("stdout");
  os::StandardOutput out = os::acquire_standard_output();
  // Registered before the check below, so the release is already handed over if that check raises.
  if (out.release != nullptr) detail::register_cleanup(out.release);
  if (!out.open) raise(nature::io_error);
  m_handle = out.handle;
  m_open_write = true;
}

void CONSOLE::put_string(const STRING* s) {
  CallRecord call("put_string", "CONSOLE");
  require("extendible", [&] { return is_open_write(); });
  require("non_void", [&] { return s != nullptr; });
  if (s->count() == 0) return;
  if (!detail::write_text(m_handle, s->view())) raise(nature::runtime_io_error, "FILE: unable to write STRING object.");
}

void CONSOLE::put_new_line() {
  CallRecord call("put_new_line", "CONSOLE");
  require("extendible", [&] { return is_open_write(); });
  // Goes around write_text, which would turn these two bytes into CR CR LF.
  os::write_all(m_handle, kLineBreak.data(), kLineBreak.size());
}

CONSOLE& STD_FILES::output() const {
  CallRecord call("output", "STD_FILES");
  return s_output.get([] { return create(&CONSOLE::make_open_stdout); });
}

void STD_FILES::put_string(const STRING* s) const {
  CallRecord call("put_string", "STD_FILES");
  require("string_not_void", [&] { return s != nullptr; });
  m_default_output->put_string(s);
}

void STD_FILES::put_new_line() const {
  CallRecord call("put_new_line", "STD_FILES");
  m_default_output->put_new_line();
}

STD_FILES& ANY::io() const {
  CallRecord call("io", generating_class().name);
  return s_io.get([] {
    Own<STD_FILES> files = create<STD_FILES>();
    files->set_output_default(files->output());
    return files;
  });
}

}  // namespace runtime
