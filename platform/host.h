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

// Whether the user controls a host file, so that it may run as the user's
// program or be read as the user's batch file: it belongs to the user or to
// root, and no one else can write it, replace it in its directory or turn a
// link of that name elsewhere.
enum class Control { kUsers, kOthers, kMissing, kNotAFile };
Control control_of(const std::string& host_path);
// The file's own half of that rule, from its status: the owner is the user
// or root; someone else may write it (others' bit, or the group's unless the
// group is the user's own private one).
bool owner_is_trusted(uid_t owner);
bool others_can_write(const struct stat& st);

}  // namespace host
