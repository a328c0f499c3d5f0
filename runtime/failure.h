// Exceptions and the failure report.
//
// `raise` copies the chain of call records into the run time's exception
// record and throws a `Failure`, which holds only literals. Nothing but the
// root catch point catches it: every routine the exception leaves gets a
// row of its own in the report, innermost first.
//
// The report goes out in pieces, each to standard error and then appended
// to "exception_trace.log" in the current directory. Writing it needs no
// memory, so it is written even when memory is gone.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace runtime {

namespace nature {
inline constexpr const char* routine_failure = "Routine failure.";
inline constexpr const char* no_more_memory = "No more memory.";
inline constexpr const char* out_of_memory = "Out of memory.";
inline constexpr const char* runtime_io_error = "Runtime I/O error.";
inline constexpr const char* io_error = "I/O error.";
inline constexpr const char* signal = "Operating system signal.";
inline constexpr const char* precondition = "Precondition violated.";
inline constexpr const char* postcondition = "Postcondition violated.";
inline constexpr const char* invariant = "Class invariant violated.";
inline constexpr const char* panic = "Run-time panic.";
}  // namespace nature

// What is thrown. The routines it passed through are in the exception record.
struct Failure {
  const char* nature;
  const char* tag;  // null when the exception has none
};

// Allocation-free.
[[noreturn]] void raise(const char* nature, const char* tag = nullptr);

// The run time's fatal-error path: shows "\n<system>: PANIC: <message> ...\n"
// and then ends the run like any exception. Allocation-free.
[[noreturn]] void panic(const char* message);

namespace detail {

struct TraceRow {
  const char* class_name;
  const char* routine;
  int step;
};

inline constexpr std::size_t kMaxTraceRows = 128;

struct ExceptionRecord {
  const char* nature = nullptr;
  const char* tag = nullptr;
  std::array<TraceRow, kMaxTraceRows> rows{};
  std::size_t depth = 0;    // rows kept, innermost first
  std::size_t omitted = 0;  // outer routines beyond what fits
};

ExceptionRecord& last_exception() noexcept;

// One row of the report as it is shown.
struct ReportRow {
  const char* class_name;
  const char* routine;
  int step;  // 0 shows the routine alone; below 0 as well, for rows without a step
  const char* tag;
  const char* nature;
  const char* effect;
};

inline constexpr std::size_t kPieceSize = 1024;
using Piece = std::array<char, kPieceSize>;

// Layout of the pieces; each fills `buffer` and returns what it wrote.
// Allocation-free.
std::string_view format_header(const char* system_name, Piece& buffer) noexcept;
std::string_view format_table_head(Piece& buffer) noexcept;
std::string_view format_row(const ReportRow& row, Piece& buffer) noexcept;
std::string_view format_omitted(std::size_t rows, Piece& buffer) noexcept;
std::string_view format_panic(const char* system_name, const char* message, Piece& buffer) noexcept;

// To standard error, then appended to the log. Allocation-free.
void write_report_piece(std::string_view piece) noexcept;

// The whole report for `record`, ending with `last` (the row of the root's
// creation or of the run time's set-up). Allocation-free.
void write_failure_report(const char* system_name, const ExceptionRecord& record, const ReportRow& last) noexcept;

inline constexpr const char* kLogFile = "exception_trace.log";

}  // namespace detail
}  // namespace runtime
