#include "tests/support/users.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace vt {
namespace fs = std::filesystem;

bool CanSwitchUsers() {
  return geteuid() == 0;
}

uid_t OrdinaryUser() {
  return CanSwitchUsers() ? kTestUser : geteuid();
}

bool BecomeUser(uid_t uid) {
  if (uid == geteuid()) return true;
  return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

int AsUser(uid_t uid, const std::function<int()>& fn) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return 97;
  if (pid == 0) {
    if (!BecomeUser(uid)) _exit(99);
    int rc = fn();
    fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : rc);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void GiveTo(const std::string& path, uid_t uid) {
  std::error_code ec;
  lchown(path.c_str(), uid, uid);
  for (auto it = fs::recursive_directory_iterator(path, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    lchown(it->path().c_str(), uid, uid);
}

}  // namespace vt
