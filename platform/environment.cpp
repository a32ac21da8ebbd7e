// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/environment.h"

#include <cstring>
#include <string>

#include "platform/host.h"

extern char** environ;

namespace {

struct Block {
  char* data;
  size_t used = 0;
  size_t room() const { return session::kEnvironmentSize - used - 2; }  // this string's NUL, the end
  // Each string plus the final empty one must fit.
  bool add(const std::string& s) {
    if (s.size() > room()) return false;
    std::memcpy(data + used, s.c_str(), s.size() + 1);
    used += s.size() + 1;
    data[used] = '\0';
    return true;
  }
};

// The DOS directories of a host PATH: the programs' directory first, then
// those a drive reaches, whole, while they fit in `room` characters.
std::string dos_path_list(const char* host_path, const char* programs_dir, size_t room) {
  std::string out = programs_dir;
  if (!host_path) return out;
  std::string all = host_path;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {
      std::string d = host::to_dos(dir);
      if (!d.empty() && d != programs_dir) {
        std::string more = out.empty() ? d : ";" + d;
        if (out.size() + more.size() <= room) out += more;
      }
    }
    start = end + 1;
  }
  return out;
}

std::string own_interpreter(const char* programs) {
  bool root = *programs && programs[std::strlen(programs) - 1] == '\\';
  return std::string(programs) + (root ? "" : "\\") + "COMMAND.COM";
}

// A COMSPEC given as a host path is named the way DOS reaches it; switches
// after it stay. One no drive reaches cannot run: ours stands in for it.
std::string dos_comspec(const char* comspec, const char* programs) {
  if (!comspec || !*comspec) return own_interpreter(programs);
  std::string value = comspec;
  if (value[0] != '/') return value;
  size_t blank = value.find(' ');
  std::string path = value.substr(0, blank);
  std::string d = host::to_dos(path);
  if (d.empty()) return own_interpreter(programs);
  return d + (blank == std::string::npos ? "" : value.substr(blank));
}

}  // namespace

void build_dos_environment(session::State& state) {
  Block block{state.dos.environment};
  block.data[0] = '\0';
  block.data[1] = '\0';
  const char* programs = state.dos.programs_dos_dir;
  // COMSPEC first, so that it always fits; then as much of PATH as fits.
  std::string comspec = "COMSPEC=" + dos_comspec(std::getenv("COMSPEC"), programs);
  if (!block.add(comspec)) block.add("COMSPEC=" + own_interpreter(programs));
  block.add("PATH=" + dos_path_list(std::getenv("PATH"), programs, block.room() - 5));
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "PATH=", 5) == 0 || std::strncmp(*e, "COMSPEC=", 8) == 0) continue;
    block.add(*e);  // what does not fit is left out
  }
}
