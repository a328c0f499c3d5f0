"""Console interrupts: while a write blocks, and while the run is ending."""

import os
import signal
import tempfile
import unittest

from harness import LOG_NAME, REPORT_HEADER, SYSTEM_NAME, Child, ProgramTestCase, needs_posix

# Each line of a word is larger than a pipe holds, so the run blocks in the
# write of the line of word 1 until someone reads. One argument may not
# exceed 128 KiB.
BIG_WORDS = ["cmd"] + [letter * (100 * 1024) for letter in "abcd"]

NAME_OF = {signal.SIGINT: "SIGINT", signal.SIGQUIT: "SIGQUIT", signal.SIGHUP: "SIGHUP", signal.SIGTERM: "SIGTERM"}


@needs_posix("signals")
class InterruptWhileWriting(ProgramTestCase):
    def assert_whole_lines(self, stdout, lines, step):
        """What was written is whole lines of the report, in order.

        An interrupt that came while a line was written is raised once the
        write is done, at step 7 of the writer, before its line break.
        """
        count = stdout.count(b"\r\n")
        before = b"".join(lines[:count])
        self.assertEqual(stdout[:len(before)], before)
        rest = stdout[len(before):]
        if step == 6:
            self.assertEqual(rest, b"")
        else:
            self.assertEqual(rest, lines[count][:-2], "the interrupted line is whole")

    def test_interrupt_raised_after_the_blocked_write(self):
        cases = [(signal.SIGINT, "Interrupt"), (signal.SIGTERM, "Ctrl-Break"),
                 (signal.SIGQUIT, "Ctrl-Break"), (signal.SIGHUP, "Ctrl-Break")]
        for number, tag in cases:
            with self.subTest(NAME_OF[number]):
                with Child(BIG_WORDS, "unread-pipe") as child:
                    child.wait_until_blocked_in_write()
                    child.send_signal(number)
                    result = child.finish()

                self.assert_failure_report(result)
                rows = result.rows()
                self.assertEqual((rows[0].routine_name, rows[0].tag, rows[0].nature, rows[0].effect),
                                 ("print_arguments", tag, "Operating system signal.", "Fail"), rows)
                step = rows[0].step
                self.assertIn(step, (6, 7))
                self.assert_rows_in_order(rows, ("QUORVELL", "print_arguments", step), ("DORRIVANE", "make", 2))
                self.assert_ends_at_root(rows)
                self.assert_whole_lines(result.stdout, result.expected_lines(), step)


@needs_posix("signals and a FIFO")
class InterruptWhileEnding(ProgramTestCase):
    def test_signal_during_the_report_gives_up_with_status_2(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(NAME_OF[number]), tempfile.TemporaryDirectory(prefix="dorrivane-run-") as directory:
                # Nobody opens the FIFO for reading, so appending the report
                # to it blocks the run right after the header.
                os.mkfifo(os.path.join(directory, LOG_NAME))
                with Child(["cmd", "x"], "devfull", directory=directory) as child:
                    child.read_stderr_until(REPORT_HEADER)
                    child.send_signal(number)
                    result = child.finish()

                panic = b"\n\n%s: PANIC: caught signal #%d (%s) -- Giving up...\n" % (
                    SYSTEM_NAME, number, NAME_OF[number].encode())
                self.assertEqual(result.stderr, REPORT_HEADER + panic)
                self.assertEqual(result.status, 2)


if __name__ == "__main__":
    unittest.main()
