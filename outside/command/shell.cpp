// SPDX-License-Identifier: GPL-2.0-or-later
// Running lines: the built-in commands, programs through EXEC, batch files
// line by line.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "outside/command/command.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace command {
namespace {

// Runs command lines on top of DOS calls. Execute parses a line and either carries out a built-in
// or passes it to RunExternal, which walks the candidate paths and starts a program or, through
// RunBatch, a batch file. RunBatch feeds its lines back into Execute, so the calls are recursive.
// They share last_code_, which built-ins leave as it was, and failed_, which is set when something
// could not be run.
constexpr int kMaxCallDepth = 16;
// Nothing here clears this once it is set, so each nested RunBatch loop stops in turn as the calls
// unwind.
bool g_break_seen = false;

char Up(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

// The block is a run of NUL-terminated strings that ends at an empty one. An unset name and an
// empty value both give an empty string, which for PATH means no further directories.
std::string EnvironmentValue(std::string_view name) {
  for (const char* s = dos::environment(); *s; s += std::strlen(s) + 1) {
    std::string_view v(s);
    size_t eq = v.find('=');
    if (eq != std::string_view::npos && SameWord(v.substr(0, eq), name))
      return std::string(v.substr(eq + 1));
  }
  return {};
}

// On success host_path holds the resolved name, which RunExternal needs for its control check.
bool IsFile(const std::string& dos_path, std::string& host_path) {
  struct stat st;
  return host::resolve(dos_path.c_str(), host_path) == dos::kOk &&
         stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A candidate named the way it was reached, links and all: the user sees
// which name was passed over.
std::string FullPath(const std::string& path) {
  std::string full;
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
    full = path;
  } else {
    char dir[256] = {};
    std::string drive(1, static_cast<char>('A' + dos::current_drive()));
    if (path.size() >= 2 && path[1] == ':') full = path;
    else if (!path.empty() && path[0] == '\\') full = drive + ":" + path;
    else if (dos::get_current_dir(0, dir) == dos::kOk)
      full = drive + ":\\" + dir + (dir[0] ? "\\" : "") + path;
    else
      full = path;
  }
  for (char& c : full) c = Up(c);
  return full;
}

bool IsBatch(const std::string& path) {
  return path.size() >= 4 && SameWord(std::string_view(path).substr(path.size() - 4), ".BAT");
}

// A batch file is read from the descriptor that was checked, so what runs
// line by line is what the user's rule let through.
bool ReadBatchFile(const std::string& path, std::string& bytes) {
  // The content is appended to bytes, so the caller must pass an empty string.
  std::string host_path;
  if (host::resolve(path.c_str(), host_path) != dos::kOk) return false;
  host::Control verdict;
  int fd = host::open_to_read(host_path, verdict);
  if (fd < 0) return false;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // An interrupted read is not the end of the file, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace

void NoteBreak() {
  g_break_seen = true;
}

void Shell::Print(std::string_view text) {
  while (!text.empty()) {
    // The count is 16 bits wide, so long text goes out in pieces of at most 7FFFh bytes.
    uint16_t n = text.size() > 0x7FFF ? 0x7FFF : static_cast<uint16_t>(text.size());
    uint16_t done = 0;
    // A write can succeed with nothing written, as on a full disk; without the check for zero this
    // would loop forever.
    if (dos::write(1, text.data(), n, done) != dos::kOk || done == 0) return;
    text.remove_prefix(done);
  }
}

std::string Shell::Prompt() {
  char dir[256] = {};
  dos::get_current_dir(0, dir);
  return std::string(1, static_cast<char>('A' + dos::current_drive())) + ":\\" + dir + ">";
}

void Shell::Echo(std::string_view rest) {
  if (Trim(rest).empty()) {
    Print(echo_ ? "ECHO is on\r\n" : "ECHO is off\r\n");
    return;
  }
  // One character is dropped and the rest is kept as typed. "ECHO." therefore prints an empty
  // line, and a second blank after ECHO is printed.
  std::string_view text = rest.substr(1);  // the character that ended the word
  if (SameWord(Trim(text), "ON")) {
    echo_ = true;
  } else if (SameWord(Trim(text), "OFF")) {
    echo_ = false;
  } else {
    Print(text);
    Print("\r\n");
  }
}

void Shell::ChangeDir(std::string_view rest) {
  std::string arg(Trim(rest));
  if (arg.empty() || (arg.size() == 2 && arg[1] == ':')) {
    // Drive 0 means the current one and 1 means A, so "C:" gives 3. "1:" comes to -15, which wraps
    // to 241 and fails the check against 26.
    uint8_t drive = arg.empty() ? 0 : static_cast<uint8_t>(Up(arg[0]) - 'A' + 1);
    char dir[256] = {};
    if (drive > 26 || dos::get_current_dir(drive, dir) != dos::kOk) {
      Print("Invalid drive\r\n");
      return;
    }
    char letter = static_cast<char>(drive ? 'A' + drive - 1 : 'A' + dos::current_drive());
    Print(std::string(1, letter) + ":\\" + dir + "\r\n");
    return;
  }
  if (dos::change_dir(arg.c_str()) != dos::kOk) Print("Invalid directory\r\n");
}

int Shell::RunExternal(const Parsed& p, bool in_batch, bool* chained_batch) {
  // A candidate that cannot run is passed over and the search goes on; what
  // was found on the way decides the message when nothing is left.
  bool unloadable = false, denied = false;
  for (const auto& path : Candidates(p.name, EnvironmentValue("PATH"))) {
    std::string host_path;
    if (!IsFile(path, host_path)) continue;
    host::Control verdict = host::control_of(host_path);
    if (verdict != host::Control::kUsers) {
      // These two are passed over silently; any other refusal is printed with its reason.
      if (verdict == host::Control::kMissing || verdict == host::Control::kNotAFile) continue;
      Print("Passed over " + FullPath(path) + ": " +
            host::control_reason(verdict) + "\r\n");
      continue;
    }
    if (IsBatch(path)) {
      // As in DOS, a batch file started from a batch file takes its place.
      if (in_batch && chained_batch) {
        // The path is only noted here. RunBatch picks it up after Execute returns and drops the
        // remaining lines of the file it was reading, so chaining adds no depth.
        pending_batch_ = path;
        *chained_batch = true;
        return last_code_;
      }
      return RunBatch(path);
    }
    auto tail = MakeTail(p.rest);
    uint8_t fcb1[37], fcb2[37];
    ParseFcbs(p.rest, fcb1, fcb2);
    dos::Error e = dos::exec(path.c_str(), dos::ExecParams{nullptr, tail.data(), fcb1, fcb2});
    if (e == dos::kOk) {
      started_ = true;
      // The low byte is the exit code; in DOS the high byte tells how the program ended.
      last_code_ = dos::child_status() & 0xFF;
      return last_code_;
    }
    // Unlike the errors below, lack of memory ends the search at once.
    if (e == dos::kInsufficientMemory) {
      Print("Program too big to fit in memory\r\n");
      failed_ = true;
      last_code_ = 1;
      return last_code_;
    }
    if (e == dos::kBadFormat) unloadable = true;
    if (e == dos::kAccessDenied) denied = true;
  }
  // A bad format outranks a denial when different candidates failed in different ways.
  Print(unloadable ? "Error in EXE file\r\n"
        : denied   ? "Access denied\r\n"
                   : "Bad command or file name\r\n");
  failed_ = true;
  last_code_ = 1;
  return last_code_;
}

int Shell::Execute(std::string_view line, bool in_batch, bool* chained_batch) {
  Parsed p = ParseLine(line);
  switch (p.builtin) {
    case Builtin::kNone:
      if (!p.name.empty()) return RunExternal(p, in_batch, chained_batch);
      break;
    case Builtin::kDrive: {
      uint8_t drive = static_cast<uint8_t>(p.name[0] - 'A');
      // Whether the change worked is found by reading the current drive back.
      dos::set_current_drive(drive);
      if (dos::current_drive() != drive) Print("Invalid drive\r\n");
      break;
    }
    case Builtin::kCd:
      ChangeDir(p.rest);
      break;
    case Builtin::kEcho:
      Echo(p.rest);
      break;
    case Builtin::kRem:
      break;
    case Builtin::kCall: {
      Parsed q = ParseLine(p.rest);
      // Passing false and no flag keeps a called batch file from replacing its caller: it runs in
      // a nested RunBatch, and the caller goes on with its next line.
      if (q.builtin == Builtin::kNone && !q.name.empty()) return RunExternal(q, false, nullptr);
      return Execute(p.rest, false, nullptr);
    }
  }
  return last_code_;
}

int Shell::RunLine(std::string_view line) {
  Parsed p = ParseLine(line);
  // This catches a name typed with .BAT even if nothing is then run; a batch file found by trying
  // extensions is marked in RunBatch.
  if (p.builtin == Builtin::kNone && IsBatch(p.name)) batch_job_ = true;
  return Execute(line, false, nullptr);
}

int Shell::RunBatch(const std::string& path) {
  batch_job_ = true;
  // Depth grows by nested calls only. The first file runs at depth 0, so 16 can be open at once
  // and the next is refused.
  if (depth_ >= kMaxCallDepth) {
    Print("Batch files nested too deeply\r\n");
    failed_ = true;
    last_code_ = 1;
    return last_code_;
  }
  ++depth_;
  std::string current = path;
  for (;;) {
    std::string bytes;
    if (!ReadBatchFile(current, bytes)) {
      Print("Batch file missing\r\n");
      failed_ = true;
      break;
    }
    size_t eof = bytes.find('\x1A');
    // Ctrl-Z marks the end of a DOS text file; anything after it is ignored.
    if (eof != std::string::npos) bytes.resize(eof);
    bool chained = false;
    size_t pos = 0;
    while (pos < bytes.size() && !chained && !g_break_seen) {
      size_t end = bytes.find_first_of("\r\n", pos);
      if (end == std::string::npos) end = bytes.size();
      // The view points into bytes, which must stay unchanged until Execute returns.
      std::string_view line = std::string_view(bytes).substr(pos, end - pos);
      pos = end;
      // CR, LF or the pair each end one line.
      if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;

      Parsed p = ParseLine(line);
      // Skipped before the echo, so blank lines and labels are not shown.
      if (p.name.empty() && p.builtin == Builtin::kNone) continue;
      if (echo_ && !p.quiet) {
        Print(Prompt());
        Print(Trim(line));
        Print("\r\n");
      }
      Execute(line, true, &chained);
      if (pc::take_break()) g_break_seen = true;
    }
    // A break wins over a pending chain, so the next file is not even opened.
    if (!chained || g_break_seen) break;
    current = pending_batch_;
  }
  --depth_;
  return last_code_;
}

}  // namespace command
