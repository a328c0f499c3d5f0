/* The floor: the least a program can do to write dorrivane's report.
 *
 * It makes exactly the write calls the report needs and nothing more: one
 * write of each line's text, then one two-byte write of "\r\n". It builds
 * each line in a buffer first, as a one-write line must be. It handles no
 * line feed inside a word (the benchmark's words hold none) and checks
 * nothing, so it stands for the cost of the process and its writes alone.
 *
 * Build: gcc -O2 -static bench/floor.c -o floor
 */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* No single word of a Linux command line is longer than 128 KiB. */
static char s_line[128 * 1024 + 64];

static size_t put_decimal(char* out, int value) {
  char digits[16];
  size_t count = 0;
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

static void write_line(const char* label, size_t label_length, int number, const char* word) {
  size_t word_length = strlen(word);
  char* line = s_line;
  if (label_length + 16 + word_length > sizeof s_line) line = malloc(label_length + 16 + word_length);
  if (line == NULL) _exit(1);
  size_t used = label_length;
  memcpy(line, label, label_length);
  if (number >= 0) {
    used += put_decimal(line + used, number);
    line[used++] = ':';
    line[used++] = ' ';
  }
  memcpy(line + used, word, word_length);
  used += word_length;
  if (write(1, line, used) != (ssize_t)used) _exit(1);
  (void)!write(1, "\r\n", 2);
  if (line != s_line) free(line);
}

int main(int argc, char** argv) {
  write_line("command name: ", 14, -1, argv[0]);
  for (int i = 0; i < argc; ++i) write_line("argument ", 9, i, argv[i]);
  return 0;
}
