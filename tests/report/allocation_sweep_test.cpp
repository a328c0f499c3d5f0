// Fails every allocation of a whole run in turn, one run per allocation,
// and checks that each run ends with the report of the place where memory
// ran out, having written only whole lines before it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/testing.h"
#include "runtime/words.h"
#include "system.h"
#include "tests/runtime/child_run.h"
#include "tests/runtime/report_table.h"

namespace {

using testing_support::Row;
using Words = std::vector<std::string>;

constexpr const char* kObject = "object allocation";
constexpr const char* kSpecial = "Special allocation";
constexpr const char* kOnce = "once function recording";

struct Frame {
  std::string class_name;
  std::string routine;  // as the report shows it
};

// One allocation of the run, as the report must tell of its failure.
struct Site {
  // Shown only in the trace of a failed check; never compared with the report.
  std::string what;
  std::vector<Frame> frames;  // the routines it passed, innermost first; none in set-up
  std::string tag;
  std::string nature = "No more memory.";
  std::size_t lines_before = 0;  // report lines already on standard output
  bool panic = false;

  // The failure itself takes the first row, in the innermost routine; each routine passed adds a
  // row, and the exit row closes the table. One frame therefore gives three rows, the first two
  // naming the same routine, and a failure in set-up gives two.
  std::vector<Row> rows() const {
    std::vector<Row> rows;
    if (frames.empty()) rows.push_back({"RUN-TIME", "root's set-up", tag, nature, "Fail"});
    else rows.push_back({frames[0].class_name, frames[0].routine, tag, nature, "Fail"});
    for (const Frame& f : frames) rows.push_back({f.class_name, f.routine, "", "Routine failure.", "Fail"});
    if (frames.empty()) rows.push_back({"RUN-TIME", "root's set-up", "", "Routine failure.", "Exit"});
    else rows.push_back({"DORRIVANE", "root's creation", "", "Routine failure.", "Exit"});
    return rows;
  }
};

// Every allocation of a run with `words`, in the order the run makes them.
std::vector<Site> allocations_of_a_run(const Words& words) {
  std::vector<Site> sites;
  // Both helpers below work on the state at the moment of the call: `add` captures this count by
  // reference, so where it is raised among the calls decides how much output each site expects.
  std::size_t lines = 0;
  const Frame make_at_1{"DORRIVANE", "make @1"};
  const Frame make_at_2{"DORRIVANE", "make @2"};
  // Frames run from the innermost outwards, so the callers go behind `inner`: step 2 with {output,
  // io} becomes output, io, print_arguments @2, make @2.
  auto in_print_arguments = [&](int step, std::vector<Frame> inner) {
    inner.push_back({"QUORVELL", "print_arguments @" + std::to_string(step)});
    inner.push_back(make_at_2);
    return inner;
  };
  auto add = [&](std::string what, std::vector<Frame> frames, const char* tag) {
    sites.push_back({std::move(what), std::move(frames), tag, "No more memory.", lines, false});
  };
  // A string the run time makes: its object, then its character area.
  auto string = [&](const std::string& what, const std::vector<Frame>& frames) {
    add(what + " (object)", frames, kObject);
    // An empty string gets no area, so this pair holds only for text of at least one character.
    add(what + " (area)", frames, kSpecial);
  };

  // The one site that ends in a panic: `run` turns the failure to keep the words into its own
  // message, so tag and nature differ from the other sites.
  sites.push_back({"kept words", {}, "can't set argument vector", "Run-time panic.", 0, true});
  // Still a set-up failure, because the phase changes only after this allocation has succeeded.
  add("root object", {}, kObject);
  add("writer", {make_at_1}, kObject);
  add("accessor", in_print_arguments(1, {}), kObject);

  const Frame io{"QUORVELL", "io"};
  const Frame output{"STD_FILES", "output"};
  // A once function's record is listed ahead of the object it creates, and one time only, since
  // later calls in the run allocate nothing for it.
  add("once result of io", in_print_arguments(2, {io}), kOnce);
  add("standard files", in_print_arguments(2, {io}), kObject);
  add("once result of output", in_print_arguments(2, {output, io}), kOnce);
  add("console", in_print_arguments(2, {output, io}), kObject);
  string("console's name", in_print_arguments(2, {{"CONSOLE", "make_open_stdout"}, output, io}));
  string("literal \"command name: \"", in_print_arguments(2, {}));
  const Frame command_name{"ARGUMENTS", "command_name"};
  add("once result of command_name", in_print_arguments(2, {command_name}), kOnce);
  string("command name", in_print_arguments(2, {command_name}));
  // `argument`, called from within `command_name`, makes a string of its own, so the command name
  // costs two strings.
  string("argument 0 in command_name's postcondition",
         in_print_arguments(2, {{"ARGUMENTS", "argument"}, command_name}));
  string("first line's join", in_print_arguments(2, {{"STRING", "plus"}}));
  // The command name's line is out by now; a failure from here on must leave it on standard
  // output.
  lines = 1;
  add("once result of argument_count", in_print_arguments(5, {{"ARGUMENTS", "argument_count"}}), kOnce);

  // Seven strings a word, thus fourteen allocations, on top of the twenty listed before the loop.
  // Word 0 has a line too.
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string line = "line of word " + std::to_string(i) + ": ";
    string(line + "literal \"argument \"", in_print_arguments(6, {}));
    string(line + "decimal text", in_print_arguments(6, {}));
    string(line + "first join", in_print_arguments(6, {{"STRING", "plus"}}));
    string(line + "literal \": \"", in_print_arguments(6, {}));
    string(line + "second join", in_print_arguments(6, {{"STRING", "plus"}}));
    string(line + "word", in_print_arguments(6, {{"ARGUMENTS", "argument"}}));
    string(line + "last join", in_print_arguments(6, {{"STRING", "plus"}}));
    // Raised only after the last join, so a failure anywhere in the making of word 1's line
    // expects two lines: the command name's and word 0's.
    ++lines;
  }
  return sites;
}

// Runs the whole road in a child with the words `words`. With `fail_at` 0
// nothing fails and the child adds "allocations: N" to standard error as
// it exits.
testing_support::ChildOutcome run(const Words& words, std::uint64_t fail_at, const char* directory) {
  std::vector<char*> vector;
  // `CommandWords` keeps only a view of the pointers, and these lead into this copy, so neither
  // vector may change once the pointers are taken.
  std::vector<std::string> storage = words;
  for (std::string& word : storage) vector.push_back(word.data());
  return testing_support::run_in_child(
      [&] {
        if (fail_at == 0) {
          runtime::testing::never_fail_allocation();
          // The run ends the process and never returns here, so the count can be printed only from
          // an exit handler.
          std::atexit([] { std::fprintf(stderr, "allocations: %" PRIu64 "\n", runtime::testing::allocations_made()); });
        } else {
          // Armed right before the run, so that the kept words are allocation 1 and the numbers
          // match the order of the sites.
          runtime::testing::fail_allocation(fail_at);
        }
        runtime::run_system_with(runtime::CommandWords(std::span<char* const>(vector)), testing_support::kSystem);
      },
      directory);
}

// Adds no separator: each line has to bring its own line end. A count beyond the last line gives
// them all.
std::string first_lines(const std::vector<std::string>& lines, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i];
  return text;
}

class AllocationSweep : public ::testing::TestWithParam<Words> {};

// A run without failure first proves that the list of sites matches the allocations really made;
// only then does failing the k-th one have a known place to be compared with.
TEST_P(AllocationSweep, EveryAllocationFailureEndsWithTheReportOfItsSite) {
  const Words& words = GetParam();
  const std::vector<std::string> lines = testing_support::report_lines(words);
  const std::string whole_report = first_lines(lines, lines.size());
  const std::vector<Site> sites = allocations_of_a_run(words);
  testing_support::ScratchDirectory scratch;

  // The whole run, counting its allocations.
  auto clean = run(words, 0, scratch.path());
  ASSERT_TRUE(clean.exited) << "signal " << clean.signal;
  ASSERT_EQ(clean.exit_status, 0) << clean.err;
  ASSERT_EQ(clean.out, whole_report);
  unsigned long long made = 0;
  ASSERT_EQ(std::sscanf(clean.err.c_str(), "allocations: %llu", &made), 1) << clean.err;
  ASSERT_EQ(clean.err, "allocations: " + std::to_string(made) + "\n");  // and nothing else, no leak report
  // One word makes 20 + 14 = 34 allocations, four words 20 + 4 * 14 = 76. With any other number,
  // the sites below would be matched to the wrong failures.
  ASSERT_EQ(made, sites.size()) << "the run's allocations are no longer the ones this test knows";

  for (std::size_t k = 1; k <= sites.size(); ++k) {
    // Allocations are counted from 1, the sites from 0.
    const Site& site = sites[k - 1];
    SCOPED_TRACE("allocation " + std::to_string(k) + ": " + site.what);
    // The runs share one directory; without this, the log of an earlier run could be taken for
    // this child's.
    scratch.remove("exception_trace.log");
    auto child = run(words, k, scratch.path());
    ASSERT_TRUE(child.exited) << "signal " << child.signal << "\n" << child.err;
    EXPECT_EQ(child.exit_status, 1) << child.err;

    auto report = testing_support::parse_report(child.err);
    ASSERT_EQ(report.error, "") << child.err;
    std::string preamble = "\ndorrivane: system execution failed.\n";
    // A panic announces itself first, and the usual line follows it.
    if (site.panic) preamble = "\ndorrivane: PANIC: " + site.tag + " ...\n" + preamble;
    EXPECT_EQ(report.preamble, preamble);
    EXPECT_EQ(report.rows, site.rows()) << child.err;

    EXPECT_EQ(child.out, first_lines(lines, site.lines_before));
    std::string log;
    ASSERT_TRUE(scratch.read("exception_trace.log", log));
    EXPECT_EQ(log, child.err);
  }

  // One past the last allocation: nothing fails.
  auto past = run(words, sites.size() + 1, scratch.path());
  ASSERT_TRUE(past.exited) << "signal " << past.signal;
  EXPECT_EQ(past.exit_status, 0) << past.err;
  EXPECT_EQ(past.out, whole_report);
  // The exit handler that prints the count is set only for `fail_at` 0, so here standard error
  // must be empty.
  EXPECT_EQ(past.err, "");
}

INSTANTIATE_TEST_SUITE_P(Runs, AllocationSweep, ::testing::Values(Words{"cmd"}, Words{"cmd", "a", "bb", "ccc"}),
                         [](const ::testing::TestParamInfo<Words>& run_words) {
                           // Leaves out word 0, giving "0_arguments" and "3_arguments"; the names
                           // must differ from one another.
                           return std::to_string(run_words.param.size() - 1) + "_arguments";
                         });

}  // namespace
