// SPDX-License-Identifier: GPL-2.0-or-later
// What the outside programs and the tests need beyond DOS: the way from a
// DOS path to the host file it names, and back.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/dos.h"

namespace host {

// The host path of an existing file or directory named by a DOS path
// (relative paths from the DOS current directory).
dos::Error resolve(const char* dos_path, std::string& host_path);
// The DOS path that reaches a host path, or empty when no drive does.
std::string to_dos(const std::string& host_path);
// The host directory of the DOS current directory.
std::string current_dir();

// Whose files the user may take at their word (read as settings, a batch
// file or a play list, or run as the user's program): a plain file of the
// user's or root's that no one else may write (group write only for the
// user's own private group), with one link unless it is the user's own,
// reached through no link of anyone else's. The directories around it do
// not matter: what the file says is what counts, and it is read or run
// from the descriptor that was checked.
enum class Control {
  kUsers,       // may be taken
  kOthers,      // another user owns it
  kWritable,    // others can change it
  kLinked,      // not the user's own, and it has more than one link
  kOthersLink,  // a link of another user's lies on the way to it
  kMissing,
  kNotAFile,    // a directory, a FIFO, a device, a socket
  kUnreadable,  // the host would not open it
};
// The file's own half of the rule, from its status.
Control control_of_file(const struct stat& st);
// Opens a host file to read by the rule: the descriptor, or -1 with the
// verdict (and errno) when it may not be taken.
int open_to_read(const std::string& host_path, Control& verdict);
// The same for a program to run: a file the user may run but not read
// comes as an O_PATH descriptor, which execveat() runs all the same.
int open_to_run(const std::string& host_path, Control& verdict);
// The verdict alone, for a file that is not kept open.
Control control_of(const std::string& host_path);
// In words, for a line that says why a file was passed over.
const char* control_reason(Control c);

// The owner is the user or root; someone else may write it (others' bit, or
// the group's unless the group is the user's own private one).
bool owner_is_trusted(uid_t owner);
bool others_can_write(const struct stat& st);

// Opening a path so that no one else's link leads anywhere: every link on
// the way, a directory's or the last name's own, is followed only when the
// user or root owns it, as the path gives it (never after realpath). Only a
// plain file is opened, with open(2)'s `flags` (O_CREAT makes a missing one
// with `mode`; O_NOFOLLOW, O_CLOEXEC and O_NOCTTY are added; O_PATH names it
// only). -1 with errno when not; `walk` says more.
struct Walk {
  bool keep_other = false;    // in: keep a descriptor of what is not a plain file
  bool foreign_link = false;  // refused for another user's link on the way
  bool not_a_file = false;    // the last name is no plain file (st says what)
  bool created = false;       // O_CREAT made the file
  int named = -1;             // with keep_other: an O_PATH descriptor of that non-file
  struct stat st {};          // the file opened, or the non-file found
  struct stat dir_st {};      // the directory the file was found in
};
int open_through_own_links(const std::string& path, int flags, mode_t mode, Walk& walk);

// Writing: another user's file is never replaced, changed or deleted, and
// only a file of the user's own with one link is written in place (another
// name of it may lie where someone else chose).
bool may_write_in_place(const struct stat& st);
bool may_replace(const struct stat& st);
// Opens a host file to write it whole, as a render or an export does: a
// plain file is made, or cut and written in place by the rule above; a FIFO
// or a device of the user's or root's is written as a stream (`stream`
// set), never cut or replaced. No link of another user's is followed. -1
// with errno (EACCES for what the rule refuses).
int open_to_write(const std::string& host_path, bool& stream);

}  // namespace host
