// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for the menu program, the player or the interpreter in scenario
// tests. Each run appends one line to the host file $FIXTURE_LOG:
//   NAME count=[N] tail=[...] fcb1=[D:NAME....EXT] fcb2=[...] dir=[C:\X] args=[a|b] t=[ns]
//   at=[its own DOS path]
// (t: CLOCK_MONOTONIC at the start, for benchmarks), and when a word of the
// tail is @NAME, list=[...] with the lines of that file ('|' between them),
// read from the program's own directory or else from the current one, as
// the player reads its play list.
// and then does what $FIXTURE_<NAME without extension> says for this run
// (comma-separated, one item per run of this name, in order):
//   N       end with exit code N
//   play    write rundmp.bat ($FIXTURE_BATCH, '|' between lines) and
//           vorktmp.tmp into the current directory, end with 3
//   play-own  the same, into the directory the program lives in (as the
//           menu program does), keeping the current directory
//   break   end by Ctrl-C;  break-all  Ctrl-C to the parent too, then end by it
//   crash   end on a crash signal
//   overflow  show a page (raw terminal, hidden cursor), then overflow the stack
//   ctrl-c-parent  Ctrl-C to the parent only, go on for 200 ms as a program
//           that takes Ctrl-C as a key would, log "NAME end", end with 0
//   tail    end with the number of the first word of the tail
//   sleep:MS  wait, then end with 0
//   deaf:MS   the same, ignoring SIGTERM and SIGHUP (only SIGKILL ends it)
// A run past the end of the list ends with 1, so that a launcher quits.
// Just before it ends, a run appends "NAME t=[ns]" to the host file
// $FIXTURE_ENDS when that is set, for benchmarks.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/rtl.h"

namespace {

std::string Field(const uint8_t* f) {
  std::string s(1, f[0] ? static_cast<char>('@' + f[0]) : '@');
  s += ':';
  s.append(reinterpret_cast<const char*>(f) + 1, 11);
  return s;
}

std::string OwnDir() {
  std::string at = dos::program_path();
  at.resize(at.find_last_of("\\:") + 1);
  return at;
}

long long Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void WriteDosFile(const char* name, const std::string& bytes) {
  dos::Handle h;
  if (dos::create(name, 0, h) != dos::kOk) return;
  uint16_t done;
  dos::write(h, bytes.data(), static_cast<uint16_t>(bytes.size()), done);
  dos::close(h);
}

std::string ReadDosFile(const std::string& name) {
  dos::Handle h;
  if (dos::open(name.c_str(), dos::kOpenRead, h) != dos::kOk) return "(missing)";
  std::string bytes;
  char buf[512];
  uint16_t done = 0;
  while (dos::read(h, buf, sizeof buf, done) == dos::kOk && done > 0) bytes.append(buf, done);
  dos::close(h);
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') continue;
    out += bytes[i] == '\n' ? (i + 1 < bytes.size() ? "|" : "") : std::string(1, bytes[i]);
  }
  return out;
}

std::string PlayList(const uint8_t* tail, const std::string& own_dir) {
  std::string text(reinterpret_cast<const char*>(tail + 1), tail[0]);
  size_t at = text.find(" @");
  if (at == std::string::npos) return "";
  std::string name = text.substr(at + 2, text.find(' ', at + 2) - at - 2);
  std::string list = ReadDosFile(own_dir + name);
  if (list == "(missing)") list = ReadDosFile(name);
  return " list=[" + list + "]";
}

std::string BatchText() {
  const char* v = std::getenv("FIXTURE_BATCH");
  std::string text = v ? v : "@echo off";
  std::string out;
  for (char c : text) out += c == '|' ? std::string("\r\n") : std::string(1, c);
  return out + "\r\n";
}

void StampEnd(const std::string& name) {
  if (const char* ends = std::getenv("FIXTURE_ENDS"))
    std::ofstream(ends, std::ios::app) << name << " t=[" << Now() << "]\n";
}

// Deep enough to run out of any stack; the volatile buffer keeps every frame
// and the limit, never reached, keeps the compiler from calling it endless.
volatile int g_depth_limit = 1 << 30;
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= g_depth_limit) return 0;
  return Recurse(depth + 1) + frame[0];
}

[[noreturn]] void End(const std::string& name, uint8_t code) {
  StampEnd(name);
  dos::terminate(code);
}

}  // namespace

int main(int argc, char** argv) {
  rtl::start(argc, argv);
  std::string name = dos::program_path();
  size_t slash = name.find_last_of("\\:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string key = name.substr(0, name.find('.'));

  const uint8_t* tail = dos::command_tail();
  char dir[256] = {};
  dos::get_current_dir(0, dir);
  std::string args;
  for (int i = 1; i <= rtl::param_count(); ++i)
    args += (i > 1 ? "|" : "") + std::string(rtl::param_str(i).view());

  int run = 0;
  const char* log = std::getenv("FIXTURE_LOG");
  if (log) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(name + " ", 0) == 0) ++run;
    std::ofstream out(log, std::ios::app);
    out << name << " count=[" << int(tail[0]) << "] tail=["
        << std::string(reinterpret_cast<const char*>(tail + 1), tail[0]) << "] fcb1=["
        << Field(dos::fcb1()) << "] fcb2=[" << Field(dos::fcb2()) << "] dir=["
        << char('A' + dos::current_drive()) << ":\\" << dir << "] args=[" << args << "] t=["
        << Now() << "] at=[" << dos::program_path() << "]" << PlayList(tail, OwnDir()) << "\n";
  }

  std::vector<std::string> plan;
  if (const char* p = std::getenv(("FIXTURE_" + key).c_str())) {
    std::stringstream ss(p);
    std::string item;
    while (std::getline(ss, item, ',')) plan.push_back(item);
  }
  std::string action = run < static_cast<int>(plan.size()) ? plan[run] : "1";

  if (action == "play" || action == "play-own") {
    std::string at = action == "play-own" ? OwnDir() : "";
    WriteDosFile((at + "vorktmp.tmp").c_str(), "C:\\SONG.MOD\r\n");
    WriteDosFile((at + "rundmp.bat").c_str(), BatchText());
    End(name, 3);
  }
  if (action == "break" || action == "break-all" || action == "crash") {
    if (action == "break-all") kill(getppid(), SIGINT);
    int sig = action == "crash" ? SIGSEGV : SIGINT;
    std::signal(sig, SIG_DFL);
    StampEnd(name);
    raise(sig);
  }
  if (action == "overflow") {
    pc::set_video_mode(3);
    pc::set_cursor_type(0x20, 0);
    pc::key_available();  // the page is shown and the terminal raw
    std::printf("%d", Recurse(0));
  }
  if (action == "ctrl-c-parent") {
    kill(getppid(), SIGINT);
    usleep(200000);
    if (log) std::ofstream(log, std::ios::app) << name << " end\n";
    End(name, 0);
  }
  if (action == "tail") {
    int i = 1;
    while (i <= tail[0] && tail[i] == ' ') ++i;
    End(name, static_cast<uint8_t>(std::atoi(reinterpret_cast<const char*>(tail + i))));
  }
  if (action.rfind("deaf:", 0) == 0) {
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    timespec left{std::atoi(action.c_str() + 5) / 1000, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    End(name, 0);
  }
  if (action.rfind("sleep:", 0) == 0) {
    usleep(static_cast<useconds_t>(std::atoi(action.c_str() + 6)) * 1000);
    End(name, 0);
  }
  End(name, static_cast<uint8_t>(std::atoi(action.c_str())));
}
