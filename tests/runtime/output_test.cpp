// The write loop, through the replaceable write call of the POSIX side.
#include "runtime/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "runtime/failure.h"
#include "runtime/os/os.h"
#include "runtime/os/posix/syscalls.h"
#include "tests/runtime/raising.h"

namespace {

using runtime::os::detail::WriteCall;

// What the fake system does at one call of write.
struct Answer {
  ssize_t taken;  // at most this many bytes, or -1
  int error = 0;  // errno when `taken` is -1
};

// Stands in for write(2) while it lives: answers from a script, then takes
// every byte it is offered.
class FakeWrite {
 public:
  // The write hook is a plain function pointer, so the script and the results are static and
  // shared by all instances. They are reset here because they outlive each object, and only one
  // fake should live at a time.
  explicit FakeWrite(std::deque<Answer> script) {
    s_script = std::move(script);
    s_received.clear();
    s_calls = 0;
    // The earlier hook is saved before it is replaced, and the destructor puts it back even when a
    // test leaves early.
    m_saved = runtime::os::detail::s_write;
    runtime::os::detail::s_write = &fake;
  }
  ~FakeWrite() { runtime::os::detail::s_write = m_saved; }
  FakeWrite(const FakeWrite&) = delete;
  FakeWrite& operator=(const FakeWrite&) = delete;

  const std::string& received() const { return s_received; }
  int calls() const { return s_calls; }

 private:
  // Each call uses up one scripted answer. A negative one sets errno and records nothing; another
  // one caps how many bytes are taken; once the script is empty the full count is taken.
  static ssize_t fake(int, const void* bytes, size_t count) {
    ++s_calls;
    ssize_t take = static_cast<ssize_t>(count);
    if (!s_script.empty()) {
      Answer answer = s_script.front();
      s_script.pop_front();
      if (answer.taken < 0) {
        errno = answer.error;
        return -1;
      }
      // The answer is an upper limit: {100} offered 15 bytes takes 15, and {0} takes none and
      // returns 0.
      if (answer.taken < take) take = answer.taken;
    }
    s_received.append(static_cast<const char*>(bytes), static_cast<std::size_t>(take));
    return take;
  }

  static inline std::deque<Answer> s_script;
  static inline std::string s_received;
  static inline int s_calls = 0;
  WriteCall m_saved;
};

// Fifteen bytes, the length that the scripts below divide up.
const std::string kLine = "argument 3: ccc";

TEST(WriteAll, ContinuesAfterAnInterruption) {
  FakeWrite system({{-1, EINTR}, {-1, EINTR}});
  auto outcome = runtime::os::write_all(1, kLine.data(), kLine.size());
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.taken, kLine.size());
  EXPECT_EQ(system.received(), kLine);
}

TEST(WriteAll, ContinuesShortWritesInOrder) {
  // The script takes 1, 3 and 2 bytes with an interruption between, so 6 are gone after four calls
  // and the fifth takes the remaining 9.
  FakeWrite system({{1}, {3}, {-1, EINTR}, {2}});
  auto outcome = runtime::os::write_all(1, kLine.data(), kLine.size());
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.taken, kLine.size());
  EXPECT_EQ(system.received(), kLine);
}

TEST(WriteAll, RefusalMidwayKeepsWhatWasTaken) {
  // Five bytes, "argum", go out before the error. They are reported as taken because they cannot
  // be called back.
  FakeWrite system({{5}, {-1, EIO}});
  auto outcome = runtime::os::write_all(1, kLine.data(), kLine.size());
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.taken, 5u);
  EXPECT_EQ(system.received(), kLine.substr(0, 5));
  EXPECT_EQ(system.calls(), 2);  // no second try after a refusal
}

TEST(WriteAll, NoProgressStops) {
  // A write that returns 0 is no error, but retrying it could go on for ever, so the loop has to
  // end there as incomplete.
  FakeWrite system({{4}, {0}});
  auto outcome = runtime::os::write_all(1, kLine.data(), kLine.size());
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.taken, 4u);
  EXPECT_EQ(system.calls(), 2);
}

TEST(WriteAll, BrokenPipeIsARefusal) {
  FakeWrite system({{-1, EPIPE}});
  auto outcome = runtime::os::write_all(1, kLine.data(), kLine.size());
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.taken, 0u);
}

TEST(WriteAll, NothingToWriteIsComplete) {
  // The scripted error would show if write were called, so a complete outcome with no calls proves
  // that zero bytes never reach the system.
  FakeWrite system({{-1, EIO}});
  auto outcome = runtime::os::write_all(1, kLine.data(), 0);
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(system.calls(), 0);
}

// A full non-blocking pipe answers EAGAIN; the loop waits for room rather
// than giving up, and every byte arrives once, in order.
TEST(WriteAll, WaitsOnAFullNonBlockingPipe) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Only the write end is made non-blocking, and its other flags are kept. The reader can still
  // block while it waits for data.
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);

  std::string filler;
  // Fills the pipe until it refuses more. The bytes are remembered because the reader will receive
  // them ahead of the payload.
  for (;;) {
    char chunk[4096];
    std::memset(chunk, 'f', sizeof chunk);
    ssize_t n = ::write(fds[1], chunk, sizeof chunk);
    if (n < 0) {
      ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
      break;
    }
    filler.append(chunk, static_cast<std::size_t>(n));
  }
  ASSERT_FALSE(filler.empty());

  std::string payload;
  // More than a Linux pipe holds by default (65536 bytes), so the writer meets a full pipe
  // repeatedly. Numbered lines make a lost, doubled or misplaced stretch visible in the
  // comparison.
  for (int i = 0; payload.size() < 300000; ++i) payload += "line " + std::to_string(i) + "\r\n";

  std::string drained;
  // The reader must run beside write_all, which waits for room that nothing else would make.
  std::thread reader([&] {
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      drained.append(buffer, static_cast<std::size_t>(n));
    }
  });
  auto outcome = runtime::os::write_all(fds[1], payload.data(), payload.size());
  ::close(fds[1]);
  // The reader's loop ends when read returns 0, which needs the write end closed first. Only after
  // the join may `drained` be read here.
  reader.join();
  ::close(fds[0]);

  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.taken, payload.size());
  EXPECT_EQ(drained.size(), filler.size() + payload.size());
  EXPECT_TRUE(drained == filler + payload);
}

TEST(WriteText, EachLineFeedBecomesCarriageReturnLineFeed) {
  FakeWrite system({});
  // A carriage return already in the text is left alone and not merged, so "b\r\n" becomes
  // "b\r\r\n".
  EXPECT_TRUE(runtime::detail::write_text(1, "a\nb\r\n\n"));
  EXPECT_EQ(system.received(), "a\r\nb\r\r\n\r\n");
}

TEST(WriteText, TextWithoutLineFeedsGoesOutAsItIs) {
  FakeWrite system({});
  // The length is given because the first byte is NUL, which would otherwise end the text at once.
  const std::string bytes("\0\x80\xff\r", 4);
  EXPECT_TRUE(runtime::detail::write_text(1, bytes));
  EXPECT_EQ(system.received(), bytes);
  EXPECT_EQ(system.calls(), 1);
}

TEST(WriteText, LongTextWithLineFeedsAcrossManyWrites) {
  // Line feeds around every multiple of the translation buffer's size.
  std::string text;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    // Every seventh byte is a line feed, 2858 of the 20000, so the translated text is 22858 bytes
    // long.
    char c = i % 7 == 0 ? '\n' : static_cast<char>('a' + i % 26);
    text += c;
    expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  // The first write takes 100 bytes and the next is interrupted, so the rest of that block must be
  // resumed at the right place.
  FakeWrite system({{100}, {-1, EINTR}});
  EXPECT_TRUE(runtime::detail::write_text(1, text));
  EXPECT_TRUE(system.received() == expected);
}

TEST(WriteText, RefusalIsAFailure) {
  {
    FakeWrite system({{2}, {-1, ENOSPC}});
    EXPECT_FALSE(runtime::detail::write_text(1, kLine));
    EXPECT_EQ(system.received(), kLine.substr(0, 2));
  }
  {
    FakeWrite system({{2}, {-1, ENOSPC}});
    // The text goes out as "a\r\nb". Taking two bytes splits the translated line break, and the
    // refusal must still be reported.
    EXPECT_FALSE(runtime::detail::write_text(1, "a\nb"));
    EXPECT_EQ(system.received(), "a\r");
  }
}

// The console on standard output: a refused line raises, a refused line
// break is let go. Every write goes to the fake, so nothing reaches the
// real standard output.
TEST(Console, ARefusedLineRaisesAndARefusedLineBreakIsLetGo) {
  runtime::Own<runtime::STRING> line = runtime::STRING::literal("command name: cmd");
  runtime::STD_FILES& files = line->io();

  {
    FakeWrite system({{8}, {-1, EPIPE}});
    // The first eight bytes, "command ", are taken before the refusal. The failure carries the
    // console's own tag, and the trace shows the call passing from STD_FILES to CONSOLE.
    runtime::Failure failure = testing_support::failure_of([&] { files.put_string(line.get()); });
    EXPECT_STREQ(failure.nature, runtime::nature::runtime_io_error);
    EXPECT_STREQ(failure.tag, "FILE: unable to write STRING object.");
    EXPECT_EQ(testing_support::last_trace(), (std::vector<std::string>{"CONSOLE.put_string", "STD_FILES.put_string"}));
    EXPECT_EQ(system.received(), "command ");
  }
  {
    FakeWrite system({{1}, {-1, EPIPE}});
    // The carriage return is out and the line feed is refused, yet nothing is raised.
    EXPECT_NO_THROW(files.put_new_line());
    EXPECT_EQ(system.received(), "\r");
  }
  {
    // With a willing system the same objects write the whole line, so the earlier refusals left
    // nothing behind that affects later output.
    FakeWrite system({});
    files.put_string(line.get());
    files.put_new_line();
    EXPECT_EQ(system.received(), "command name: cmd\r\n");
  }
}

}  // namespace
