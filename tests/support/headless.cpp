// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/headless.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/start_token.h"
#include "platform/headless_trace.h"
#include "tests/support/temp.h"
#include "tests/support/users.h"

// Runs one program of the build without a screen and gathers what it did. RunHeadless writes the
// keys into a scratch directory, builds the environment and arguments, starts the program as the
// caller or as another user, and waits for it to end. Only then does it read the trace and
// standard error into a Result, after which the scratch directory goes. TempTree gives tests a
// directory tree of their own that is removed with the object.
extern char** environ;

namespace vt {
namespace fs = std::filesystem;

// Stops at the right edge of the page: text(78, 0, 5) gives two characters. The row is not
// checked.
std::string Frame::text(int col, int row, int len) const {
  std::string s;
  for (int i = 0; i < len && col + i < 80; ++i) s += static_cast<char>(ch(col + i, row));
  return s;
}

// Throws on a run without frames, so a test fails with a message where back() would be undefined.
// The reference lives as long as the Result.
const Frame& Result::last() const {
  if (frames.empty()) throw std::runtime_error("the program showed no page");
  return frames.back();
}

std::string ProgramsReachableBy(uid_t uid, const std::string& at) {
  const std::string probe = std::string(VORK_DOS_DIR) + "/vorkui.exe";
  auto reaches = [&] { return access(probe.c_str(), X_OK) == 0 ? 0 : 1; };
  // Asked as the user in question, since root gets through directories that would stop an ordinary
  // user.
  if ((uid == geteuid() ? reaches() : AsUser(uid, reaches)) == 0) return VORK_DOS_DIR;
  // The build lies where only root can reach (under a directory of root's
  // alone): the user runs the programs from links to them in a directory
  // that is still root's and not the user's to write, as the build's is.
  fs::create_directory(at);
  for (const auto& entry : fs::directory_iterator(VORK_DOS_DIR)) {
    std::error_code ec;
    fs::path to = fs::path(at) / entry.path().filename();
    // A hard link cannot cross file systems; a copy is made where it fails.
    fs::create_hard_link(entry.path(), to, ec);
    if (ec) fs::copy_file(entry.path(), to, ec);
  }
  chmod(at.c_str(), 0755);
  return at;
}

std::string DosProgram(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return std::string(VORK_DOS_DIR) + "/" + name;
}

namespace {

// A file that cannot be read gives "", so a program that left no trace yields a Result without
// frames, not an exception.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each record is a header and then h.length bytes. The position moves past the payload before the
// type is looked at, so an unknown type or a payload of the wrong size is skipped and the next
// record still read. A record cut short, as by a program killed while writing, ends the reading
// and keeps what came before.
void parse_trace(const std::string& bytes, Result& run) {
  size_t pos = 0;
  while (pos + sizeof(headless::RecordHeader) <= bytes.size()) {
    headless::RecordHeader h;
    // Copied out, because a record may start at any offset and need not be aligned for its type.
    std::memcpy(&h, bytes.data() + pos, sizeof h);
    pos += sizeof h;
    if (pos + h.length > bytes.size()) break;
    const char* payload = bytes.data() + pos;
    pos += h.length;
    switch (h.type) {
      case headless::kFrame: {
        headless::FrameRecord r;
        // Leaves the switch and not the loop: only this frame is dropped.
        if (h.length != sizeof r) break;
        std::memcpy(&r, payload, sizeof r);
        Frame f;
        f.reason = r.reason;
        f.pid = h.pid;
        f.ms = h.ms;
        f.cursor_col = r.cursor_col;
        f.cursor_row = r.cursor_row;
        f.cursor_visible = r.cursor_visible;
        std::memcpy(f.cells.data(), r.cells, sizeof r.cells);
        run.frames.push_back(f);
        break;
      }
      case headless::kLine:
        run.line_output.append(payload, h.length);
        break;
      case headless::kExit: {
        headless::ExitRecord r;
        if (h.length != sizeof r) break;
        std::memcpy(&r, payload, sizeof r);
        run.tick_vector_restored = r.tick_vector_restored;
        break;
      }
      case headless::kScriptEnd:
        run.script_ended = true;
        break;
    }
  }
}

}  // namespace

Result RunHeadless(const Options& o) {
  // The run's scratch directory goes however the run ends, a throw included.
  struct Scratch {
    std::string path = MakeTempDir("vr");
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } scratch;
  const std::string& dir = scratch.path;
  std::string keys = dir + "/keys", trace = dir + "/trace", err = dir + "/stderr";
  {
    // The stream is a temporary, so the file is written out and closed before the program starts.
    std::ofstream(keys) << o.keys;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // The suite's own VORK_ settings and ESCDELAY do not reach the program; it gets those set
    // below and those the test gives.
    if (v.rfind("VORK_", 0) == 0 || v.rfind("ESCDELAY=", 0) == 0) continue;
    bool given = false;  // what the test gives wins over the suite's own
    // The "=" is part of the comparison, so a test that gives HOME does not drop HOMEDIR.
    for (const auto& kv : o.env) given = given || v.rfind(kv.first + "=", 0) == 0;
    if (!given) env.push_back(v);
  }
  env.push_back("VORK_DISPLAY=headless");
  env.push_back("VORK_KEYS=" + keys);
  env.push_back("VORK_TRACE=" + trace);
  env.push_back("VORK_CLOCK=" + o.clock);
  if (!o.drives.empty()) env.push_back("VORK_DRIVES=" + o.drives);
  // A negative uid means the caller.
  bool other_user = o.uid >= 0 && static_cast<uid_t>(o.uid) != geteuid();
  bool own_runtime_dir = false;
  // A test that sets one of these three decides for itself where the private directory goes.
  for (const auto& [k, v] : o.env) own_runtime_dir |= k == "XDG_RUNTIME_DIR" || k == "VORK_PROGRAMS" || k == "TMPDIR";
  if (other_user && !own_runtime_dir) {
    // Another user finds the build's programs directory not its own and
    // makes a private one: here, in the run's directory, never in /tmp.
    std::erase_if(env, [](const std::string& v) { return v.rfind("XDG_RUNTIME_DIR=", 0) == 0; });
    env.push_back("XDG_RUNTIME_DIR=" + dir);
  }
  for (const auto& [k, v] : o.env) env.push_back(k + "=" + v);
  // These point into the strings of env, which must not change from here until the program has
  // started.
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::string program = DosProgram(o.program);
  if (other_user) {
    // The user must be able to write the trace here. It comes before the programs' directory is
    // made below, so that one stays root's.
    GiveTo(dir, o.uid);
    const std::string build_dos = std::string(VORK_DOS_DIR) + "/";
    // Only a program of the build is moved to the reachable directory; a path elsewhere is used as
    // it stands.
    if (program.rfind(build_dos, 0) == 0)
      program = ProgramsReachableBy(static_cast<uid_t>(o.uid), dir + "/dos") + "/" +
                program.substr(build_dos.size());
  }
  std::vector<std::string> args{program};
  // A lone "\x01" is a placeholder for the start token.
  for (const auto& a : o.args) args.push_back(a == "\x01" ? std::string(StartToken) : a);
  // Programs other than vorkui.exe get no argument at all when the placeholder is the only one.
  if (fs::path(o.program).filename() != "vorkui.exe" && o.args.size() == 1 && o.args[0] == "\x01") args.resize(1);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid;
  // posix_spawn cannot switch to a user of choice, so this way forks and does the steps by hand.
  if (other_user) {
    pid = fork();
    if (pid == 0) {
      int in = open("/dev/null", O_RDONLY), out = open("/dev/null", O_WRONLY);
      // Opened before the switch of user, while the caller's rights still hold.
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // 96, 99, 95 and 127 tell which step failed before the program ran. _exit keeps the child
      // from running the parent's exit handlers or flushing its buffers twice.
      if (in < 0 || out < 0 || e < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(e, 2) < 0) _exit(96);
      if (!BecomeUser(o.uid)) _exit(99);
      // Entered after the switch, so the directory must be open to that user.
      if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(95);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    if (pid < 0) throw std::runtime_error("cannot fork");
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!o.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.cwd.c_str());
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and need not set errno.
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  Result run;
  // An end by signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  parse_trace(slurp(trace), run);
  run.stderr_text = slurp(err);
  return run;
}

TempTree::TempTree(const std::string& base) {
  // Short names: a DOS name of its own, never an alias that shifts as other
  // tests add and remove their trees.
  if (base.empty()) {
    path_ = MakeTempDir("vk");
    return;
  }
  // mkdtemp writes the chosen name over the six X's, so it needs a string it can change.
  std::string t = base + "/vkXXXXXX";
  if (!mkdtemp(t.data())) throw std::runtime_error("cannot make a directory like " + t);
  path_ = t;
}

TempTree::~TempTree() {
  std::error_code ec;
  // Tests make unreadable directories; give them back their bits first.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A directory gets its bits back when it is visited, before the next increment tries to open
    // it. Errors go into ec, as a destructor must not throw.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

// Makes missing parent directories, and replaces the contents of a file that is already there.
void TempTree::file(const std::string& rel, const std::string& bytes) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

void TempTree::dir(const std::string& rel) const { fs::create_directories(fs::path(path_) / rel); }

std::string TempTree::read(const std::string& rel) const { return slurp(path_ + "/" + rel); }

// Follows links, so a link to nothing counts as absent, and so does a path that cannot be looked
// up.
bool TempTree::exists(const std::string& rel) const {
  std::error_code ec;
  return fs::exists(fs::path(path_) / rel, ec);
}

}  // namespace vt
