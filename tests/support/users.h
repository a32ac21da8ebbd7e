// SPDX-License-Identifier: GPL-2.0-or-later
// Running a piece of a test as an ordinary user, and as a second one, when
// the suite runs as root (as CI does); as oneself otherwise. The users are
// plain numeric ids with no account: nothing on the machine is changed.
// A test that needs real entries in the user and group databases (a user's
// private group, a group two users share) has real accounts made for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vt {

constexpr uid_t kTestUser = 61001;
constexpr uid_t kOtherUser = 61002;

// True when this process may take on other users' ids (it runs as root).
bool CanSwitchUsers();

// The ordinary user the test acts as: kTestUser under root, else oneself.
uid_t OrdinaryUser();

// Runs fn in a child process as uid (its group the same, no supplementary
// groups). The child's GoogleTest failures are printed as they happen and
// make the answer non-zero; otherwise it is fn's own answer. Any uid but
// oneself needs CanSwitchUsers().
int AsUser(uid_t uid, const std::function<int()>& fn);

// Takes on uid's ids in this process for good (for a child about to run
// a program); false when that is not allowed.
bool BecomeUser(uid_t uid);

// Hands a host tree to uid (owner and group), so that user can work in it;
// GiveTo(path, 0) under root gives a part of it back to root.
void GiveTo(const std::string& path, uid_t uid);

// Two real accounts made for one test, each with a private group of its own
// name, and a group both are members of; all removed again when this goes,
// whether the test passed or not. Made only under root where useradd
// exists: otherwise `made` is false and `why_not` says why. The names are
// this process's own, so suites running side by side never share one.
struct Accounts {
  struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;  // the private group
  };
  bool made = false;
  std::string why_not;
  Account user, other;
  std::string shared_name;
  gid_t shared = 0;

  Accounts();
  ~Accounts();
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;
};

// Runs fn in a child process as a real account: its own group and the
// groups its entry lists. As AsUser otherwise.
int AsAccount(const Accounts::Account& a, const std::function<int()>& fn);

}  // namespace vt
