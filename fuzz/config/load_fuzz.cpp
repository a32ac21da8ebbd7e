// SPDX-License-Identifier: GPL-2.0-or-later
// Random bytes as VORK.CFG, loaded by the menu program's own loading. Each
// load is held to what the file's format promises: the first three lines as
// they stand, at most 255 characters of each and the rest of a longer line
// skipped, never a byte of the next line; the fourth line a whole number, or
// the end with run-time error 106; nothing after a Ctrl-Z. Half the inputs
// are spelled in the bytes such files are made of, so that numbers, signs,
// blanks and line ends come up often.
//
// A run-time error ends the program; here an exit procedure jumps back out
// of the end instead, so that every load runs in this one process.
#include <setjmp.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "menu/core/core.h"
#include "menu/core/state.h"
#include "menu/screen/screen.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/rtl.h"
#include "platform/session.h"
#include "tests/support/temp.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& file) {
  std::fprintf(stderr, "contract broken: %s, file of %zu bytes:", what, file.size());
  for (unsigned char c : file) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

void Check(bool ok, const char* what, const std::string& file) {
  if (!ok) Fail(what, file);
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// What the file says, read here without the run-time's routines.
struct Expected {
  std::string lines[3];
  bool number = true;
  int32_t value = 0;
};

Expected FromFile(const std::string& whole) {
  // A Ctrl-Z ends a text file: nothing after it is read.
  const std::string file = whole.substr(0, whole.find('\x1A'));
  Expected e;
  size_t pos = 0;
  for (std::string& line : e.lines) {
    size_t end = pos;
    while (end < file.size() && !IsLineEnd(file[end])) ++end;
    line = file.substr(pos, std::min<size_t>(end - pos, 255));
    pos = end;
    if (pos < file.size() && file[pos] == '\r') {
      ++pos;
      if (pos < file.size() && file[pos] == '\n') ++pos;
    } else if (pos < file.size()) {
      ++pos;
    }
  }
  // As Readln reads a number: blanks and line ends before it go, and no
  // number at all is 0.
  while (pos < file.size() && (IsBlank(file[pos]) || IsLineEnd(file[pos]))) ++pos;
  if (pos == file.size()) return e;
  size_t end = pos;
  while (end < file.size() && !IsBlank(file[end]) && !IsLineEnd(file[end])) ++end;
  std::string token = file.substr(pos, end - pos);
  size_t first = token[0] == '+' || token[0] == '-' ? 1 : 0;
  if (first == token.size() || token.find_first_not_of("0123456789", first) != std::string::npos) {
    e.number = false;
    return e;
  }
  int64_t v = 0;
  for (size_t i = first; i < token.size() && v <= int64_t{INT32_MAX} + 1; ++i)
    v = v * 10 + (token[i] - '0');
  if (token[0] == '-') v = -v;
  e.number = v >= INT32_MIN && v <= INT32_MAX;
  e.value = e.number ? static_cast<int32_t>(v) : 0;
  return e;
}

char Spelled(uint8_t b) {
  static constexpr char kBytes[] = "0123456789000 \t\r\n\r\n+-x\v\f\0";
  return b < 192 ? kBytes[b % (sizeof kBytes - 1)] : static_cast<char>(b);
}

struct Home {
  std::string dir;
  Home() {
    dir = vt::MakeTempDir("vork-config-fuzz-");
    setenv("VORK_DRIVES", ("C=" + dir).c_str(), 1);
    if (chdir(dir.c_str()) != 0) std::perror("chdir");
    session::reset_for_tests();
  }
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

jmp_buf g_back;
bool g_trap_set = false;

void BackFromTheEnd() {
  g_trap_set = false;
  longjmp(g_back, 1);
}

// The number of "Runtime error N at 0000:0000." on the top line, or -1.
int RunTimeErrorShown() {
  std::string top;
  for (int i = 0; i < 80; ++i) top += static_cast<char>(pc::text_page()[i] & 0xFF);
  unsigned n = 0;
  return std::sscanf(top.c_str(), "Runtime error %u at", &n) == 1 ? static_cast<int>(n) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Home home;
  std::string file;
  bool spelled = size > 0 && (data[0] & 1);
  for (size_t i = 1; i < size; ++i) file += spelled ? Spelled(data[i]) : static_cast<char>(data[i]);
  std::ofstream(home.dir + "/VORK.CFG", std::ios::binary | std::ios::trunc) << file;
  Expected want = FromFile(file);

  pc::set_video_mode(3);
  BrowseDir = "before";
  PlayerOptions = "before";
  PlayerCommand = "before";
  ExplodingWindows = 77;
  if (!g_trap_set) {
    rtl::add_exit_proc(BackFromTheEnd);
    g_trap_set = true;
  }
  if (setjmp(g_back) == 0) {
    LoadConfiguration();
    Check(want.number, "a fourth line that is no whole number was taken", file);
    Check(BrowseDir == want.lines[0], "line 1", file);
    Check(PlayerOptions == want.lines[1], "line 2", file);
    Check(PlayerCommand == want.lines[2], "line 3", file);
    Check(ExplodingWindows == static_cast<uint8_t>(want.value), "line 4", file);
    Check(dos::close(5) == dos::kInvalidHandle, "the file was left open", file);
  } else {
    Check(!want.number, "a whole number in line 4 ended the program", file);
    Check(RunTimeErrorShown() == 106, "the end was no run-time error 106", file);
    // The end of a DOS program closes its files; this one goes on.
    Check(dos::close(5) == dos::kOk, "the file was not open at the end", file);
  }
  return 0;
}
