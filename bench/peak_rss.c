/* Prints the peak resident memory, in KiB, of one run of a program.
 *
 * usage: peak_rss PROGRAM WORD0 [WORDS...]
 *
 * A child's ru_maxrss starts at the resident size of whoever ran exec, so
 * measured from a large parent (a Python script) every small program looks
 * as large as the parent. This launcher is small and static: what it
 * reports is the program's own peak, plus at most this launcher's few
 * pages (and the words themselves, which both share). The program runs
 * with standard output on /dev/null and an empty environment.
 *
 * Build: gcc -O2 -static bench/peak_rss.c -o peak_rss
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: peak_rss PROGRAM WORD0 [WORDS...]\n", stderr);
    return 2;
  }
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    int sink = open("/dev/null", O_WRONLY);
    if (sink < 0 || dup2(sink, 1) < 0) _exit(127);
    char* environment[] = {NULL};
    execve(argv[1], argv + 2, environment);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) return 2;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "peak_rss: %s did not exit with status 0\n", argv[1]);
    return 1;
  }
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
