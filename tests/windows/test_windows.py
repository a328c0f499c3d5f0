"""The Windows program on its target, under Wine.

Each case starts dorrivane.exe through launch.exe, which hands it an exact
raw command line, so the splitting that the program does itself is what
is tested. Expected output is built from the words alone.

Environment (set by tests/windows/CMakeLists.txt):
  DORRIVANE_WINE             JSON list: the command that runs a Windows program
  DORRIVANE_WINDOWS_PROGRAM  dorrivane.exe
  DORRIVANE_LAUNCHER         launch.exe
  DORRIVANE_NATIVE_PROGRAM   the native program, or empty
  DORRIVANE_OBJDUMP          objdump for the target
"""

import json
import os
import pathlib
import subprocess
import tempfile
import unittest

WINE = json.loads(os.environ.get("DORRIVANE_WINE", "[]"))
PROGRAM = os.environ.get("DORRIVANE_WINDOWS_PROGRAM", "")
LAUNCHER = os.environ.get("DORRIVANE_LAUNCHER", "")
NATIVE = os.environ.get("DORRIVANE_NATIVE_PROGRAM", "")
OBJDUMP = os.environ.get("DORRIVANE_OBJDUMP", "")

TIMEOUT = 120  # a safety net only: a run takes well under a second


def windows_path(path):
    # Wine's drive Z: is the root of the host's file system.
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def text_with_crlf(word):
    """A word as the program writes it: each LF goes out as CR LF."""
    return word.replace(b"\n", b"\r\n")


def report_of(words):
    out = b"command name: " + text_with_crlf(words[0]) + b"\r\n"
    for i, word in enumerate(words):
        out += b"argument %d: " % i + text_with_crlf(word) + b"\r\n"
    return out


class Run:
    def __init__(self, status, out, err, log):
        self.status, self.out, self.err, self.log = status, out, err, log


def launch(line, *options, stdout=subprocess.PIPE, directory=None):
    """Starts dorrivane.exe with the raw command line `line` (bytes)."""
    with tempfile.TemporaryDirectory() as scratch:
        cwd = directory or scratch
        command = WINE + [LAUNCHER, *options, windows_path(PROGRAM), line.hex()]
        done = subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE, cwd=cwd, timeout=TIMEOUT)
        log = pathlib.Path(cwd, "exception_trace.log")
        return Run(done.returncode, done.stdout, done.stderr, log.read_bytes() if log.exists() else None)


def launch_with_gone_reader(line, directory=None):
    """Standard output is a pipe whose reader has gone before the start."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        return launch(line, stdout=write_end, directory=directory)
    finally:
        os.close(write_end)


def run_native(words, stdout=subprocess.PIPE, cwd=None):
    """Runs the native program with exactly `words` as its argument vector."""
    return subprocess.run(list(words), executable=NATIVE, stdout=stdout, stderr=subprocess.PIPE, cwd=cwd,
                          timeout=TIMEOUT)


def requires_target(test):
    return unittest.skipUnless(WINE and PROGRAM and LAUNCHER, "the Windows program is not built")(test)


# (raw command line, the words it must give)
SPLITTING_CASES = [
    (b"prog", [b"prog"]),
    (b"prog alpha beta", [b"prog", b"alpha", b"beta"]),
    # Blanks: tabs and runs count once; leading and trailing ones go.
    (b"  \tprog\t\talpha   beta \t ", [b"prog", b"alpha", b"beta"]),
    # Quotes toggle wherever they stand and are dropped.
    (b'prog a"b c"d "e f" g"h"', [b"prog", b"ab cd", b"e f", b"gh"]),
    (b'prog "unclosed  tail\t', [b"prog", b"unclosed  tail\t"]),
    (b'prog a""b', [b"prog", b"ab"]),
    # Empty words, and an empty word 0.
    (b'prog "" x ""', [b"prog", b"", b"x", b""]),
    (b'"" a', [b"", b"a"]),
    (b'""', [b""]),
    # Word 0 follows the same rules as the others.
    (b'"C:\\Program Files\\x.exe" y', [b"C:\\Program Files\\x.exe", b"y"]),
    # Backslash runs before a quote are halved; an odd run keeps the quote.
    (b'prog \\"a', [b"prog", b'"a']),
    (b'prog \\\\"a b"', [b"prog", b"\\a b"]),
    (b'prog \\\\\\"a', [b"prog", b'\\"a']),
    (b'prog \\\\\\\\"a b"', [b"prog", b"\\\\a b"]),
    (b'prog "a \\" b"', [b"prog", b'a " b']),
    # Backslashes anywhere else stay as they are.
    (b"prog a\\b c\\\\d e\\\\\\ \\", [b"prog", b"a\\b", b"c\\\\d", b"e\\\\\\", b"\\"]),
    # Bytes above 127 are plain bytes, 0xA0 no blank among them.
    (b"prog " + bytes(range(0xA0, 0x100)), [b"prog", bytes(range(0xA0, 0x100))]),
    (b"prog \xe9t\xe9 \x80\x99", [b"prog", b"\xe9t\xe9", b"\x80\x99"]),
    # A carriage return is written as it is; a line feed goes out as CR LF.
    (b"prog a\rb c\nd", [b"prog", b"a\rb", b"c\nd"]),
    # The 17-byte tail is removed; near misses are ordinary text.
    (b'prog a "?123456789012?"', [b"prog", b"a"]),
    (b'prog "?ab "d\\"\t  gh?"', [b"prog"]),
    (b'prog a "?12345678901?"', [b"prog", b"a", b"?12345678901?"]),
    (b'prog a "?1234567890123?"', [b"prog", b"a", b"?1234567890123?"]),
    (b'prog "?123456789012?" b', [b"prog", b"?123456789012?", b"b"]),
    (b'prog\t"?123456789012?"', [b"prog", b"?123456789012?"]),
    (b'prog a "?123456789012!"', [b"prog", b"a", b"?123456789012!"]),
    (b'prog a "?123456789012?" ', [b"prog", b"a", b"?123456789012?"]),
]

# Lines that give no words at all. (An empty line cannot be shown here:
# Wine starts a program whose line is empty with its file name instead.)
NO_WORDS_LINES = [b"   ", b"\t", b' "?123456789012?"']


@requires_target
class Splitting(unittest.TestCase):
    def test_words_of_raw_lines(self):
        for line, words in SPLITTING_CASES:
            with self.subTest(line=line):
                run = launch(line)
                self.assertEqual(run.out, report_of(words))
                self.assertEqual(run.err, b"")
                self.assertEqual(run.status, 0)
                self.assertIsNone(run.log)

    def test_line_of_word_ten_has_two_digits(self):
        run = launch(b"prog " + b" ".join(b"w%d" % i for i in range(1, 12)))
        self.assertEqual(run.status, 0)
        self.assertIn(b"\r\nargument 10: w10\r\nargument 11: w11\r\n", run.out)

    def test_line_without_words_ends_in_the_failure_report(self):
        for line in NO_WORDS_LINES:
            with self.subTest(line=line):
                run = launch(line)
                self.assertEqual(run.status, 1)
                self.assertEqual(run.out, b"")
                self.assertTrue(run.err.startswith(b"\ndorrivane: PANIC: command line has no words"), run.err)
                self.assertIn(b"root's set-up", run.err)
                self.assertEqual(run.log, run.err)


@requires_target
class Failures(unittest.TestCase):
    def test_reader_gone_gives_the_write_failure(self):
        run = launch_with_gone_reader(b"prog alpha")
        self.assertEqual(run.status, 1)
        self.assertTrue(run.err.startswith(b"\ndorrivane: system execution failed.\n"), run.err)
        rows = run.err.decode("latin-1")
        self.assertIn("FILE: unable to write STRING object.", rows)
        self.assertIn("Runtime I/O error.", rows)
        self.assertIn("print_arguments @2", rows)
        self.assertLess(rows.index("print_arguments @2"), rows.index("make @2"))
        self.assertEqual(run.log, run.err)

    def test_reports_accumulate_in_the_log(self):
        with tempfile.TemporaryDirectory() as directory:
            first = launch_with_gone_reader(b"prog", directory=directory)
            second = launch_with_gone_reader(b"prog", directory=directory)
            self.assertEqual((first.status, second.status), (1, 1))
            self.assertEqual(second.log, first.err + second.err)

    def test_invalid_standard_output_is_an_io_error(self):
        run = launch(b"prog alpha", "--invalid-stdout")
        self.assertEqual(run.status, 1)
        rows = run.err.decode("latin-1")
        self.assertIn("make_open_stdout", rows)
        self.assertIn("I/O error.", rows)
        self.assertNotIn("Runtime I/O error.", rows)
        self.assertIn("print_arguments @2", rows)
        self.assertEqual(run.log, run.err)


@requires_target
class Console(unittest.TestCase):
    def test_output_redirected_by_the_starter_stays_there_without_a_console(self):
        # Started without a console, the program makes one of its own; the
        # pipe that the starter gave it as standard output stays in place.
        run = launch(b'prog "a b" c', "--detached")
        self.assertEqual(run.out, report_of([b"prog", b"a b", b"c"]))
        self.assertEqual(run.status, 0)

    def test_started_by_wine_itself(self):
        done = subprocess.run(WINE + [PROGRAM, "alpha", "b c"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stdout.endswith(b"\r\nargument 1: alpha\r\nargument 2: b c\r\n"), done.stdout)
        self.assertEqual(done.stderr, b"")


@unittest.skipUnless(PROGRAM and OBJDUMP, "the Windows program or objdump is missing")
class ImportTable(unittest.TestCase):
    # What every Windows system has: the program must bring the rest along.
    SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ntdll.dll", "user32.dll", "advapi32.dll"}

    def test_console_program_that_needs_only_system_dlls(self):
        headers = subprocess.run([OBJDUMP, "-p", PROGRAM], stdout=subprocess.PIPE, check=True,
                                 timeout=TIMEOUT).stdout.decode()
        self.assertIn("file format pei-i386", headers)
        self.assertRegex(headers, r"Subsystem\s+00000003\s+\(Windows CUI\)")
        imported = {line.split(":", 1)[1].strip().lower() for line in headers.splitlines()
                    if line.strip().startswith("DLL Name:")}
        self.assertTrue(imported)
        self.assertLessEqual(imported, self.SYSTEM_DLLS)


@requires_target
@unittest.skipUnless(NATIVE, "no native program given (DORRIVANE_NATIVE_PROGRAM)")
class SameAsNative(unittest.TestCase):
    def test_same_words_give_the_same_bytes(self):
        for line, words in SPLITTING_CASES:
            with self.subTest(line=line):
                windows = launch(line)
                native = run_native(words)
                self.assertEqual(windows.out, native.stdout)
                self.assertEqual((windows.status, windows.err), (native.returncode, native.stderr))

    def test_same_failure_report_when_the_reader_is_gone(self):
        with tempfile.TemporaryDirectory() as directory:
            windows = launch_with_gone_reader(b"prog alpha")
            read_end, write_end = os.pipe()
            os.close(read_end)
            try:
                native = run_native([b"prog", b"alpha"], stdout=write_end, cwd=directory)
            finally:
                os.close(write_end)
            self.assertEqual((windows.status, native.returncode), (1, 1))
            self.assertEqual(windows.err, native.stderr)
            self.assertEqual(windows.log, pathlib.Path(directory, "exception_trace.log").read_bytes())


if __name__ == "__main__":
    unittest.main()
