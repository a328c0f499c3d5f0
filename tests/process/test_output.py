"""What a run that succeeds writes: the exact bytes, wherever they go."""

import unittest

from harness import POSIX_PROGRAM, ProgramTestCase, expected_output, needs_posix, needs_word0, run


class ExactBytes(ProgramTestCase):
    # Behind a wrapper word 0 is what the wrapper passed; the counts below
    # hold for a word 0 of three bytes and shift with its length.
    def test_one_word_gives_two_lines_of_36_bytes(self):
        result = run(["cmd"])
        name = result.word0
        self.assertEqual(result.stdout, b"command name: " + name + b"\r\nargument 0: " + name + b"\r\n")
        self.assertEqual(len(result.stdout), 36 + 2 * (len(name) - 3))
        self.assert_success(result)

    def test_two_arguments_give_four_lines_of_73_bytes(self):
        result = run(["cmd", "alpha", "beta"])
        name = result.word0
        self.assertEqual(result.stdout,
                         b"command name: " + name + b"\r\n"
                         b"argument 0: " + name + b"\r\n"
                         b"argument 1: alpha\r\n"
                         b"argument 2: beta\r\n")
        self.assertEqual(len(result.stdout), 73 + 2 * (len(name) - 3))
        self.assert_success(result)

    def test_index_takes_as_many_digits_as_it_needs(self):
        words = ["cmd"] + ["w%d" % i for i in range(1, 13)]
        result = run(words)
        self.assertEqual(result.stdout, result.expected_output())
        self.assertIn(b"\r\nargument 9: w9\r\nargument 10: w10\r\n", result.stdout)
        self.assertTrue(result.stdout.endswith(b"\r\nargument 12: w12\r\n"))
        self.assert_success(result)

    def test_words_are_written_as_given(self):
        # (what the case shows, word, bytes of it on standard output)
        cases = [
            ("empty word", b"", b""),
            ("blanks and quotes", b'two  words "quoted" back\\slash\\', b'two  words "quoted" back\\slash\\'),
            ("carriage return unchanged", b"a\rb", b"a\rb"),
            ("line feed as CR LF", b"a\nb", b"a\r\nb"),
            ("CR LF in a word", b"a\r\nb", b"a\r\r\nb"),
            ("line feeds only", b"\n\n", b"\r\n\r\n"),
        ]
        if POSIX_PROGRAM:
            # Behind a wrapper, bytes past ASCII pass through code pages.
            cases.append(("bytes 128 to 255", bytes(range(128, 256)), bytes(range(128, 256))))
        for what, word, written in cases:
            with self.subTest(what):
                result = run(["cmd", word, "next"])
                lines = result.stdout.split(b"\r\nargument ")
                self.assertEqual(lines[2], b"1: " + written)
                self.assertEqual(lines[3], b"2: next\r\n")
                self.assertEqual(result.stdout, result.expected_output())
                self.assert_success(result)

    @needs_posix("exec with an empty argv[0]")
    @needs_word0
    def test_empty_word_0(self):
        result = run(["", "x"])
        self.assertEqual(result.stdout, b"command name: \r\nargument 0: \r\nargument 1: x\r\n")
        self.assert_success(result)


class WhereverOutputGoes(ProgramTestCase):
    WORDS = ["cmd", "alpha", "two words", "a\nb", ""]

    def test_same_bytes_to_a_pipe_and_a_file(self):
        through_pipe = run(self.WORDS, "pipe")
        to_file = run(self.WORDS, "file")
        self.assertEqual(through_pipe.stdout, through_pipe.expected_output())
        self.assertEqual(to_file.stdout, through_pipe.stdout)
        self.assert_success(through_pipe)
        self.assert_success(to_file)

    def test_dev_null(self):
        self.assert_success(run(self.WORDS, "devnull"))

    @needs_posix("a wrapper needs its environment")
    def test_empty_environment_changes_nothing(self):
        usual = run(self.WORDS)
        bare = run(self.WORDS, env={})
        self.assertEqual(bare.stdout, usual.stdout)
        self.assertEqual(bare.stdout, expected_output(usual.seen_words()))
        self.assert_success(bare)


if __name__ == "__main__":
    unittest.main()
