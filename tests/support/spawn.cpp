// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Starts a program with posix_spawnp, collects its output through a pipe when asked, and turns its
// wait status into one number. Input comes from /dev/null, and output goes there too unless it is
// captured. The pipe is read to its end before the wait, so a child that writes more than the pipe
// holds does not block forever.
extern char** environ;

namespace vt {

Spawned RunAndWait(std::vector<std::string> args, const SpawnOptions& options) {
  Spawned ran;
  if (args.empty()) return ran;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_copy;
  std::vector<char*> envp;
  if (options.env) {
    env_copy = *options.env;
    for (auto& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  int out[2] = {-1, -1};
  // Close-on-exec keeps the two pipe ends out of the child; the copies that dup2 makes at 1 and 2
  // do not carry the flag.
  if (options.capture && pipe2(out, O_CLOEXEC) != 0) return ran;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.capture) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                        options.env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (options.capture) {
    // The parent's write end must close before the loop, or read would never report end of file.
    close(out[1]);
    if (rc == 0) {
      char buf[4096];
      ssize_t n;
      while ((n = read(out[0], buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        ran.output.append(buf, static_cast<size_t>(n));
      }
    }
    close(out[0]);
  }
  if (rc != 0) return ran;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 128 + 9 = 137.
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ran;
}

}  // namespace vt
