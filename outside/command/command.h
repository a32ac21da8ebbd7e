// SPDX-License-Identifier: GPL-2.0-or-later
// COMMAND.COM: the command interpreter named by COMSPEC. It runs one command
// line given after /C: drive changes, CD, ECHO, REM, CALL, and programs and
// batch files found in the current directory and then along PATH. Nothing
// is ever handed to a host shell: every byte of a name only names a file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command {

constexpr int kMaxTail = 126;  // characters of a command tail before its CR

// The command line after the /C switch of the interpreter's own tail (the
// counted characters), without its leading blanks; nothing without /C.
std::optional<std::string> LineAfterSwitch(std::string_view tail);

enum class Builtin { kNone, kDrive, kCd, kEcho, kRem, kCall };

struct Parsed {
  bool quiet = false;  // an '@' in front: not echoed
  Builtin builtin = Builtin::kNone;
  std::string name;  // the program, or the drive letter and colon
  std::string rest;  // what follows the name, its leading blank kept
};
// Splits one line; an empty name means there is nothing to run (a blank
// line or a label).
Parsed ParseLine(std::string_view line);

// The DOS command tail for `rest`: count, at most kMaxTail characters, CR.
std::array<uint8_t, 128> MakeTail(std::string_view rest);

// The two FCBs DOS fills from the first two words of a tail, the way
// function 29h parses file names ('*' fills its field with '?').
void ParseFcbs(std::string_view rest, uint8_t fcb1[37], uint8_t fcb2[37]);

// The paths to try for a program name, in order: with no extension given,
// .COM, .EXE and .BAT in each directory; the name as given (current
// directory) first, then each PATH directory unless the name has its own.
std::vector<std::string> Candidates(std::string_view name, std::string_view path_value);

// The interpreter's Ctrl-Break handler (INT 23h) notes the break and lets
// the running program end in its own way; the batch job then stops before
// its next line, as DOS's "Terminate batch job" answered with Y.
void NoteBreak();

// Runs one command line (the /C line or a line of a batch file) and answers
// the exit code the interpreter ends with.
class Shell {
 public:
  int RunLine(std::string_view line);
  // Batch parameters (%1 ...) are not replaced: a '%' only names a file.
  int RunBatch(const std::string& path);
  // A batch job in which a command could not be run and that started no
  // program: what it said is all the user has to go on.
  bool BatchJobStartedNothing() const { return batch_job_ && failed_ && !started_; }

 private:
  int RunExternal(const Parsed& p, bool in_batch, bool* chained_batch);
  void Echo(std::string_view rest);
  void ChangeDir(std::string_view rest);
  void Print(std::string_view text);
  std::string Prompt();
  int Execute(std::string_view line, bool in_batch, bool* chained_batch);

  bool echo_ = true;
  int depth_ = 0;
  int last_code_ = 0;
  bool batch_job_ = false;  // the line named a batch file, or one ran
  bool failed_ = false;     // a command could not be run
  bool started_ = false;    // a program ran
  std::string pending_batch_;  // a batch line started another batch: it takes over
};

}  // namespace command
