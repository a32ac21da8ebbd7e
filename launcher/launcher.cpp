// The launcher loop: start-up, the cycle between the menu program and the
// batch file, and the clean-up after each batch run.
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
char ProgramDir[CandidatePathSize];
static char CurrentDir[3 + 256 + 1];
static char ProgramDirName[CandidatePathSize];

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

// The directory of VORK.EXE with its backslash, or empty when a name would
// not fit behind it in CandidatePath.
static void FindProgramDir() {
  const char* Path = dos::program_path();
  int End = 0;
  for (int i = 0; Path[i] != '\0'; i++)
    if (Path[i] == '\\' || Path[i] == ':') End = i + 1;
  ProgramDir[0] = '\0';
  if (End == 0 || End + 12 > CandidatePathSize) return;
  std::memcpy(ProgramDir, Path, End);
  ProgramDir[End] = '\0';
}

static bool ProgramDirIsCurrent() {
  CurrentDir[0] = static_cast<char>('A' + dos::current_drive());
  CurrentDir[1] = ':';
  CurrentDir[2] = '\\';
  if (dos::get_current_dir(0, CurrentDir + 3) != dos::kOk) return false;
  int Len = static_cast<int>(std::strlen(CurrentDir));
  if (CurrentDir[Len - 1] != '\\') {
    CurrentDir[Len++] = '\\';
    CurrentDir[Len] = '\0';
  }
  for (int i = 0; i <= Len; i++)
    if (UpCase(CurrentDir[i]) != UpCase(ProgramDir[i])) return false;
  return true;
}

// Installed where the user cannot write, the menu program writes the two
// files into a programs directory of the user's own while the batch file
// ends in the start-up directory. They go from there too, or a later start
// that fails would find the old batch file along PATH and play it again.
static void DeleteInProgramDir(const char* name) {
  std::strcpy(ProgramDirName, ProgramDir);
  std::strcat(ProgramDirName, name);
  DeleteMatchingFiles(ProgramDirName);
}

static void SetTailText(const char* text) {
  std::strcpy(reinterpret_cast<char*>(TailBuffer + 1), text);
}

void LauncherMain() {
  pc::check_display();
  dos::resize_memory(ResidentParagraphs);
  EnvironmentSegment = dos::environment();
  dos::set_dta(TailBuffer);
  FindProgramDir();
  dos::set_break_check(false);
  if (SavedBreakVector == nullptr) {
    SavedBreakVector = pc::get_int_vector(0x23);
    pc::set_int_vector(0x23, IgnoreBreakHandler);
  }

  for (;;) {
    SetTailText(" ");
    std::strcat(reinterpret_cast<char*>(TailBuffer + 1), StartToken);
    std::strcat(reinterpret_cast<char*>(TailBuffer + 1), " \r");
    RunProgram(MenuProgramName, reinterpret_cast<char*>(TailBuffer + 1));
    if (ChildStatus < 3) break;

    // A menu program that fails on every start (a bad VORK.CFG, say) would
    // keep the cycle going for ever, and Ctrl-Break cannot end us. A play
    // request is exactly 3, so it always gets its batch run and resets the
    // count; after FailedStartLimit failures in a row we give up.
    if (ChildStatus == 3)
      FailedStarts = 0;
    else if (++FailedStarts >= FailedStartLimit)
      break;

    SetTailText(" \r");
    RunProgram(BatchFileName, reinterpret_cast<char*>(TailBuffer + 1));
    DeleteMatchingFiles(PlayListName);
    DeleteMatchingFiles(BatchFileName);
    if (ProgramDir[0] != '\0' && !ProgramDirIsCurrent()) {
      DeleteInProgramDir(PlayListName);
      DeleteInProgramDir(BatchFileName);
    }
  }
  dos::terminate(0);
}
