// Standard output: STD_FILES, reached through `io`, and the CONSOLE named
// "stdout" that it writes to.
//
// The console is made at the first `io` of the run and writes straight to
// the system, without a buffer: every byte of a line has been handed over
// when `put_string` returns. Each line feed goes out as CR LF, on every
// platform, so the report's bytes are the same everywhere.
#pragma once

#include <cstdint>

#include "runtime/text.h"

namespace runtime {

class CONSOLE final : public ANY {
 public:
  static const ClassInfo class_info;
  const ClassInfo& generating_class() const noexcept override { return class_info; }

  CONSOLE() noexcept = default;

  // Creation procedure: attaches to the process's standard output, opened
  // for writing. Raises "I/O error." when there is none.
  void make_open_stdout();

  bool is_open_write() const noexcept { return m_open_write; }
  const STRING& name() const noexcept { return *m_name; }

  // Raises "Runtime I/O error." when the system takes not all of it.
  void put_string(const STRING* s);
  // A line break that cannot be written is let go.
  void put_new_line();

  // Standard output is left open for whoever comes after us.
  void dispose() noexcept override {}

 private:
  Own<STRING> m_name;
  std::intptr_t m_handle = -1;
  bool m_open_write = false;
};

class STD_FILES final : public ANY {
 public:
  static const ClassInfo class_info;
  const ClassInfo& generating_class() const noexcept override { return class_info; }

  STD_FILES() noexcept = default;

  // The standard-output console of the run.
  CONSOLE& output() const;

  void set_output_default(CONSOLE& file) noexcept { m_default_output = &file; }

  void put_string(const STRING* s) const;
  void put_new_line() const;

 private:
  CONSOLE* m_default_output = nullptr;
};

namespace detail {
// What `put_string` does with a line's bytes: each LF becomes CR LF, and
// all of it goes to `handle`. False when the system stopped taking bytes.
// Allocation-free.
bool write_text(std::intptr_t handle, std::string_view text) noexcept;
}  // namespace detail

}  // namespace runtime
