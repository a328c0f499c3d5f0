/*
 * Turns a failure into an exception and a written report. raise copies the live chain of call
 * records into the one shared exception record and then throws. write_failure_report formats such
 * a record through PieceWriter and sends out each piece before it builds the next, so one stack
 * buffer serves them all. A new raise overwrites the shared record, and the names and tags in it
 * are kept as pointers, so they must outlive the report.
 */
#include "runtime/failure.h"

#include <algorithm>
#include <cstring>

#include "runtime/calls.h"
#include "runtime/os/os.h"
#include "runtime/run.h"

namespace runtime {
namespace detail {
namespace {

ExceptionRecord s_last_exception;

// Builds one piece in a fixed buffer; what does not fit is cut and marked.
class PieceWriter {
 public:
  explicit PieceWriter(Piece& buffer) noexcept : m_buffer(buffer) {}

  void text(std::string_view s) noexcept {
    for (char c : s) put(c);
  }
  // Reads at most `limit` bytes, so a longer name is shortened without a mark; a null name writes
  // nothing.
  void text_at_most(const char* s, std::size_t limit) noexcept {
    if (s != nullptr) text(std::string_view(s, strnlen(s, limit)));
  }
  void number(long long value) noexcept {
    char digits[24];
    std::size_t n = 0;
    // Negating in unsigned arithmetic keeps the lowest long long from overflowing. The digits come
    // out last first, so 305 is stored as 5, 0, 3 and written backwards.
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) put('-');
    while (n != 0) put(digits[--n]);
  }
  // Pads with blanks to `column`; a field that ran past it gets one blank.
  void column(std::size_t column) noexcept {
    // With column 19 as the target, a field of 5 characters gets 14 blanks and one of 30 gets a
    // single blank. The position is counted in a local, so the loop ends even when the buffer is
    // full.
    std::size_t at = m_length - m_line_start;
    do put(' ');
    while (++at < column);
  }
  void new_line() noexcept {
    put('\n');
    m_line_start = m_length;
  }
  void rule(char c) noexcept {
    for (std::size_t i = 0; i < kLineWidth; ++i) put(c);
    new_line();
  }

  std::string_view finish() noexcept {
    // The mark replaces the last 9 of the 1024 bytes, so a cut piece still ends its line. A piece
    // of exactly 1024 bytes is not cut.
    if (m_truncated) {
      constexpr std::string_view kMark = "...[cut]\n";
      std::memcpy(m_buffer.data() + kPieceSize - kMark.size(), kMark.data(), kMark.size());
      m_length = kPieceSize;
    }
    return {m_buffer.data(), m_length};
  }

  static constexpr std::size_t kLineWidth = 79;

 private:
  void put(char c) noexcept {
    if (m_length < kPieceSize) m_buffer[m_length++] = c;
    else m_truncated = true;
  }

  Piece& m_buffer;
  std::size_t m_length = 0;
  std::size_t m_line_start = 0;
  bool m_truncated = false;
};

// Columns of the table.
constexpr std::size_t kRoutineColumn = 19;
constexpr std::size_t kNatureColumn = 46;
constexpr std::size_t kEffectColumn = 74;
constexpr std::size_t kRoutineNameLimit = 240;

}  // namespace

ExceptionRecord& last_exception() noexcept { return s_last_exception; }

std::string_view format_header(const char* system_name, Piece& buffer) noexcept {
  PieceWriter out(buffer);
  out.new_line();
  out.text(system_name);
  out.text(": system execution failed.");
  out.new_line();
  return out.finish();
}

std::string_view format_table_head(Piece& buffer) noexcept {
  PieceWriter out(buffer);
  out.text("Recorded exceptions, innermost first:");
  out.new_line();
  out.rule('=');
  out.text("Class / Object");
  out.column(kRoutineColumn);
  out.text("Routine");
  out.column(kNatureColumn);
  out.text("Nature of exception");
  out.column(kEffectColumn);
  out.text("Effect");
  out.new_line();
  out.rule('=');
  return out.finish();
}

std::string_view format_row(const ReportRow& row, Piece& buffer) noexcept {
  PieceWriter out(buffer);
  out.text(row.class_name);
  out.column(kRoutineColumn);
  out.text_at_most(row.routine, kRoutineNameLimit);
  if (row.step > 0) {
    out.text(" @");
    out.number(row.step);
  }
  if (row.tag != nullptr) {
    out.column(kNatureColumn);
    out.text(row.tag);
  }
  // The nature stands on a second line under the tag, whose place is left out when there is none.
  out.new_line();
  out.column(kNatureColumn);
  out.text(row.nature);
  out.column(kEffectColumn);
  out.text(row.effect);
  out.new_line();
  out.rule('-');
  return out.finish();
}

std::string_view format_omitted(std::size_t rows, Piece& buffer) noexcept {
  PieceWriter out(buffer);
  out.text("(");
  out.number(static_cast<long long>(rows));
  out.text(" more routines failed in turn)");
  out.new_line();
  out.rule('-');
  return out.finish();
}

std::string_view format_panic(const char* system_name, const char* message, Piece& buffer) noexcept {
  PieceWriter out(buffer);
  out.new_line();
  out.text(system_name);
  out.text(": PANIC: ");
  out.text(message);
  out.text(" ...");
  out.new_line();
  return out.finish();
}

void write_report_piece(std::string_view piece) noexcept {
  os::write_to_standard_error(piece);
  os::append_to_file(kLogFile, piece);
}

void write_failure_report(const char* system_name, const ExceptionRecord& record, const ReportRow& last) noexcept {
  Piece buffer;
  write_report_piece(format_header(system_name, buffer));
  write_report_piece(format_table_head(buffer));

  // The exception's own row names where it was raised; outside every
  // routine that is the root's creation or set-up itself.
  const TraceRow where = record.depth != 0 ? record.rows[0] : TraceRow{last.class_name, last.routine, last.step};
  write_report_piece(
      format_row({where.class_name, where.routine, where.step, record.tag, record.nature, "Fail"}, buffer));
  // The innermost routine was already shown with the exception's own nature and comes again here
  // as failed, so a depth of 2 gives three rows before the last one.
  for (std::size_t i = 0; i < record.depth; ++i) {
    const TraceRow& r = record.rows[i];
    write_report_piece(format_row({r.class_name, r.routine, r.step, nullptr, nature::routine_failure, "Fail"}, buffer));
  }
  if (record.omitted != 0) write_report_piece(format_omitted(record.omitted, buffer));
  write_report_piece(format_row(last, buffer));
}

}  // namespace detail

void raise(const char* nature, const char* tag) {
  detail::ExceptionRecord& record = detail::s_last_exception;
  record.nature = nature;
  record.tag = tag;
  record.depth = 0;
  record.omitted = 0;
  // The chain has to be copied before the throw, because unwinding destroys the records and
  // unlinks them one by one.
  for (const CallRecord* call = CallRecord::innermost(); call != nullptr; call = call->caller()) {
    if (record.depth == detail::kMaxTraceRows) {
      // Past 128 rows the walk only counts: 130 nested routines keep the 128 innermost and omit 2.
      ++record.omitted;
      continue;
    }
    record.rows[record.depth++] = {call->class_name(), call->routine(), call->current_step()};
  }
  throw Failure{nature, tag};
}

// Shows the message at once, then raises with it as the tag, so the message must stay valid until
// the report is written.
void panic(const char* message) {
  detail::Piece buffer;
  detail::write_report_piece(detail::format_panic(system_name(), message, buffer));
  raise(nature::panic, message);
}

namespace detail {
void raise_pending_interrupt() {
  // A taken value other than Interrupt::interrupt is reported as Ctrl-Break.
  const char* tag = os::take_interrupt() == os::Interrupt::interrupt ? "Interrupt" : "Ctrl-Break";
  raise(nature::signal, tag);
}
}  // namespace detail

}  // namespace runtime
