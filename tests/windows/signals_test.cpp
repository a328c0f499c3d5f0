// The console control handler on the target, called as the system would:
// each event is recorded as the interrupt that the run time raises, and is
// reported handled so that no default action ends the process. (Wine gives
// a program without a window no console that GenerateConsoleCtrlEvent
// could reach, so the events are not sent through the system here.)
#include <windows.h>

#include <gtest/gtest.h>

#include "runtime/os/os.h"
#include "runtime/os/windows/syscalls.h"

namespace {

using runtime::os::Interrupt;
using runtime::os::detail::on_console_event;

TEST(ConsoleEvents, CtrlCIsTheInterruptAndCtrlBreakIsCtrlBreak) {
  ASSERT_EQ(runtime::os::take_interrupt(), Interrupt::none);

  EXPECT_TRUE(on_console_event(CTRL_C_EVENT));
  EXPECT_TRUE(runtime::os::interrupt_pending());
  EXPECT_EQ(runtime::os::take_interrupt(), Interrupt::interrupt);

  EXPECT_TRUE(on_console_event(CTRL_BREAK_EVENT));
  EXPECT_EQ(runtime::os::take_interrupt(), Interrupt::ctrl_break);

  EXPECT_FALSE(runtime::os::interrupt_pending());
  EXPECT_EQ(runtime::os::take_interrupt(), Interrupt::none);
}

TEST(ConsoleEvents, UnknownEventsAreLeftToTheNextHandler) {
  EXPECT_FALSE(on_console_event(77));
  EXPECT_EQ(runtime::os::take_interrupt(), Interrupt::none);
}

TEST(ConsoleEventsDeathTest, OnceTheRunIsEndingAnEventEndsTheProcessWithStatus2) {
  struct Case {
    DWORD event;
    const char* message;
  };
  for (Case c : {Case{CTRL_C_EVENT, "\n\ndorrivane: PANIC: caught signal #2 \\(SIGINT\\) -- Giving up...\n"},
                 Case{CTRL_BREAK_EVENT, "\n\ndorrivane: PANIC: caught signal #21 \\(SIGBREAK\\) -- Giving up...\n"}}) {
    EXPECT_EXIT(
        {
          runtime::os::give_up_on_interrupts("dorrivane");
          on_console_event(c.event);
        },
        ::testing::ExitedWithCode(2), c.message);
  }
}

}  // namespace
