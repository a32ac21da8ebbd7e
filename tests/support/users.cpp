// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/users.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/spawn.h"

namespace vt {
namespace fs = std::filesystem;

// Runs test code under other user ids in forked children, so that the test process keeps its own,
// and makes throwaway accounts for tests that need real database entries. AsUser takes a bare
// numeric id through BecomeUser; AsAccount takes an entry that Accounts has made and looked up.
// Both hand the child's result back as an exit status: 97 when fork fails, 99 when the ids cannot
// be taken on.
bool CanSwitchUsers() {
  return geteuid() == 0;
}

uid_t OrdinaryUser() {
  return CanSwitchUsers() ? kTestUser : geteuid();
}

bool BecomeUser(uid_t uid) {
  if (uid == geteuid()) return true;
  // The user id changes last: once root is given up, the process may no longer change its groups.
  return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

int AsUser(uid_t uid, const std::function<int()>& fn) {
  // Output still buffered at the fork would be written twice, once by each process.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return 97;
  if (pid == 0) {
    if (!BecomeUser(uid)) _exit(99);
    int rc = fn();
    fflush(nullptr);
    // _exit skips the exit handlers and static destructors that belong to the parent's run.
    _exit(::testing::Test::HasFailure() ? 1 : rc);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void GiveTo(const std::string& path, uid_t uid) {
  std::error_code ec;
  // lchown changes a symbolic link itself, not the file it points to, which may lie outside the
  // tree.
  lchown(path.c_str(), uid, uid);
  for (auto it = fs::recursive_directory_iterator(path, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    lchown(it->path().c_str(), uid, uid);
}

namespace {

constexpr const char* kUserAdd = "/usr/sbin/useradd";

// Runs one of the account tools quietly; the user and group files are
// locked while another suite's tool writes them, so a busy one is tried
// again.
bool Tool(const std::vector<std::string>& args) {
  // At most 20 tries with 100 ms between them, so a lock held for more than about two seconds
  // fails the call.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int code = RunAndWait(args).code;
    if (code == 0) return true;
    // 10: the files could not be locked (useradd, userdel, groupadd).
    if (code != 10) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool Look(Accounts::Account& a) {
  const passwd* pw = getpwnam(a.name.c_str());
  if (!pw) return false;
  a.uid = pw->pw_uid;
  a.gid = pw->pw_gid;
  return true;
}

}  // namespace

Accounts::Accounts() {
  if (!CanSwitchUsers()) {
    why_not = "real accounts need root";
    return;
  }
  if (access(kUserAdd, X_OK) != 0) {
    why_not = "useradd is not installed";
    return;
  }
  static int serial = 0;
  // Process 4242 gets vk4242x0a, vk4242x0b and vk4242x0s for its first Accounts, and x1 in the
  // next.
  std::string stem = "vk" + std::to_string(getpid()) + "x" + std::to_string(serial++);
  user.name = stem + "a";
  other.name = stem + "b";
  shared_name = stem + "s";
  // The shared group comes first because useradd -G accepts only groups that exist.
  if (!Tool({"/usr/sbin/groupadd", shared_name})) {
    why_not = "groupadd failed";
    return;
  }
  const group* g = getgrnam(shared_name.c_str());
  if (g) shared = g->gr_gid;
  for (Account* a : {&user, &other}) {
    if (!Tool({kUserAdd, "-M", "-U", "-G", shared_name, "-s", "/usr/sbin/nologin", a->name}) ||
        !Look(*a)) {
      why_not = "useradd failed for " + a->name;
      return;
    }
  }
  made = g != nullptr;
  if (!made) why_not = "the shared group has no entry";
}

Accounts::~Accounts() {
  // Whatever was made goes, the private groups with their users.
  for (Account* a : {&user, &other}) {
    // An empty name means the constructor gave up before it chose any.
    if (a->name.empty()) continue;
    if (getpwnam(a->name.c_str())) Tool({"/usr/sbin/userdel", a->name});
    // userdel may already have removed the private group, so it is looked up afresh.
    if (getgrnam(a->name.c_str())) Tool({"/usr/sbin/groupdel", a->name});
  }
  if (!shared_name.empty() && getgrnam(shared_name.c_str()))
    Tool({"/usr/sbin/groupdel", shared_name});
}

int AsAccount(const Accounts::Account& a, const std::function<int()>& fn) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return 97;
  if (pid == 0) {
    // initgroups needs root, so it runs before the ids change.
    if (initgroups(a.name.c_str(), a.gid) != 0 || setresgid(a.gid, a.gid, a.gid) != 0 ||
        setresuid(a.uid, a.uid, a.uid) != 0)
      _exit(99);
    // A failure the parent had before is not this child's.
    bool had = ::testing::Test::HasFailure();
    int rc = fn();
    fflush(nullptr);
    _exit(!had && ::testing::Test::HasFailure() ? 1 : rc);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vt
