"""Runs that cannot write their report: the failure report, its log, the exit."""

import os
import tempfile
import unittest

from harness import LOG_NAME, ProgramTestCase, expected_lines, needs_posix, needs_word0, run

WRITE_REFUSED = ("FILE: unable to write STRING object.", "Runtime I/O error.")

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "dev_full_report.txt"), "rb") as golden:
    DEV_FULL_REPORT = golden.read()


class RefusedWrites(ProgramTestCase):
    def assert_line_write_failed(self, result, step):
        self.assert_failure_report(result)
        rows = result.rows()
        self.assertEqual((rows[0].tag, rows[0].nature, rows[0].effect), WRITE_REFUSED + ("Fail",), rows)
        self.assertEqual(rows[0].routine, "put_string", rows)
        self.assert_rows_in_order(rows, ("QUORVELL", "print_arguments", step), ("DORRIVANE", "make", 2))
        self.assert_ends_at_root(rows)

    def test_dev_full_gives_the_whole_report(self):
        result = run(["cmd", "x"], "devfull")
        self.assertEqual(result.stderr, DEV_FULL_REPORT)
        self.assert_line_write_failed(result, step=2)

    def test_first_line_refused(self):
        for kind in ("devfull", "broken-pipe"):
            with self.subTest(kind):
                self.assert_line_write_failed(run(["cmd", "alpha", "beta"], kind), step=2)

    @needs_posix("a file size limit")
    @needs_word0
    def test_line_of_word_3_refused_keeps_the_four_lines_before(self):
        # Long words make the limit larger than the report, which the log
        # must still take whole.
        words = ["cmd", "a" * 4096, "b" * 4096, "c", "d"]
        kept = b"".join(expected_lines(words)[:4])
        result = run(words, "file", file_size_limit=len(kept))
        self.assertEqual(result.stdout, kept)
        self.assert_line_write_failed(result, step=6)

    def test_reports_of_failed_runs_accumulate_in_the_log(self):
        with tempfile.TemporaryDirectory(prefix="dorrivane-run-") as directory:
            first = run(["cmd", "one"], "devfull", directory=directory)
            second = run(["cmd", "two", "words"], "devfull", directory=directory)
            self.assertEqual(first.log, first.stderr)
            self.assertEqual(second.log, first.stderr + second.stderr)
            self.assertEqual(second.status, 1)


class NoPlaceForTheReport(ProgramTestCase):
    @needs_posix("descriptor 1 closed in the child")
    def test_closed_standard_output_is_an_io_error(self):
        result = run(["cmd", "x"], "closed")
        self.assert_failure_report(result)
        self.assertNotIn(b"command name: ", result.log, "a line went to the log as if it were standard output")
        rows = result.rows()
        self.assertEqual((rows[0].nature, rows[0].effect), ("I/O error.", "Fail"), rows)
        self.assert_rows_in_order(rows, ("QUORVELL", "print_arguments", 2), ("DORRIVANE", "make", 2))
        self.assert_ends_at_root(rows)

    def test_log_that_cannot_be_appended_to(self):
        with tempfile.TemporaryDirectory(prefix="dorrivane-run-") as directory:
            os.mkdir(os.path.join(directory, LOG_NAME))
            result = run(["cmd", "x"], "devfull", directory=directory)
            self.assertEqual(result.status, 1)
            self.assertEqual(result.stderr, DEV_FULL_REPORT)
            self.assertEqual(os.listdir(os.path.join(directory, LOG_NAME)), [])


if __name__ == "__main__":
    unittest.main()
