"""Runs the real program as a child process and captures what it leaves.

Settings, from the environment:

  DORRIVANE_PROGRAM        JSON list: the command that starts the program,
                           e.g. ["/path/dorrivane"] or
                           ["/path/wine-wrapper", "/path/dorrivane.exe"].
                           The words of a run follow it.
  DORRIVANE_POSIX_PROGRAM  "1" (the default) when the program is itself a
                           POSIX process: signals, resource limits and
                           descriptor tricks reach it directly, and word 0
                           can be chosen when the command is one path.
                           "0" for a program that runs behind a wrapper
                           (the Windows build under Wine): tests that need
                           those things skip themselves.

Every run gets a fresh temporary working directory unless the test hands
one over, so "exception_trace.log" belongs to that run alone.

By hand, from this folder:
  DORRIVANE_PROGRAM='["/path/to/build/dorrivane"]' python3 -m unittest -v test_output
"""

import contextlib
import json
import os
import re
import resource
import select
import signal
import subprocess
import tempfile
import time
import unittest

if "DORRIVANE_PROGRAM" not in os.environ:
    raise SystemExit('set DORRIVANE_PROGRAM to the command as a JSON list, e.g. ["/path/dorrivane"]')
PROGRAM = json.loads(os.environ["DORRIVANE_PROGRAM"])
POSIX_PROGRAM = os.environ.get("DORRIVANE_POSIX_PROGRAM", "1") == "1"
# Word 0 is argv[0]; only a program we exec ourselves lets us choose it.
CAN_SET_WORD0 = POSIX_PROGRAM and len(PROGRAM) == 1

LOG_NAME = "exception_trace.log"
SYSTEM_NAME = b"dorrivane"
REPORT_HEADER = b"\n" + SYSTEM_NAME + b": system execution failed.\n"

# A safety net against a hung child, never a means of synchronisation.
DEADLINE_SECONDS = 60

_CHILD_SIGNALS = (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE)


def needs_posix(reason):
    """Skips a test when the program is not a POSIX process of its own."""
    return unittest.skipUnless(POSIX_PROGRAM, "needs a POSIX program: " + reason)


def needs_word0(test):
    return unittest.skipUnless(CAN_SET_WORD0, "word 0 cannot be chosen for this program")(test)


def as_bytes(word):
    return word if isinstance(word, bytes) else os.fsencode(word)


# --- what a successful run writes -----------------------------------------

def expected_lines(words):
    """The lines of the report for these words, each with its CR LF."""
    words = [as_bytes(w) for w in words]
    texts = [b"command name: " + words[0]]
    texts += [b"argument %d: " % i + word for i, word in enumerate(words)]
    return [text.replace(b"\n", b"\r\n") + b"\r\n" for text in texts]


def expected_output(words):
    return b"".join(expected_lines(words))


# --- the failure report ---------------------------------------------------

class Row:
    """One row of the failure report's table."""

    def __init__(self, class_name, routine, tag, nature, effect):
        self.class_name = class_name
        self.routine = routine
        self.tag = tag
        self.nature = nature
        self.effect = effect

    @property
    def routine_name(self):
        return self.routine.split(" @")[0]

    @property
    def step(self):
        """The step shown after " @", or 0 when none is shown."""
        _, at, step = self.routine.partition(" @")
        return int(step) if at else 0

    def __repr__(self):
        return "Row(%r, %r, %r, %r, %r)" % (self.class_name, self.routine, self.tag, self.nature, self.effect)


def _is_rule(line, char):
    return len(line) >= 10 and line.strip(char) == ""


def parse_rows(report):
    """The rows of the report's table, innermost first.

    Loose on layout: a row is what stands between two rules of dashes below
    the column heads; its first line holds class, routine and perhaps a tag,
    its last the nature and the effect, each field set off by two or more
    blanks.
    """
    lines = report.decode("latin-1").splitlines()
    heads = next(i for i, line in enumerate(lines) if line.startswith("Class / Object"))
    rows, block = [], []
    for line in lines[heads + 2:]:
        if _is_rule(line, "-"):
            if block:
                first = re.split(r" {2,}", block[0].strip())
                last = re.split(r" {2,}", block[-1].strip())
                tag = first[2] if len(first) > 2 else None
                rows.append(Row(first[0], first[1], tag, last[0], last[-1]))
            block = []
        elif line.strip():
            block.append(line)
    return rows


def find_row(rows, routine_name, class_name=None):
    """Index of the first row of that routine that is not the exception's own."""
    for index, row in enumerate(rows):
        if index == 0 and row.effect == "Fail" and row.nature != "Routine failure.":
            continue
        if row.routine_name == routine_name and (class_name is None or row.class_name == class_name):
            return index
    raise AssertionError("no row for %s in %r" % (routine_name, rows))


# --- running the program --------------------------------------------------

class Result:
    def __init__(self, words, stdout, stderr, log, log_exists, status, directory):
        self.words = [as_bytes(w) for w in words]
        self.stdout = stdout
        self.stderr = stderr
        self.log = log  # bytes of a regular log file, or None
        self.log_exists = log_exists  # anything at all by the log's name
        self.status = status  # negative: ended by that signal
        self.directory = directory

    @property
    def word0(self):
        """Word 0 as the program saw it: chosen by us, or read back."""
        if CAN_SET_WORD0:
            return self.words[0]
        first_line = self.stdout.split(b"\r\n", 1)[0]
        assert first_line.startswith(b"command name: "), self.stdout[:200]
        return first_line[len(b"command name: "):]

    def seen_words(self):
        return [self.word0] + self.words[1:]

    def expected_lines(self):
        return expected_lines(self.seen_words())

    def expected_output(self):
        return expected_output(self.seen_words())

    def rows(self):
        return parse_rows(self.stderr)


STDOUT_KINDS = ("pipe", "file", "devnull", "devfull", "broken-pipe", "unread-pipe", "closed")


class Child:
    """A started run. `finish` waits for its end and gathers everything.

    stdout is one of STDOUT_KINDS:
      pipe         a pipe that is read as the program writes
      file         a regular file, read after the run
      devnull      /dev/null
      devfull      /dev/full: every write fails
      broken-pipe  a pipe whose read end is closed before the program starts
      unread-pipe  a pipe that nobody reads until `finish`; `pipe_is_full`
                   tells when a write of the program must block
      closed       descriptor 1 closed in the child
    """

    def __init__(self, words, stdout="pipe", *, directory=None, env=None, file_size_limit=None):
        assert stdout in STDOUT_KINDS, stdout
        self.words = [as_bytes(w) for w in words]
        self.kind = stdout
        self._stack = contextlib.ExitStack()
        if directory is None:
            directory = self._stack.enter_context(tempfile.TemporaryDirectory(prefix="dorrivane-run-"))
        self.directory = directory
        self._stdout_read = None  # our read end of a stdout pipe
        self._stdout_file = None
        self._unread_write_end = None  # kept open to probe how full the pipe is
        self._stdout_chunks = []
        self._stderr_chunks = []
        try:
            self._start(stdout, env, file_size_limit)
        except BaseException:
            self._stack.close()
            raise

    def _start(self, kind, env, file_size_limit):
        child_stdout = None
        close_in_parent = []
        if kind in ("pipe", "unread-pipe", "broken-pipe"):
            read_end, write_end = os.pipe()
            child_stdout = write_end
            if kind == "broken-pipe":
                os.close(read_end)
            else:
                self._stdout_read = read_end
                self._stack.callback(os.close, read_end)
            if kind == "unread-pipe":
                self._unread_write_end = write_end
                self._stack.callback(self._close_unread_write_end)
            else:
                close_in_parent.append(write_end)
        elif kind == "file":
            self._stdout_file = self._stack.enter_context(tempfile.TemporaryFile(prefix="dorrivane-out-"))
            child_stdout = self._stdout_file.fileno()
        elif kind in ("devnull", "devfull"):
            child_stdout = os.open("/dev/null" if kind == "devnull" else "/dev/full", os.O_WRONLY)
            close_in_parent.append(child_stdout)

        close_stdout = kind == "closed"

        def prepare_child():
            # CI may start us with some of these ignored or blocked; the
            # program must meet them as a user's shell would leave them.
            for number in _CHILD_SIGNALS:
                signal.signal(number, signal.SIG_DFL)
            signal.pthread_sigmask(signal.SIG_SETMASK, [])
            if file_size_limit is not None:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
            if close_stdout:
                os.close(1)

        if CAN_SET_WORD0:
            argv, executable = self.words, PROGRAM[0]
        else:
            argv, executable = [as_bytes(p) for p in PROGRAM] + self.words[1:], None
        try:
            self.process = subprocess.Popen(
                argv, executable=executable, cwd=self.directory, env=env,
                stdin=subprocess.DEVNULL, stdout=child_stdout, stderr=subprocess.PIPE,
                restore_signals=True, preexec_fn=prepare_child)
        finally:
            for fd in close_in_parent:
                os.close(fd)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        # A test that failed half way leaves no child or file behind.
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()
        self._stack.close()

    @property
    def pid(self):
        return self.process.pid

    def _close_unread_write_end(self):
        if self._unread_write_end is not None:
            os.close(self._unread_write_end)
            self._unread_write_end = None

    def send_signal(self, number):
        self.process.send_signal(number)

    # Conditions a test can wait for.

    def pipe_is_full(self):
        """True while a write to the unread stdout pipe would have to wait."""
        poller = select.poll()
        poller.register(self._unread_write_end, select.POLLOUT)
        return not poller.poll(0)

    def is_sleeping(self):
        """True while the child sleeps in the kernel (or /proc cannot say)."""
        try:
            with open("/proc/%d/stat" % self.pid, "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
        except OSError:
            return True
        return fields[0] == b"S"

    def wait_until(self, condition, what):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while not condition():
            if self.process.poll() is not None:
                raise AssertionError("the program ended (status %d) before %s" % (self.process.returncode, what))
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting until " + what)
            time.sleep(0.002)  # polling a condition, not timing the child

    def wait_until_blocked_in_write(self):
        self.wait_until(lambda: self.pipe_is_full() and self.is_sleeping(),
                        "the program is blocked writing to a full pipe")

    def read_stderr_until(self, marker):
        """Reads standard error until it holds `marker`."""
        deadline = time.monotonic() + DEADLINE_SECONDS
        fd = self.process.stderr.fileno()
        while marker not in b"".join(self._stderr_chunks):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError("timed out waiting for %r on standard error" % marker)
            ready, _, _ = select.select([fd], [], [], remaining)
            if ready:
                chunk = os.read(fd, 65536)
                if not chunk:
                    raise AssertionError("standard error closed before %r came" % marker)
                self._stderr_chunks.append(chunk)

    def finish(self):
        """Drains every output, waits for the end, and returns the Result.

        The working directory lasts until the Child's `with` ends (or as long
        as its owner keeps it, when the test handed it over).
        """
        self._close_unread_write_end()
        self._drain()
        try:
            status = self.process.wait(timeout=DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end")
        if self._stdout_file is not None:
            self._stdout_file.seek(0)
            self._stdout_chunks.append(self._stdout_file.read())
        log_path = os.path.join(self.directory, LOG_NAME)
        return Result(self.words, b"".join(self._stdout_chunks), b"".join(self._stderr_chunks),
                      read_log(self.directory), os.path.lexists(log_path), status, self.directory)

    def _drain(self):
        sources = {self.process.stderr.fileno(): self._stderr_chunks}
        if self._stdout_read is not None:
            sources[self._stdout_read] = self._stdout_chunks
        deadline = time.monotonic() + DEADLINE_SECONDS
        while sources:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError("the program kept its outputs open too long")
            ready, _, _ = select.select(list(sources), [], [], remaining)
            for fd in ready:
                chunk = os.read(fd, 1 << 20)
                if chunk:
                    sources[fd].append(chunk)
                else:
                    del sources[fd]


def read_log(directory):
    path = os.path.join(directory, LOG_NAME)
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as log:
        return log.read()


def run(words, stdout="pipe", **options):
    """Runs the program to its end; see Child for the options."""
    with Child(words, stdout, **options) as child:
        return child.finish()


class ProgramTestCase(unittest.TestCase):
    maxDiff = None

    def assert_success(self, result):
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertFalse(result.log_exists, "a run that succeeds makes no log")

    def assert_failure_report(self, result):
        """The report of a failed run, on standard error and in the log."""
        self.assertEqual(result.status, 1, result.stderr.decode("latin-1"))
        self.assertTrue(result.stderr.startswith(REPORT_HEADER), result.stderr[:200])
        self.assertEqual(result.log, result.stderr, "the log holds what standard error got")

    def assert_rows_in_order(self, rows, *routines):
        """Each (class, routine name, step) row comes after the one before."""
        at = -1
        for class_name, routine, step in routines:
            index = find_row(rows, routine, class_name)
            self.assertGreater(index, at, "%s out of order in %r" % (routine, rows))
            self.assertEqual(rows[index].step, step, rows[index])
            self.assertEqual((rows[index].nature, rows[index].effect), ("Routine failure.", "Fail"), rows[index])
            at = index

    def assert_ends_at_root(self, rows):
        last = rows[-1]
        self.assertEqual((last.class_name, last.routine, last.effect), ("DORRIVANE", "root's creation", "Exit"), rows)
