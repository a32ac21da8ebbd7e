// SPDX-License-Identifier: GPL-2.0-or-later
// VORK.EXE: the resident launcher. It runs the menu program, runs the batch
// file the menu program wrote, cleans up, and starts the menu program again.
// All texts are NUL-terminated bytes; command tails have the DOS form
// (count, characters, CR). Every buffer is static.
#pragma once

#include <cstdint>

#include "platform/dos.h"
#include "platform/pc.h"

constexpr int CandidatePathSize = 64;
constexpr int InterpreterPathSize = 60;
constexpr int TailTextSize = 128;  // behind the count byte
constexpr int FcbSize = 37;

// The loop, its names and its clean-up.
extern const char MenuProgramName[];  // "vorkui.exe"
extern const char BatchFileName[];    // "rundmp.bat"
extern const char PlayListName[];     // "vorktmp.tmp"
// Count byte, then the tail text; doubles as the DTA between runs.
extern uint8_t TailBuffer[1 + TailTextSize];
extern const char* EnvironmentSegment;
extern pc::IntHandler SavedBreakVector;
extern uint16_t ChildStatus;

// How many starts of the menu program in a row may end in a failure (a status
// of 3 or more that is not a play request) before the launcher gives up.
constexpr int FailedStartLimit = 3;
extern int FailedStarts;

void IgnoreBreakHandler(pc::IntRegs& regs);
void DeleteMatchingFiles(const char* name);
// Start-up and the cycle; ends the program with exit code 0.
[[noreturn]] void LauncherMain();

// The program runner.
extern char CandidatePath[CandidatePathSize];
extern char InterpreterPath[InterpreterPathSize];
extern uint8_t Fcb1[FcbSize];
extern uint8_t Fcb2[FcbSize];
extern dos::ExecParams ExecBlock;
extern const char* PathPosition;
extern uint8_t* CurrentTail;  // the count byte in front of the tail text

// `tail` lies one byte after the start of its buffer and ends with CR, NUL.
void RunProgram(const char* name, char* tail);
bool TryStart();
void RunThroughInterpreter();
bool FindEnvironmentValue(const char* name, const char*& value);
inline char UpCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
void FillFcbsFromTail(const char* tail);
