// Runs a piece of a test in a forked child, for the parts of the run time
// that end the process (the whole road of a run never returns), and hands
// back what the child wrote and how it ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {

struct ChildOutcome {
  bool exited = false;   // ended through exit, not by a signal
  int exit_status = -1;  // when `exited`
  int signal = 0;        // when not
  std::string out;       // all of its standard output
  std::string err;       // all of its standard error
};

// `body` runs in the child with standard output and standard error on
// pipes, in `directory` when one is given. The child ends with status 99
// should `body` return.
template <class Body>
ChildOutcome run_in_child(Body&& body, const char* directory = nullptr) {
  ChildOutcome outcome;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) std::abort();
  // Whatever the test's own streams hold must not reach the child's pipes.
  std::fflush(nullptr);

  pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    if (::dup2(out_pipe[1], STDOUT_FILENO) < 0 || ::dup2(err_pipe[1], STDERR_FILENO) < 0) ::_exit(98);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (directory != nullptr && ::chdir(directory) != 0) ::_exit(97);
    body();
    std::exit(99);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  // Both pipes at once, so that a child filling one of them never waits on us.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) std::abort();
  }
  outcome.exited = WIFEXITED(status);
  if (outcome.exited) outcome.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

// A fresh directory for a child's "exception_trace.log", removed with
// whatever is left in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* base = std::getenv("TMPDIR");
    m_path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dorrivane-test-XXXXXX";
    if (::mkdtemp(m_path.data()) == nullptr) std::abort();
  }
  ~ScratchDirectory() {
    ::unlink(file("exception_trace.log").c_str());
    ::rmdir(m_path.c_str());
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const char* path() const noexcept { return m_path.c_str(); }
  std::string file(const char* name) const { return m_path + "/" + name; }

  // The whole content of `name`, and false when it does not exist.
  bool read(const char* name, std::string& content) const {
    int fd = ::open(file(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    content.clear();
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
      if (got < 0) {
        if (errno == EINTR) continue;
        break;
      }
      content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
  }

  void remove(const char* name) const { ::unlink(file(name).c_str()); }

 private:
  std::string m_path;
};

}  // namespace testing_support
