// What the outside programs and the tests need beyond DOS: the way from a
// DOS path to the host file it names, and back.
#pragma once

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

}  // namespace host
