#include "platform/environment.h"

#include <cstring>
#include <string>

#include "platform/host.h"

extern char** environ;

namespace {

struct Block {
  char* data;
  size_t used = 0;
  // Each string plus the final empty one must fit.
  bool add(const std::string& s) {
    if (used + s.size() + 2 > session::kEnvironmentSize) return false;
    std::memcpy(data + used, s.c_str(), s.size() + 1);
    used += s.size() + 1;
    data[used] = '\0';
    return true;
  }
};

std::string dos_path_list(const char* host_path, const char* programs_dir) {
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
      if (!d.empty() && d != programs_dir) out += ";" + d;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

void build_dos_environment(session::State& state) {
  Block block{state.dos.environment};
  block.data[0] = '\0';
  block.data[1] = '\0';
  const char* programs = state.dos.programs_dos_dir;
  block.add("PATH=" + dos_path_list(std::getenv("PATH"), programs));
  const char* comspec = std::getenv("COMSPEC");
  if (comspec && *comspec)
    block.add(std::string("COMSPEC=") + comspec);
  else if (*programs && programs[std::strlen(programs) - 1] == '\\')  // a drive's root
    block.add(std::string("COMSPEC=") + programs + "COMMAND.COM");
  else
    block.add(std::string("COMSPEC=") + programs + "\\COMMAND.COM");
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "PATH=", 5) == 0 || std::strncmp(*e, "COMSPEC=", 8) == 0) continue;
    block.add(*e);  // what does not fit is left out
  }
}
