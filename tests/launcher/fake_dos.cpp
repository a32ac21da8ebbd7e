// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/launcher/fake_dos.h"

#include <cstring>
#include <map>

#include "launcher/launcher.h"

namespace fake {
namespace {

// Answers the launcher's DOS and interrupt-vector calls from memory, with one shared state object
// holding the scripted files, drive, directory and replies. A test calls reset, fills that object
// through state(), runs the launcher and reads back the recorded starts and deletions. File calls
// compare full paths, so a relative name depends on the drive and directory current at the call.
// find_first takes a snapshot of the matches, and Deliver copies them one by one into the DTA,
// which has to be set before.
Dos g_dos;
std::string g_block;
std::vector<File> g_matches;
size_t g_next = 0;
std::map<uint8_t, pc::IntHandler> g_vectors;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string FilePart(const std::string& s) {
  size_t at = s.find_last_of(":\\");
  return at == std::string::npos ? s : s.substr(at + 1);
}

// Full paths, so that a file stays where it is when the current directory moves.
std::string Full(const std::string& path) {
  std::string p = Upper(path);
  // A path that names a drive is taken as it is, so "C:X" without a backslash is not joined to the
  // current directory.
  if (p.size() >= 2 && p[1] == ':') return p;
  std::string drive = std::string(1, static_cast<char>('A' + g_dos.current_drive)) + ":";
  if (!p.empty() && p[0] == '\\') return drive + p;
  // With drive 2 and directory "VORK", "rundmp.bat" becomes "C:\VORK\RUNDMP.BAT"; in the root the
  // text already ends in a backslash and gets no second one.
  std::string current = drive + "\\" + Upper(g_dos.current_dir);
  if (current.back() != '\\') current += '\\';
  return current + p;
}
// The directory is upper-cased but the name is not, so a name listed in lower case matches no
// path.
std::string Stored(const File& f) {
  return f.name.find(':') == std::string::npos ? Upper(g_dos.files_dir) + f.name : f.name;
}

dos::Error Deliver() {
  if (g_next >= g_matches.size()) return dos::kNoMoreFiles;
  auto* fd = static_cast<dos::FindData*>(g_dos.dta);
  // Zeroed first, because strncpy writes no NUL behind a name that fills all 12 characters.
  std::memset(fd, 0, sizeof *fd);
  fd->attr = g_matches[g_next].attr;
  std::strncpy(fd->name, FilePart(g_matches[g_next].name).c_str(), 12);
  g_next++;
  return dos::kOk;
}

}  // namespace

Dos& state() {
  return g_dos;
}

void reset() {
  g_dos = Dos{};
  g_block.clear();
  g_matches.clear();
  g_next = 0;
  g_vectors.clear();
  SavedBreakVector = nullptr;
  FailedStarts = 0;
  ChildStatus = 0;
}

}  // namespace fake

namespace dos {
using fake::g_dos;

const char* environment() {
  fake::g_block = g_dos.environment;
  // Each string brings its own NUL, so the first one added here is the empty string that ends the
  // list. The pointer returned holds until the next call or reset.
  fake::g_block.push_back('\0');
  fake::g_block.push_back('\0');
  return fake::g_block.c_str();
}

Error exec(const char* path, const ExecParams& params) {
  fake::Exec e;
  e.path = path;
  e.count = params.tail[0];
  e.tail.assign(reinterpret_cast<const char*>(params.tail + 1), e.count);
  e.after = params.tail[1 + e.count];
  std::memcpy(e.fcb1.data(), params.fcb1, 37);
  std::memcpy(e.fcb2.data(), params.fcb2, 37);
  e.environment = params.environment;
  e.dir = std::string(1, static_cast<char>('A' + g_dos.current_drive)) + ":\\" + g_dos.current_dir;
  // Recorded before the answer is known: `execs` also lists failed starts, while `events` gets the
  // successful ones alone.
  g_dos.execs.push_back(e);
  fake::Outcome o = g_dos.on_exec ? g_dos.on_exec(e) : fake::Outcome{kFileNotFound, 0};
  if (o.error == kOk) {
    g_dos.events.push_back("exec " + e.path);
    g_dos.pending_status = o.status;
  }
  return o.error;
}

uint16_t child_status() {
  uint16_t s = g_dos.pending_status;
  // Reading clears the status, so a second read gives 0.
  g_dos.pending_status = 0;
  return s;
}

void set_dta(void* dta) {
  g_dos.dta = dta;
}
void* get_dta() {
  return g_dos.dta;
}

Error find_first(const char* path, uint8_t attr_mask) {
  fake::g_matches.clear();
  fake::g_next = 0;
  for (const auto& f : g_dos.files) {
    // Read-only and archive files match under any mask; the other kinds need at least one bit in
    // common with it.
    bool plain = (f.attr & (kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume)) == 0;
    if (fake::Full(path) == fake::Stored(f) && (plain || (f.attr & attr_mask)))
      fake::g_matches.push_back(f);
  }
  if (fake::g_matches.empty()) return kFileNotFound;
  return fake::Deliver();
}

Error find_next() {
  return fake::Deliver();
}

Error remove(const char* path) {
  for (size_t i = 0; i < g_dos.files.size(); ++i) {
    if (fake::Stored(g_dos.files[i]) != fake::Full(path)) continue;
    // A refused deletion leaves no event, and the file stays listed.
    if (g_dos.files[i].attr & kAttrReadOnly) return kAccessDenied;
    g_dos.events.push_back(std::string("remove ") + path);
    g_dos.files.erase(g_dos.files.begin() + static_cast<long>(i));
    return kOk;
  }
  return kFileNotFound;
}

const char* program_path() {
  return g_dos.program_path.c_str();
}
uint8_t current_drive() {
  return g_dos.current_drive;
}
uint8_t set_current_drive(uint8_t drive) {
  if (drive < 26) g_dos.current_drive = drive;
  return 26;
}
Error change_dir(const char* path) {
  std::string p = fake::Upper(path);
  if (p.size() >= 2 && p[1] == ':') p = p.substr(2);  // the fake keeps one directory
  std::string dir = p[0] == '\\' ? p.substr(1) : g_dos.current_dir + (g_dos.current_dir.empty() ? "" : "\\") + p;
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  // The drive compared is the current one, not the one named in `path`, so the drive has to be
  // switched first. A refusal leaves the directory unchanged.
  std::string full = std::string(1, static_cast<char>('A' + g_dos.current_drive)) + ":\\" + dir;
  for (const auto& closed : g_dos.unreachable)
    if (fake::Upper(closed) == full) return kPathNotFound;
  g_dos.current_dir = dir;
  return kOk;
}
Error get_current_dir(uint8_t drive, char out[256]) {
  if (drive != 0) return kInvalidDrive;
  std::strncpy(out, g_dos.current_dir.c_str(), 255);
  out[255] = '\0';
  return kOk;
}

Error resize_memory(uint16_t paragraphs) {
  g_dos.resized_to = paragraphs;
  return kOk;
}
bool get_break_check() {
  return g_dos.break_check;
}
void set_break_check(bool on) {
  g_dos.break_check = on;
}
void terminate(uint8_t code) {
  // The throw unwinds out of the launcher, so nothing after its terminate call runs and the test
  // can catch the exit code.
  throw fake::Ended{code};
}

}  // namespace dos

namespace pc {
IntHandler get_int_vector(uint8_t vector) {
  // A vector that was never set reads as null.
  return fake::g_vectors[vector];
}
void set_int_vector(uint8_t vector, IntHandler handler) {
  fake::g_vectors[vector] = handler;
}
void check_display() {}  // the loop under test shows nothing
}  // namespace pc
