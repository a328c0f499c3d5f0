// The Windows side's write loop and file appends, on the target. WriteFile
// is replaced through the side's hook to show short and refused writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "runtime/os/os.h"
#include "runtime/os/windows/syscalls.h"
#include "runtime/output.h"

namespace {

using runtime::os::detail::s_write_file;

// What the fake WriteFile does on one call: take up to `take` bytes, or
// fail with `error`.
struct Answer {
  // Upper bound, since the fake cuts it to the size asked for: a take of 100 against a 9-byte
  // request accepts 9.
  DWORD take;
  // The default makes {3} a successful write of at most 3 bytes, while {0, error} is a refusal.
  DWORD error = NO_ERROR;
};

// Used from the front, one answer a call. Once it is empty, the fake accepts whatever it is asked
// to write.
std::deque<Answer> s_answers;
std::string s_taken;
std::size_t s_calls = 0;
DWORD s_largest_ask = 0;

BOOL WINAPI fake_write_file(HANDLE, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED) {
  ++s_calls;
  if (count > s_largest_ask) s_largest_ask = count;
  Answer answer = s_answers.empty() ? Answer{count} : s_answers.front();
  if (!s_answers.empty()) s_answers.pop_front();
  *written = 0;
  // A refusal takes no bytes, whatever `take` holds, and reports a written count of 0.
  if (answer.error != NO_ERROR) {
    ::SetLastError(answer.error);
    return FALSE;
  }
  DWORD take = answer.take < count ? answer.take : count;
  s_taken.append(static_cast<const char*>(bytes), take);
  *written = take;
  return TRUE;
}

class WriteAll : public ::testing::Test {
 protected:
  void SetUp() override {
    forget_writes();
    // The hook outlives a single test, so the previous function is kept for TearDown to put back.
    m_saved = s_write_file;
    s_write_file = &fake_write_file;
  }
  void TearDown() override { s_write_file = m_saved; }

  static void forget_writes() {
    s_answers.clear();
    s_taken.clear();
    s_calls = 0;
    s_largest_ask = 0;
  }

  // The fake ignores the handle, so bytes written to descriptor 1 end up in s_taken.
  static runtime::os::WriteOutcome write(std::string_view bytes) {
    return runtime::os::write_all(1, bytes.data(), bytes.size());
  }

 private:
  runtime::os::detail::WriteFileCall m_saved = nullptr;
};

TEST_F(WriteAll, ShortWritesAreContinuedToTheEnd) {
  // The three answers take 3 + 1 + 4 = 8 bytes. The queue is then empty, so the next request, for
  // the remaining 9, is taken whole.
  s_answers = {{3}, {1}, {4}};
  runtime::os::WriteOutcome outcome = write("command name: cmd");
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.taken, 17u);
  EXPECT_EQ(s_taken, "command name: cmd");
}

TEST_F(WriteAll, ARefusalStopsTheWriteAndKeepsWhatWasTaken) {
  for (DWORD error : {ERROR_BROKEN_PIPE, ERROR_NO_DATA, ERROR_ACCESS_DENIED}) {
    SCOPED_TRACE(error);
    // SetUp runs once for the whole test, so each error needs the records cleared here.
    forget_writes();
    // The {100} is there to be left over: a retry after the refusal would use it, raising the call
    // count to 3 and adding to s_taken.
    s_answers = {{5}, {0, error}, {100}};
    runtime::os::WriteOutcome outcome = write("argument 0: cmd");
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(outcome.taken, 5u);
    EXPECT_EQ(s_taken, "argum");
    EXPECT_EQ(s_calls, 2u);
  }
}

TEST_F(WriteAll, NoProgressStopsTheWrite) {
  // The second answer is a success that takes 0 bytes. A loop that watched for failure alone would
  // ask again and use the {100}.
  s_answers = {{2}, {0}, {100}};
  runtime::os::WriteOutcome outcome = write("abcdef");
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.taken, 2u);
  EXPECT_EQ(s_calls, 2u);
}

TEST_F(WriteAll, LargeTextGoesOutInBoundedPiecesInOrder) {
  std::string text(100000, 'x');
  // Marking every seventh byte with a changing letter lets the comparison catch pieces that are
  // lost, repeated or swapped, which a run of plain x would hide.
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  runtime::os::WriteOutcome outcome = write(text);
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(s_taken, text);
  EXPECT_LE(s_largest_ask, 32u * 1024u);
}

TEST_F(WriteAll, TextGoesOutWithEachLineFeedAsCarriageReturnLineFeed) {
  EXPECT_TRUE(runtime::detail::write_text(1, "a\nb\r\n\n"));
  // The carriage return already before the second line feed is kept, so "\r\n" becomes "\r\r\n".
  EXPECT_EQ(s_taken, "a\r\nb\r\r\n\r\n");
}

class AppendToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char directory[MAX_PATH];
    ASSERT_NE(::GetTempPathA(sizeof directory, directory), 0u);
    // GetTempPathA ends the directory with a backslash, so the name is joined directly. The
    // process ID keeps simultaneous runs apart.
    m_path = std::string(directory) + "dorrivane-append-" + std::to_string(::GetCurrentProcessId()) + ".log";
    ::DeleteFileA(m_path.c_str());
  }
  void TearDown() override { ::DeleteFileA(m_path.c_str()); }

  std::string contents() const {
    std::string bytes;
    HANDLE file = ::CreateFileA(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // The marker tells a file that cannot be opened from an empty one, which gives "".
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[256];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got != 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
  }

  std::string m_path;
};

TEST_F(AppendToFile, CreatesTheFileAndThenAppendsToIt) {
  EXPECT_TRUE(runtime::os::append_to_file(m_path.c_str(), "first\n"));
  EXPECT_TRUE(runtime::os::append_to_file(m_path.c_str(), "second\n"));
  EXPECT_EQ(contents(), "first\nsecond\n");
}

TEST_F(AppendToFile, AppendsWhileAnotherHandleHasTheFileOpen) {
  ASSERT_TRUE(runtime::os::append_to_file(m_path.c_str(), "a"));
  // The reader must share writing, or its open handle would itself make the append's open fail.
  HANDLE reader = ::CreateFileA(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(runtime::os::append_to_file(m_path.c_str(), "b"));
  ::CloseHandle(reader);
  EXPECT_EQ(contents(), "ab");
}

TEST_F(AppendToFile, FailsWhereTheFileCannotBeMade) {
  // SetUp deleted m_path, so the parent directories do not exist, and creating a file does not
  // create them.
  std::string path = m_path + "\\no-such-directory\\exception_trace.log";
  EXPECT_FALSE(runtime::os::append_to_file(path.c_str(), "lost"));
}

}  // namespace
