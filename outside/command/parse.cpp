// SPDX-License-Identifier: GPL-2.0-or-later
// What the interpreter works out without DOS: its switch, the split of a line, the tail,
// the FCBs and the list of paths to try.
#include <cstring>

#include "outside/command/command.h"

namespace command {
namespace {

// Turns command text into the pieces needed to start something. ParseLine sorts a line into a
// built-in with its argument text, or an outside name with whatever follows it. Candidates then
// expands such a name into paths to try in order, while MakeTail and ParseFcbs each build their
// block from the same remaining text. No state is kept between calls.
char Up(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool Blank(char c) {
  return c == ' ' || c == '\t';
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Up(c);
  return out;
}

// The word must be given in upper case, since only the line is folded. The character after it
// decides: with "." in also_ending, "ECHO.x" matches ECHO, but "ECHOES" does not.
bool StartsWithWord(std::string_view line, std::string_view word, std::string_view also_ending) {
  if (line.size() < word.size() || Upper(line.substr(0, word.size())) != word) return false;
  if (line.size() == word.size()) return true;
  char next = line[word.size()];
  return Blank(next) || next == '/' || also_ending.find(next) != std::string_view::npos;
}

// What ends a file name for function 29h.
bool FcbTerminator(char c) {
  // Without the cast, bytes from 80h up could be negative as plain char and would end the name.
  return static_cast<unsigned char>(c) < 0x21 || std::strchr(".\"/[]<>|+=;,:\\", c) != nullptr;
}

void FillField(std::string_view& p, uint8_t* field, int size) {
  int n = 0;
  while (!p.empty() && !FcbTerminator(p[0])) {
    if (p[0] == '*') {
      while (n < size) field[n++] = '?';
    } else if (n < size) {
      field[n++] = static_cast<uint8_t>(Up(p[0]));
    }
    p.remove_prefix(1);
  }
}

}  // namespace

// An empty string and nullopt differ: "/C" alone gives an empty line, a tail without the switch
// gives nullopt. "/D /C DIR" gives "DIR".
std::optional<std::string> LineAfterSwitch(std::string_view tail) {
  size_t i = 0;
  while (i < tail.size()) {
    if (Blank(tail[i])) {
      ++i;
    } else if (tail[i] == '/' && i + 1 < tail.size() && Up(tail[i + 1]) == 'C') {
      i += 2;
      while (i < tail.size() && Blank(tail[i])) ++i;
      return std::string(tail.substr(i));
    } else {
      // Other switches and a directory for COMSPEC: nothing to do here.
      ++i;
      while (i < tail.size() && !Blank(tail[i]) && tail[i] != '/') ++i;
    }
  }
  return std::nullopt;
}

Parsed ParseLine(std::string_view line) {
  Parsed p;
  while (!line.empty() && Blank(line[0])) line.remove_prefix(1);
  if (!line.empty() && line[0] == '@') {
    p.quiet = true;
    line.remove_prefix(1);
    while (!line.empty() && Blank(line[0])) line.remove_prefix(1);
  }
  // Blank lines and labels return with no name, which is how callers know there is nothing to run.
  if (line.empty() || line[0] == ':') return p;

  // Only blanks may follow the colon; "C:FOO" goes on to be taken as a program name.
  if (line.size() >= 2 && line[1] == ':' && Up(line[0]) >= 'A' && Up(line[0]) <= 'Z' &&
      line.find_first_not_of(" \t", 2) == std::string_view::npos) {
    p.builtin = Builtin::kDrive;
    p.name = std::string(1, Up(line[0])) + ":";
    return p;
  }

  struct Word {
    const char* name;
    Builtin builtin;
    const char* also_ending;
  };
  static const Word kWords[] = {
      {"CHDIR", Builtin::kCd, ".\\"}, {"CD", Builtin::kCd, ".\\"},  {"ECHO", Builtin::kEcho, "."},
      {"REM", Builtin::kRem, ""},     {"CALL", Builtin::kCall, ""},
  };
  for (const auto& w : kWords) {
    if (StartsWithWord(line, w.name, w.also_ending)) {
      size_t n = std::strlen(w.name);
      p.builtin = w.builtin;
      p.name = w.name;
      // The character that ended the word stays in rest, so "CD\DOS" leaves "\DOS".
      p.rest = std::string(line.substr(n));
      return p;
    }
  }

  // A slash ends the name without a blank: "FOO/X" gives name "FOO" and rest "/X".
  size_t end = 0;
  while (end < line.size() && !Blank(line[end]) && line[end] != '/') ++end;
  p.name = std::string(line.substr(0, end));
  p.rest = std::string(line.substr(end));
  return p;
}

// Layout is a count byte, the text, then a carriage return that is not counted: " A" becomes 2, '
// ', 'A', CR. Longer text is cut at kMaxTail, which must leave room for the CR.
std::array<uint8_t, 128> MakeTail(std::string_view rest) {
  std::array<uint8_t, 128> tail{};
  size_t n = rest.size() < kMaxTail ? rest.size() : kMaxTail;
  tail[0] = static_cast<uint8_t>(n);
  std::memcpy(tail.data() + 1, rest.data(), n);
  tail[1 + n] = '\r';
  return tail;
}

// Only the first two words are used; a missing one leaves drive 0 and blanks. "B:X.C" gives drive
// 2, "X" padded to 8 and "C" padded to 3.
void ParseFcbs(std::string_view rest, uint8_t fcb1[37], uint8_t fcb2[37]) {
  uint8_t* fcbs[2] = {fcb1, fcb2};
  for (uint8_t* f : fcbs) {
    std::memset(f, 0, 37);
    std::memset(f + 1, ' ', 11);
  }
  for (uint8_t* f : fcbs) {
    while (!rest.empty() && Blank(rest[0])) rest.remove_prefix(1);
    size_t end = 0;
    while (end < rest.size() && !Blank(rest[end])) ++end;
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    if (word.size() >= 2 && word[1] == ':' && Up(word[0]) >= 'A' && Up(word[0]) <= 'Z') {
      f[0] = static_cast<uint8_t>(Up(word[0]) - 'A' + 1);
      word.remove_prefix(2);
    }
    FillField(word, f + 1, 8);
    if (!word.empty() && word[0] == '.') {
      word.remove_prefix(1);
      FillField(word, f + 9, 3);
    }
  }
}

// Directories are the outer loop, so all extensions are tried in one place before the next. "FOO"
// with path "C:\DOS" gives FOO.COM, FOO.EXE, FOO.BAT, then C:\DOS\FOO.COM and so on.
std::vector<std::string> Candidates(std::string_view name, std::string_view path_value) {
  std::vector<std::string> out;
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) return out;
  size_t file_start = name.find_last_of(":\\");
  file_start = file_start == std::string_view::npos ? 0 : file_start + 1;
  std::string_view file = name.substr(file_start);
  if (file.empty()) return out;
  size_t dot = file.rfind('.');

  std::vector<std::string> exts;
  if (dot == std::string_view::npos) {
    exts = {".COM", ".EXE", ".BAT"};
  } else {
    std::string ext = Upper(file.substr(dot + 1));
    // A name with any other extension yields no candidates at all.
    if (ext != "COM" && ext != "EXE" && ext != "BAT") return out;
    exts = {""};
  }

  std::vector<std::string> dirs = {""};
  // A name with a drive or directory in it is tried only as given.
  if (file_start == 0) {
    size_t start = 0;
    while (start <= path_value.size()) {
      size_t end = path_value.find(';', start);
      if (end == std::string_view::npos) end = path_value.size();
      std::string_view dir = path_value.substr(start, end - start);
      while (!dir.empty() && Blank(dir.back())) dir.remove_suffix(1);
      if (!dir.empty()) dirs.emplace_back(dir);
      start = end + 1;
    }
  }
  for (const auto& d : dirs) {
    for (const auto& e : exts) {
      std::string path = d;
      if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
      path += name;
      path += e;
      out.push_back(path);
    }
  }
  return out;
}

}  // namespace command
