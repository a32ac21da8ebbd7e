// SPDX-License-Identifier: GPL-2.0-or-later
// The launcher loop: start-up, the cycle between the menu program and the
// batch file, and the clean-up of the two files where the menu program
// writes them.
#include "launcher/launcher.h"

#include <cstring>

#include "common/start_token.h"

const char MenuProgramName[] = "vorkui.exe";
const char BatchFileName[] = "rundmp.bat";
const char PlayListName[] = "vorktmp.tmp";

uint8_t TailBuffer[1 + TailTextSize];
const char* EnvironmentSegment;
pc::IntHandler SavedBreakVector;
uint16_t ChildStatus;
int FailedStarts;

static_assert(sizeof(TailBuffer) >= sizeof(dos::FindData), "the tail buffer is the DTA too");

// PSP, code, data and the 1,024-byte stack.
constexpr uint16_t ResidentParagraphs = 265;

void IgnoreBreakHandler(pc::IntRegs&) {}

void DeleteMatchingFiles(const char* name) {
  int NameStart = 0;
  int Len = 0;
  while (name[Len] != '\0' && Len < CandidatePathSize - 1) {
    CandidatePath[Len] = name[Len];
    if (name[Len] == ':' || name[Len] == '\\') NameStart = Len + 1;
    Len++;
  }
  CandidatePath[Len] = '\0';

  dos::FindData* Dta = reinterpret_cast<dos::FindData*>(TailBuffer);
  dos::set_dta(TailBuffer);
  dos::Error Result = dos::find_first(CandidatePath, 0);
  while (Result == dos::kOk) {
    int End = NameStart;
    for (int i = 0; Dta->name[i] != '\0' && i < 12 && End < CandidatePathSize - 1; i++)
      CandidatePath[End++] = Dta->name[i];
    CandidatePath[End] = '\0';
    dos::remove(CandidatePath);
    dos::set_dta(TailBuffer);
    Result = dos::find_next();
  }
}

// Drive and directory texts as "C:\HOME", for making a place current again.
constexpr int DirTextSize = 3 + 256;
static char HomeDir[DirTextSize];      // current when the launcher started
static char LauncherDir[DirTextSize];  // of VORK.EXE; empty when it cannot be reached
static char MenuDir[DirTextSize];      // where the menu program writes its two files
static char FoundDir[DirTextSize];
static char WorkPath[DirTextSize];
static char BatchPath[DirTextSize + sizeof BatchFileName];

static void GetCurrentDirText(char* out) {
  out[0] = static_cast<char>('A' + dos::current_drive());
  out[1] = ':';
  out[2] = '\\';
  if (dos::get_current_dir(0, out + 3) != dos::kOk) out[3] = '\0';
}

// Makes "C:\DIR", "C:", "\DIR" or a relative "DIR" current, the drive too.
static bool MakeCurrent(const char* path) {
  if (path[0] != '\0' && path[1] == ':') {
    uint8_t Drive = static_cast<uint8_t>(UpCase(path[0]) - 'A');
    dos::set_current_drive(Drive);
    if (dos::current_drive() != Drive) return false;
    path += 2;
  }
  return *path == '\0' || dos::change_dir(path) == dos::kOk;
}

// Makes the drive and directory in front of the file name in `path` current.
static bool MakeDirOfFileCurrent(const char* path) {
  int End = 0;
  for (int i = 0; path[i] != '\0'; i++)
    if (path[i] == '\\' || path[i] == ':') End = i + 1;
  if (End >= DirTextSize) return false;
  std::memcpy(WorkPath, path, End);
  WorkPath[End] = '\0';
  if (End > 1 && WorkPath[End - 1] == '\\' && WorkPath[End - 2] != ':') WorkPath[End - 1] = '\0';
  return MakeCurrent(WorkPath);
}

static bool SameText(const char* a, const char* b) {
  for (; *a != '\0' && UpCase(*a) == UpCase(*b); a++, b++) {
  }
  return UpCase(*a) == UpCase(*b);
}

static bool BatchFileHere() {
  dos::set_dta(TailBuffer);
  return dos::find_first(BatchFileName, 0) == dos::kOk;
}

// The menu program writes its play list and batch file into its own
// directory, so that is the only place they are deleted from: a file of
// either name that the user keeps elsewhere is never touched. Answers
// whether a batch file stays there all the same (a read-only one), which
// the next run then cannot have written.
static bool ClearMenuDir() {
  if (MenuDir[0] == '\0' || !MakeCurrent(MenuDir)) return false;
  DeleteMatchingFiles(PlayListName);
  DeleteMatchingFiles(BatchFileName);
  return BatchFileHere();
}

// After a run of the menu program: its directory made current, and whether
// it holds a batch file that this run wrote. Found directly, the menu
// program lies where RunProgram started it, relative to the home directory;
// started through the interpreter, it is taken to lie beside the launcher.
static bool FindFreshBatch(bool OldBatchStayed) {
  MakeCurrent(HomeDir);
  const char* Started = CandidatePath;
  for (const char* p = CandidatePath; *p != '\0'; p++)
    if (*p == '\\' || *p == ':') Started = p + 1;
  bool Direct = SameText(Started, MenuProgramName);
  if (Direct ? !MakeDirOfFileCurrent(CandidatePath)
             : LauncherDir[0] == '\0' || !MakeCurrent(LauncherDir))
    return false;
  GetCurrentDirText(FoundDir);
  bool Same = SameText(FoundDir, MenuDir);
  std::strcpy(MenuDir, FoundDir);
  if (!BatchFileHere()) return false;
  return !(Same && OldBatchStayed);
}

// The batch file beside the menu program by its full path, when that fits
// the interpreter's tail ("/C ", the path, a blank) in CandidatePath.
static bool BatchPathFits() {
  int Len = static_cast<int>(std::strlen(MenuDir));
  int NameLen = static_cast<int>(std::strlen(BatchFileName));
  bool Slash = Len > 0 && MenuDir[Len - 1] != '\\';
  if (1 + 3 + Len + Slash + NameLen + 1 >= CandidatePathSize) return false;
  std::strcpy(BatchPath, MenuDir);
  if (Slash) std::strcat(BatchPath, "\\");
  std::strcat(BatchPath, BatchFileName);
  return true;
}

static void SetTailText(const char* text) {
  std::strcpy(reinterpret_cast<char*>(TailBuffer + 1), text);
}

void LauncherMain() {
  pc::check_display();
  dos::resize_memory(ResidentParagraphs);
  EnvironmentSegment = dos::environment();
  dos::set_dta(TailBuffer);
  GetCurrentDirText(HomeDir);
  if (MakeDirOfFileCurrent(dos::program_path())) GetCurrentDirText(LauncherDir);
  // A session killed during play left its two files beside the programs.
  std::strcpy(MenuDir, LauncherDir);
  MakeCurrent(HomeDir);
  dos::set_break_check(false);
  if (SavedBreakVector == nullptr) {
    SavedBreakVector = pc::get_int_vector(0x23);
    pc::set_int_vector(0x23, IgnoreBreakHandler);
  }

  for (;;) {
    bool OldBatchStayed = ClearMenuDir();
    // Home again, whatever the batch file or a broken-off run left current:
    // that is where the menu program keeps VORK.CFG.
    MakeCurrent(HomeDir);
    SetTailText(" ");
    std::strcat(reinterpret_cast<char*>(TailBuffer + 1), StartToken);
    std::strcat(reinterpret_cast<char*>(TailBuffer + 1), " \r");
    RunProgram(MenuProgramName, reinterpret_cast<char*>(TailBuffer + 1));
    if (ChildStatus < 3) break;

    // A menu program that fails on every start (a bad VORK.CFG, say) would
    // keep the cycle going for ever, and Ctrl-Break cannot end us. A play
    // request is exactly 3 and resets the count; after FailedStartLimit
    // failures in a row we give up.
    if (ChildStatus == 3)
      FailedStarts = 0;
    else if (++FailedStarts >= FailedStartLimit)
      break;

    // Only a batch file this run wrote is played: after a Ctrl-Break or a
    // crash there is none, and an old one must never play again.
    if (!FindFreshBatch(OldBatchStayed)) continue;
    SetTailText(" \r");
    if (BatchPathFits()) {
      // Named by its full path, it runs where the user started, so that the
      // player works there, and nothing of that name there is taken for it.
      MakeCurrent(HomeDir);
      RunProgram(BatchPath, reinterpret_cast<char*>(TailBuffer + 1));
    } else {
      // Too long for the interpreter's tail: it runs from the menu
      // program's directory, where the interpreter finds it first.
      RunProgram(BatchFileName, reinterpret_cast<char*>(TailBuffer + 1));
    }
  }
  dos::terminate(0);
}
