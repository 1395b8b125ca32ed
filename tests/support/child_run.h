// Runs a program of the project as a child process in a given directory,
// optionally under a file-size limit (SIGXFSZ ignored, so that writes past
// the limit fail instead of killing the child); its standard output and
// error are read through pipes, which the limit does not reach.  Or starts
// one in the background with its streams in files, under limits, with
// signals ignored as nohup leaves them.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

struct ChildResult {
  int status = -1; // exit status; -1 when killed by a signal
  int signal = 0;  // the signal that ended it
  std::string out, err;
};

// How a child is started: its streams, environment, limits and signals.
struct ChildSetup {
  std::string out;               // standard output: a file (made anew), "closed", or
  std::string err;               // (both) left as the caller set them when empty
  std::vector<std::string> env;  // entries "NAME=value" added
  long fsize = 0;                // > 0: every file it writes limited to FSIZE bytes
  bool fsize_signal = false;     // SIGXFSZ left at its default (else ignored)
  long cpu = 0;                  // > 0: soft CPU-time limit in seconds
  long vmem = 0;                 // > 0: address-space limit in bytes
  std::vector<int> ignored;      // signals ignored at start (nohup, trap '')
};

// In the forked child: chdir to DIR, the setup S, then exec ARGV; never
// returns.
[[noreturn]] inline void child_exec(const std::string& dir, const std::vector<std::string>& argv,
                                    const ChildSetup& s) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  const std::string* names[2] = {&s.out, &s.err};
  for (int k = 0; k < 2; ++k) {
    const std::string& where = *names[k];
    if (where.empty()) continue;
    if (where == "closed") {
      close(1 + k);
      continue;
    }
    const int fd = open(where.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(126);
    dup2(fd, 1 + k);
    close(fd);
  }
  for (const std::string& e : s.env) putenv(const_cast<char*>(e.c_str()));
  for (int sig : s.ignored) std::signal(sig, SIG_IGN); // kept across exec
  const auto limit = [](int what, long v) {
    const rlimit rl{static_cast<rlim_t>(v), what == RLIMIT_CPU ? RLIM_INFINITY : static_cast<rlim_t>(v)};
    if (setrlimit(what, &rl) != 0) _exit(126);
  };
  if (s.fsize > 0) {
    std::signal(SIGXFSZ, s.fsize_signal ? SIG_DFL : SIG_IGN);
    limit(RLIMIT_FSIZE, s.fsize);
  }
  if (s.cpu > 0) limit(RLIMIT_CPU, s.cpu);
  if (s.vmem > 0) limit(RLIMIT_AS, s.vmem);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// Starts ARGV[0] with ARGV in DIR in the background, set up by S; its pid.
inline pid_t spawn_child(const std::string& dir, const std::vector<std::string>& argv,
                         const ChildSetup& s) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) child_exec(dir, argv, s);
  return pid;
}

// Runs ARGV[0] with ARGV in DIR; FSIZE > 0 limits the size of every file
// it writes to FSIZE bytes.  ENV entries ("NAME=value") are added.
inline ChildResult run_child(const std::string& dir, const std::vector<std::string>& argv,
                             long fsize = 0, const std::vector<std::string>& env = {}) {
  ChildResult r;
  int po[2], pe[2];
  if (pipe(po) != 0 || pipe(pe) != 0) return r;
  ChildSetup s;
  s.env = env;
  s.fsize = fsize;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    dup2(po[1], 1);
    dup2(pe[1], 2);
    close(po[0]);
    close(pe[0]);
    close(po[1]);
    close(pe[1]);
    child_exec(dir, argv, s);
  }
  close(po[1]);
  close(pe[1]);
  pollfd fds[2] = {{po[0], POLLIN, 0}, {pe[0], POLLIN, 0}};
  std::string* sink[2] = {&r.out, &r.err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        sink[k]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  return r;
}

// The last line of TEXT that is not empty.
inline std::string last_line(const std::string& text) {
  size_t end = text.find_last_not_of("\n");
  if (end == std::string::npos) return "";
  size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}
