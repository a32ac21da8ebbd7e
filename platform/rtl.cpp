// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/rtl.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/dos.h"
#include "platform/pc_internal.h"
#include "platform/process.h"

namespace rtl {
namespace {

// Gives programs a Pascal-like run-time on top of the dos and process calls: ending, heap,
// directories and text files. An ending goes through halt, which empties a shared list of exit
// procedures before the process terminates; run-time errors print their message and take the same
// path. Text reading pulls bytes through one buffered reader that holds the end-of-file rules, so
// lines, numbers and the end test agree on where a file stops. A TextFile must be opened by one of
// the opening calls before use, and its mode decides whether reading or writing is accepted.
constexpr int kMaxExitProcs = 32;
void (*g_exit_procs[kMaxExitProcs])() = {};
int g_exit_count = 0;

// A test can make the heap small (VORK_HEAP_LIMIT, bytes) to reach error 203.
size_t g_heap_used = 0;
// Read from the environment once, at the first allocation; unset means no limit.
size_t heap_limit() {
  static size_t limit = [] {
    const char* v = std::getenv("VORK_HEAP_LIMIT");
    return v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : SIZE_MAX;
  }();
  return limit;
}

}  // namespace

void start(int argc, char** argv) {
  process::start(argc, argv);
}

int param_count() {
  return process::param_count();
}
Str param_str(int index) {
  return Str(process::param(index));
}

// Once 32 are waiting, a further procedure is dropped and the caller is not told.
void add_exit_proc(void (*proc)()) {
  if (g_exit_count < kMaxExitProcs) g_exit_procs[g_exit_count++] = proc;
}

void halt(uint8_t code) {
  while (g_exit_count > 0) {
    // The count drops before the call, so a procedure that itself calls halt goes on with the
    // remaining ones instead of running again.
    void (*proc)() = g_exit_procs[--g_exit_count];
    proc();
  }
  dos::terminate(code);
}

void set_outside_end_proc(void (*proc)()) {
  process::set_outside_end_proc(proc);
}

void run_error(uint8_t code) {
  char text[48];
  int n = std::snprintf(text, sizeof text, "Runtime error %u at 0000:0000.\r\n", code);
  uint16_t done;
  dos::write(1, text, static_cast<uint16_t>(n), done);
  halt(code);
}

void* get_mem(size_t size) {
  // Subtracting avoids overflow in a sum, and used never exceeds the limit. With limit 1000 and
  // 900 used, a request for 101 fails and 100 passes.
  if (size > heap_limit() - g_heap_used) run_error(203);
  // The size is stored in front of the block for free_mem; a whole max_align_t is set aside so
  // that the caller's pointer stays aligned.
  void* block = std::malloc(size + sizeof(max_align_t));
  if (!block) run_error(203);
  *static_cast<size_t*>(block) = size;
  g_heap_used += size;
  return static_cast<char*>(block) + sizeof(max_align_t);
}

void heap_errors_end_program() {
  // Ending takes a little memory of its own (the message, the exit
  // procedures, the last page): it is kept aside from the start.
  static void* reserve = std::malloc(512 * 1024);
  // Called when operator new fails; get_mem uses malloc and checks for itself. The first failure
  // frees the reserve and ends normally, a second one during that ending skips the remaining exit
  // procedures, and a third leaves without any cleanup.
  std::set_new_handler([] {
    static int depth = 0;
    ++depth;
    if (depth == 1) {
      std::free(reserve);
      reserve = nullptr;
      run_error(203);
    }
    if (depth == 2) dos::terminate(203);
    std::_Exit(203);
  });
}

// Takes only pointers from get_mem, since it reads the size stored in front of them.
void free_mem(void* block) {
  if (!block) return;
  void* start = static_cast<char*>(block) - sizeof(max_align_t);
  g_heap_used -= *static_cast<size_t*>(start);
  std::free(start);
}

Str get_dir(uint8_t drive) {
  char dir[256] = {};
  // Drive 0 needs the real letter: with C: current, current_drive gives 2 and 'A' + 2 is 'C'.
  // Drive 3 gives the same.
  uint8_t letter = drive ? static_cast<uint8_t>(drive - 1) : dos::current_drive();
  dos::get_current_dir(drive, dir);
  Str s;
  s += static_cast<char>('A' + letter);
  s += ":\\";
  s += dir;
  return s;
}

dos::Error ch_dir(const Str& path) {
  if (path.size() >= 2 && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return dos::kInvalidDrive;
    uint8_t drive = static_cast<uint8_t>(letter - 'A');
    dos::set_current_drive(drive);
    // Reading the drive back shows whether the switch took effect. If the directory change below
    // then fails, the new drive stays current.
    if (dos::current_drive() != drive) return dos::kInvalidDrive;
    if (path.size() == 2) return dos::kOk;
  }
  if (path.empty()) return dos::kPathNotFound;
  return dos::change_dir(path.c_str());
}

// Text files.

namespace {

constexpr uint8_t kCtrlZ = 0x1A;

// Next byte, or -1 at end of file; a read error is kept in `error`.
int next_byte(TextFile& f, dos::Error& error) {
  // The buffer is used up, so refill it. Once eof is set no further read is made, and a read error
  // is therefore reported a single time.
  if (f.buf_pos == f.buf_len) {
    if (f.eof) return -1;
    uint16_t done = 0;
    dos::Error e = dos::read(f.handle, f.buf, sizeof f.buf, done);
    if (e) {
      error = e;
      f.eof = true;
      return -1;
    }
    if (done == 0) {
      f.eof = true;
      return -1;
    }
    f.buf_pos = 0;
    f.buf_len = done;
  }
  // Ctrl-Z ends a text file, as DOS editors write it: what follows is not read.
  if (f.buf[f.buf_pos] == kCtrlZ) {
    // Cutting the buffer here makes later calls find it empty and stop at eof.
    f.buf_len = f.buf_pos;
    f.eof = true;
    return -1;
  }
  return f.buf[f.buf_pos++];
}

int peek_byte(TextFile& f, dos::Error& error) {
  int c = next_byte(f, error);
  // Stepping back is valid even after a refill, because next_byte has just moved past this byte in
  // the current buffer.
  if (c >= 0) --f.buf_pos;
  return c;
}

// After a CR, an LF belongs to the same line end.
void finish_line_end(TextFile& f, int c, dos::Error& error) {
  if (c == '\r' && peek_byte(f, error) == '\n') next_byte(f, error);
}

}  // namespace

dos::Error reset(TextFile& f, const Str& path) {
  // Forgets any earlier state without closing its handle, so close or commit the file first.
  f = TextFile{};
  dos::Error e = dos::open(path.c_str(), dos::kOpenRead, f.handle);
  if (e) return e;
  f.open = true;
  return dos::kOk;
}

dos::Error reset_taken(TextFile& f, const Str& path, dos::Trust& trust) {
  f = TextFile{};
  dos::Error e = dos::open_taken(path.c_str(), f.handle, trust);
  if (e) return e;
  f.open = true;
  return dos::kOk;
}

dos::Error rewrite(TextFile& f, const Str& path) {
  f = TextFile{};
  dos::Error e = dos::create(path.c_str(), 0, f.handle);
  if (e) return e;
  f.open = true;
  f.writing = true;
  return dos::kOk;
}

dos::Error rewrite_whole(TextFile& f, const Str& path) {
  f = TextFile{};
  dos::Error e = dos::create_replacement(path.c_str(), f.handle);
  if (e) return e;
  f.open = true;
  f.writing = true;
  return dos::kOk;
}

dos::Error commit(TextFile& f) {
  if (!f.open) return dos::kInvalidHandle;
  // Cleared before the call, so a second commit or a later close answers kInvalidHandle even if
  // this one failed.
  f.open = false;
  return dos::commit(f.handle);
}

dos::Error close(TextFile& f) {
  if (!f.open) return dos::kInvalidHandle;
  f.open = false;
  return dos::close(f.handle);
}

dos::Error readln(TextFile& f, Str& line) {
  // Cleared first, so end of file and an empty line both give empty text; eof tells them apart
  // beforehand.
  line = Str();
  if (!f.open || f.writing) return dos::kInvalidHandle;
  dos::Error error = dos::kOk;
  for (;;) {
    int c = next_byte(f, error);
    if (c < 0) break;
    if (c == '\n' || c == '\r') {
      finish_line_end(f, c, error);
      break;
    }
    line += static_cast<char>(c);  // cuts at 255; the rest of the line is read and dropped
  }
  return error;
}

dos::Error readln_long(TextFile& f, int32_t& value) {
  value = 0;
  if (!f.open || f.writing) return dos::kInvalidHandle;
  dos::Error error = dos::kOk;
  int c;
  do {
    c = next_byte(f, error);
  } while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
  if (error) return error;
  if (c < 0) return dos::kOk;  // nothing left: 0
  bool negative = c == '-';
  if (c == '+' || c == '-') c = next_byte(f, error);
  bool digits = false;
  int64_t v = 0;
  while (c >= '0' && c <= '9') {
    digits = true;
    // At most one more digit is added past INT32_MAX, so v stays far inside 64 bits however long
    // the number is.
    if (v <= INT32_MAX) v = v * 10 + (c - '0');  // past that it only has to stay too large
    c = next_byte(f, error);
  }
  // Judged before the rest of the line is skipped: "12 abc" gives 12, while "12x" or a lone "-"
  // gives error 106.
  bool whole = digits && (c < 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n');
  // Readln: the rest of the line goes.
  while (c >= 0 && c != '\r' && c != '\n') c = next_byte(f, error);
  if (c >= 0) finish_line_end(f, c, error);
  if (error) return error;
  if (negative) v = -v;
  // The sign is applied before the range test, so -2147483648 is accepted and 2147483648 is not.
  if (!whole || v < INT32_MIN || v > INT32_MAX) return 106;
  value = static_cast<int32_t>(v);
  return dos::kOk;
}

dos::Error writeln(TextFile& f, const Str& line) {
  if (!f.open || !f.writing) return dos::kInvalidHandle;
  // Room for the 255 characters a Str holds plus CR and LF, sent in one write.
  char buf[258];
  std::memcpy(buf, line.data(), static_cast<size_t>(line.size()));
  buf[line.size()] = '\r';
  buf[line.size() + 1] = '\n';
  uint16_t count = static_cast<uint16_t>(line.size() + 2), done = 0;
  dos::Error e = dos::write(f.handle, buf, count, done);
  // DOS can write fewer bytes without an error, as on a full disk; that counts as a failure here.
  if (!e && done != count) e = dos::kWriteFault;
  return e;
}

// May read from the file to find out, but consumes nothing. A Ctrl-Z as the next byte counts as
// the end.
bool eof(TextFile& f) {
  dos::Error error = dos::kOk;
  return peek_byte(f, error) < 0;
}

}  // namespace rtl
