// Throw-away stand-in for the DOS drive layer until it lands: C: is the host
// root, names are matched exactly. Deleted when the real layer is merged.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "platform/session.h"

// Maps DOS paths and file calls straight onto the host's file system. A path first goes through
// full(), which makes an absolute upper-case DOS path from the session's current drive and
// directory, and then through to_host(), which looks up the host's own spelling of each name.
// Handles are the host's descriptors themselves, with no table in between. dos_init_drives must
// run before a path is used, because full() reads the drive table it fills. Calls with no host
// counterpart here return a fixed error.
void dos_init_drives(session::State& s) {
  auto& d = s.dos.drives[2];
  d.mounted = true;
  std::strcpy(d.host_root, "/");
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) {
    // The leading slash is skipped because current_dir is kept without one: /home/me becomes
    // HOME\ME, and the root becomes an empty string.
    std::string c = cwd + 1;
    for (char& ch : c) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(ch));
    std::snprintf(d.current_dir, sizeof d.current_dir, "%s", c.c_str());
  }
  s.dos.current_drive = 2;
  s.hw.equipment = 0;
  char exe[PATH_MAX];
  // readlink does not end the text with a NUL, so one byte of the buffer is held back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    *std::strrchr(exe, '/') = 0;
    std::snprintf(s.dos.programs_host_dir, sizeof s.dos.programs_host_dir, "%s", exe);
    std::snprintf(s.dos.programs_dos_dir, sizeof s.dos.programs_dos_dir, "%s",
                  host::to_dos(exe).c_str());
  }
}

namespace {
// With C:\HOME\ME current, ..\B.TXT is joined to HOME\ME\..\B.TXT and comes out as C:\HOME\B.TXT.
// A path that starts with a backslash ignores the current directory.
std::string full(const char* path) {
  auto& k = session::get().dos;
  std::string p = path;
  int drive = k.current_drive;
  if (p.size() >= 2 && p[1] == ':') {
    drive = std::toupper(p[0]) - 'A';
    p = p.substr(2);
  }
  std::string dir = k.drives[drive].current_dir;
  std::string out = (!p.empty() && p[0] == '\\') ? p.substr(1) : (dir.empty() ? p : dir + "\\" + p);
  std::string norm;
  size_t i = 0;
  while (i <= out.size()) {
    size_t e = out.find('\\', i);
    if (e == std::string::npos) e = out.size();
    std::string c = out.substr(i, e - i);
    if (c == "..") {
      // At the root there is nothing left to cut, so norm stays empty and a path cannot climb
      // above the drive.
      size_t b = norm.rfind('\\');
      norm = b == std::string::npos ? "" : norm.substr(0, b);
    } else if (!c.empty() && c != ".") {
      norm += norm.empty() ? c : "\\" + c;
    }
    i = e + 1;
  }
  for (char& ch : norm) ch = static_cast<char>(std::toupper(ch));
  return std::string(1, static_cast<char>('A' + drive)) + ":\\" + norm;
}
// Takes only the form full() returns, since it cuts off three characters for the drive prefix. Any
// drive but C: gives an empty string, which callers treat as not found or which the host call then
// refuses.
std::string to_host(const std::string& f) {
  if (f[0] != 'C') return {};
  std::string rest = f.substr(3), host = "/";
  size_t i = 0;
  while (i < rest.size()) {
    size_t e = rest.find('\\', i);
    if (e == std::string::npos) e = rest.size();
    std::string c = rest.substr(i, e - i);
    std::string found;
    if (DIR* d = opendir(host.c_str())) {
      while (dirent* de = readdir(d))
        if (strcasecmp(de->d_name, c.c_str()) == 0) found = de->d_name;
      closedir(d);
    }
    // A name with no match is kept in the upper case full() gave it. That lets create() make a new
    // file: new.txt appears on the host as NEW.TXT.
    if (found.empty()) found = c;
    host += (host == "/" ? "" : "/") + found;
    i = e + 1;
  }
  return host;
}
}  // namespace

namespace host {
dos::Error resolve(const char* dos_path, std::string& h) {
  h = to_host(full(dos_path));
  struct stat st;
  return (!h.empty() && stat(h.c_str(), &st) == 0) ? dos::kOk : dos::kFileNotFound;
}
// Case is lost on the way, /home/me giving C:\HOME\ME; to_host() gets it back by comparing names
// without regard to case.
std::string to_dos(const std::string& h) {
  std::string s = "C:\\" + (h.size() > 1 ? h.substr(1) : "");
  for (char& c : s) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  return s;
}
std::string current_dir() {
  auto& k = session::get().dos;
  return to_host(std::string(1, static_cast<char>('A' + k.current_drive)) + ":\\" +
                 k.drives[k.current_drive].current_dir);
}
}  // namespace host

namespace dos {
uint8_t current_drive() { return session::get().dos.current_drive; }
// The result is 26 whether or not the drive changed; an unmounted or out-of-range one leaves the
// current drive as it was.
uint8_t set_current_drive(uint8_t d) {
  auto& k = session::get().dos;
  if (d < 26 && k.drives[d].mounted) k.current_drive = d;
  return 26;
}
Error get_current_dir(uint8_t drive, char out[256]) {
  auto& k = session::get().dos;
  // Drive 0 means the current one and 1 means A:, so C: comes in as 3 and is found at index 2.
  int d = drive ? drive - 1 : k.current_drive;
  if (d < 0 || d > 25 || !k.drives[d].mounted) return kInvalidDrive;
  std::strcpy(out, k.drives[d].current_dir);
  return kOk;
}
Error change_dir(const char* path) {
  std::string f = full(path);
  std::string h = to_host(f);
  struct stat st;
  if (h.empty() || stat(h.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  auto& k = session::get().dos;
  std::snprintf(k.drives[f[0] - 'A'].current_dir, 256, "%s", f.c_str() + 3);
  return kOk;
}
Error make_dir(const char*) { return kAccessDenied; }
Error remove_dir(const char*) { return kAccessDenied; }
static void* g_dta;
void set_dta(void* d) { g_dta = d; }
void* get_dta() { return g_dta; }
Error find_first(const char*, uint8_t) { return kNoMoreFiles; }
Error find_next() { return kNoMoreFiles; }
Error create(const char* p, uint8_t, Handle& h) {
  int fd = ::open(to_host(full(p)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return kAccessDenied;
  h = static_cast<Handle>(fd);
  return kOk;
}
Error open(const char* p, uint8_t mode, Handle& h) {
  // Any mode but 0 asks for reading and writing, so a file the user may only read opens with mode
  // 0 alone.
  int fd = ::open(to_host(full(p)).c_str(), mode == 0 ? O_RDONLY : O_RDWR);
  if (fd < 0) return kFileNotFound;
  h = static_cast<Handle>(fd);
  return kOk;
}
Error close(Handle h) { return ::close(h) == 0 ? kOk : kInvalidHandle; }
Error read(Handle h, void* b, uint16_t c, uint16_t& d) {
  ssize_t n = ::read(h, b, c);
  // End of file is kOk with a count of 0; a failure also sets the count to 0, so only the return
  // value tells them apart.
  d = n > 0 ? static_cast<uint16_t>(n) : 0;
  return n < 0 ? kReadFault : kOk;
}
Error write(Handle h, const void* b, uint16_t c, uint16_t& d) {
  // Handles 1 and 2 go to the emulated screen, not to the host's own descriptors 1 and 2.
  if (h == 1 || h == 2) {
    for (uint16_t i = 0; i < c; ++i) pc::teletype(static_cast<const uint8_t*>(b)[i]);
    d = c;
    return kOk;
  }
  ssize_t n = ::write(h, b, c);
  d = n > 0 ? static_cast<uint16_t>(n) : 0;
  return n < 0 ? kWriteFault : kOk;
}
Error seek(Handle, uint8_t, int32_t, uint32_t&) { return kInvalidFunction; }
Error remove(const char* p) { return ::unlink(to_host(full(p)).c_str()) == 0 ? kOk : kFileNotFound; }
Error get_attr(const char*, uint8_t&) { return kFileNotFound; }
Error rename(const char*, const char*) { return kAccessDenied; }
// The host's rename puts the first file in place of an existing second one in a single step.
Error replace(const char* a, const char* b) {
  return ::rename(to_host(full(a)).c_str(), to_host(full(b)).c_str()) == 0 ? kOk : kAccessDenied;
}
}  // namespace dos
