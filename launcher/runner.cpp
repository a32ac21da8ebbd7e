// SPDX-License-Identifier: GPL-2.0-or-later
// RunProgram: starts a program the way the command interpreter would, from
// the current directory, then along PATH, last through COMSPEC with /C.
#include <cstring>

#include "launcher/launcher.h"

char CandidatePath[CandidatePathSize];
char InterpreterPath[InterpreterPathSize];
uint8_t Fcb1[FcbSize];
uint8_t Fcb2[FcbSize];
dos::ExecParams ExecBlock;
const char* PathPosition;
uint8_t* CurrentTail;

static bool EndsTail(char c) {
  return c == '\r' || c == '\0';
}

bool FindEnvironmentValue(const char* name, const char*& value) {
  static const char EmptyBlock[2] = {0, 0};
  const char* s = EnvironmentSegment ? EnvironmentSegment : EmptyBlock;
  while (*s != '\0') {
    int i = 0;
    while (name[i] != '\0' && UpCase(s[i]) == UpCase(name[i])) i++;
    if (name[i] == '\0' && s[i] == '=') {
      value = s + i + 1;
      return true;
    }
    s += std::strlen(s) + 1;
  }
  value = s;
  return false;
}

void FillFcbsFromTail(const char* tail) {
  std::memset(Fcb1, 0, FcbSize);
  std::memset(Fcb2, 0, FcbSize);
  std::memset(Fcb1 + 1, ' ', 11);
  std::memset(Fcb2 + 1, ' ', 11);
  uint8_t* Fcbs[2] = {Fcb1, Fcb2};
  const char* p = tail;
  for (int f = 0; f < 2; f++) {
    uint8_t* Fcb = Fcbs[f];
    while (*p == ' ') p++;
    if (EndsTail(*p)) return;
    if (p[1] == ':') {
      Fcb[0] = static_cast<uint8_t>(UpCase(p[0]) - 0x40);
      p += 2;
    }
    int n = 0;
    while (*p != ' ' && *p != '.' && !EndsTail(*p)) {
      if (n < 8) Fcb[1 + n++] = static_cast<uint8_t>(UpCase(*p));
      p++;
    }
    if (*p == '.') {
      p++;
      n = 0;
      while (*p != ' ' && !EndsTail(*p)) {
        if (n < 3) Fcb[9 + n++] = static_cast<uint8_t>(UpCase(*p));
        p++;
      }
    }
    if (EndsTail(*p)) return;
  }
}

bool TryStart() {
  ExecBlock.environment = EnvironmentSegment;
  ExecBlock.tail = CurrentTail;
  ExecBlock.fcb1 = Fcb1;
  ExecBlock.fcb2 = Fcb2;
  const char* FileName = CandidatePath;
  for (const char* p = CandidatePath; *p != '\0'; p++)
    if (*p == '\\' || *p == ':') FileName = p + 1;
  const char* Ext = std::strrchr(FileName, '.');
  // A batch file cannot be loaded; only the interpreter runs it.
  if (Ext != nullptr && UpCase(Ext[1]) == 'B' && UpCase(Ext[2]) == 'A' && UpCase(Ext[3]) == 'T' &&
      Ext[4] == '\0')
    return false;
  return dos::exec(CandidatePath, ExecBlock) == dos::kOk;
}

void RunThroughInterpreter() {
  int Count = 0;
  while (Count < CandidatePathSize - 2 && !EndsTail(CandidatePath[1 + Count])) Count++;
  CandidatePath[0] = static_cast<char>(Count);
  ExecBlock.environment = EnvironmentSegment;
  ExecBlock.tail = reinterpret_cast<const uint8_t*>(CandidatePath);
  ExecBlock.fcb1 = Fcb1;
  ExecBlock.fcb2 = Fcb2;
  const char* Comspec;
  FindEnvironmentValue("COMSPEC", Comspec);
  int Len = 0;
  while (Comspec[Len] != '\0' && Comspec[Len] != ' ' && Comspec[Len] != '/') Len++;
  // A path too long to hold is not cut into some other path: nothing starts,
  // which reads as a normal end with code 0.
  if (Len >= InterpreterPathSize) Len = 0;
  std::memcpy(InterpreterPath, Comspec, Len);
  InterpreterPath[Len] = '\0';
  if (InterpreterPath[0] != '\0') dos::exec(InterpreterPath, ExecBlock);
}

// Appends src (up to its NUL) to CandidatePath at pos; answers the new end,
// or -1 when it does not fit with the NUL behind it.
static int AppendCandidate(int pos, const char* src) {
  while (*src != '\0') {
    if (pos >= CandidatePathSize - 1) return -1;
    CandidatePath[pos++] = *src++;
  }
  CandidatePath[pos] = '\0';
  return pos;
}

void RunProgram(const char* name, char* tail) {
  FindEnvironmentValue("PATH", PathPosition);

  int Count = 0;
  while (Count < TailTextSize - 1 && !EndsTail(tail[Count])) Count++;
  while (Count > 0 && tail[Count - 1] == ' ') {
    tail[Count - 1] = '\r';
    Count--;
  }
  CurrentTail = reinterpret_cast<uint8_t*>(tail - 1);
  *CurrentTail = static_cast<uint8_t>(Count);

  FillFcbsFromTail(tail);

  bool Started = AppendCandidate(0, name) >= 0 && TryStart();

  while (!Started && *PathPosition != '\0') {
    const char* Element = PathPosition;
    int Len = 0;
    while (Element[Len] != '\0' && Element[Len] != ';') Len++;
    PathPosition = Element + Len;
    if (*PathPosition == ';') PathPosition++;
    // An element too long for CandidatePath is skipped: cut, it would name
    // some other directory.
    if (Len >= CandidatePathSize) continue;
    std::memcpy(CandidatePath, Element, Len);
    CandidatePath[Len] = '\0';
    int End = Len;
    if (Len == 0 || Element[Len - 1] != '\\') End = AppendCandidate(End, "\\");
    if (End >= 0) End = AppendCandidate(End, name);
    if (End >= 0) Started = TryStart();
  }

  if (!Started) {
    int End = AppendCandidate(1, "/C ");
    if (End >= 0) End = AppendCandidate(End, name);
    if (End >= 0) End = AppendCandidate(End, " ");
    if (End >= 0 && AppendCandidate(End, tail) < 0) {
      // Cut, the tail still ends with its CR.
      CandidatePath[CandidatePathSize - 2] = '\r';
      CandidatePath[CandidatePathSize - 1] = '\0';
    }
    if (End >= 0) RunThroughInterpreter();
  }

  ChildStatus = dos::child_status();
}
