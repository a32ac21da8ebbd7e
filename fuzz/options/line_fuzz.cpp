// SPDX-License-Identifier: GPL-2.0-or-later
// Random option lines and random operations on them. Each operation runs
// three times on the same line with different bytes left in the text's
// buffer behind its end: any read past the line shows as a difference.
// Every result is then held to the operation's contract.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "menu/core/state.h"
#include "menu/options/options.h"
#include "menu/screen/screen.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& line) {
  std::fprintf(stderr, "contract broken: %s, line '%s'\n", what, line.c_str());
  std::abort();
}

void Check(bool ok, const char* what, const std::string& line) {
  if (!ok) Fail(what, line);
}

// A text whose buffer behind its end holds Junk.
Str WithJunk(std::string_view text, char junk) {
  // Filling the whole capacity first and then writing the text over the front leaves the junk
  // standing from the text's end onwards.
  Str s(std::string(Str::kCapacity, junk));
  s.truncate(0);
  s += text;
  return s;
}

// Each byte would mislead a read past the end in its own way: '-' looks like the start of a
// switch, a blank like the end of a value, and 'T' turns a final "-G" into "-GT".
constexpr char kJunk[3] = {'-', ' ', 'T'};

// Hands out the fuzz input front to back. Past the end byte() gives 0 and bytes() gives a shorter
// text, so an operation cut off by the end of the input still runs with defined arguments.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  bool done() const { return pos >= size; }
  std::string bytes(size_t n) {
    std::string s;
    while (n-- > 0 && !done()) s += static_cast<char>(byte());
    return s;
  }
};

// Bytes below 200 pick from the 22 listed characters, so real switches come up often: 38 % 22 is
// 16, which is 'G'. Bytes from 200 up stand for themselves, to try letters no switch uses.
char Letter(uint8_t b) {
  static constexpr char kLetters[] = "SIPDCQAFLOZM8TNEGBX-s ";
  return b < 200 ? kLetters[b % (sizeof kLetters - 1)] : static_cast<char>(b);
}

std::string Now() {
  return std::string(PlayerOptions.view());
}

// What RemoveSwitch leaves of a line, taken from the operation itself, so
// that the composite steps can be held to "remove, then maybe append".
std::string Removed(const std::string& line, char letter) {
  // This overwrites PlayerOptions, so a caller must take the line its own operation left with
  // Now() before calling.
  PlayerOptions = line;
  RemoveSwitch(letter);
  return Now();
}

// True when after is before with at most one unbroken piece taken out. The longest common head is
// matched first, and what remains of after must then be the end of before. For "-S1-P7" and "-P7"
// the head is "-", and the tail "P7" matches the end. Equal texts pass too.
bool IsOneCut(const std::string& before, const std::string& after) {
  if (after.size() > before.size()) return false;
  size_t head = 0;
  while (head < after.size() && after[head] == before[head]) ++head;
  size_t tail = after.size() - head;
  return before.compare(before.size() - tail, tail, after, head, tail) == 0;
}

// Looser than IsOneCut: any number of pieces may be gone, but what is left keeps its order and
// nothing is added.
bool IsSubsequence(const std::string& small, const std::string& big) {
  size_t j = 0;
  for (char c : big)
    if (j < small.size() && small[j] == c) ++j;
  return j == small.size();
}

// An option line holds at most 255 characters, and anything appended beyond that is dropped.
std::string Cut(const std::string& s) {
  return s.substr(0, 255);
}

// With skipGT, "-GT" does not count as the switch G, since it is a switch of its own; a "-G" at
// the very end of the line still counts.
bool HasSwitch(const std::string& line, char letter, bool skipGT) {
  for (size_t p = 0; p + 1 < line.size(); ++p)
    if (line[p] == '-' && line[p + 1] == letter &&
        !(skipGT && letter == 'G' && p + 2 < line.size() && line[p + 2] == 'T'))
      return true;
  return false;
}

// Runs one operation from the input on the line and answers a text that
// sums up its results; the line it leaves goes to line_after.
std::string RunOperation(uint8_t op, uint8_t arg, const std::string& text, char junk,
                         const std::string& line, std::string* line_after) {
  PlayerOptions = WithJunk(line, junk);
  Str argument = WithJunk(text, junk);
  std::string result, after;
  switch (op % 11) {
    case 0: {
      Str value = SwitchValue(Letter(arg));
      after = Now();
      result = std::string(value.view());
      size_t len = line.size();
      // The dash and the letter take two characters, so a line of 5 leaves at most 3 for the
      // value. The size is cast before the subtraction to keep it signed.
      Check(value.size() <= (len >= 2 ? static_cast<int>(len) - 2 : 0),
            "value longer than the line", line);
      if (!value.empty()) {
        Check(line.find(std::string("-") + Letter(arg) + result) != std::string::npos,
              "value not behind its switch", line);
        // The search starts at 1 because a blank as the value's first character is allowed.
        Check(result.find(' ', 1) == std::string::npos, "value runs past a blank", line);
      }
      break;
    }
    case 1: {
      // Bit 0 of arg chooses between "GT" and a single letter; bit 1 overrides both with up to two
      // free characters, so empty and unknown names are tried as well.
      Str name = (arg & 1) ? Str("GT") : Str(Letter(arg >> 1));
      if (arg & 2) name = argument.substr(0, 2);
      Str on = SwitchState(name, true), off = SwitchState(name, false);
      after = Now();
      Check(on == "ON" || on == "OFF", "state neither ON nor OFF", line);
      // The same line is asked with both defaults: if the first answer is ON the second must be
      // OFF, and if the first is OFF the second must not be.
      Check((on == "ON") == (off == "OFF"), "absent state did not flip the answer", line);
      result = std::string(on.view());
      break;
    }
    case 2: {
      char letter = Letter(arg);
      RemoveSwitch(letter);
      after = Now();
      Check(IsOneCut(line, after), "removal is not one cut", line);
      if (HasSwitch(line, letter, true))
        Check(after.size() + 2 <= line.size(), "removal kept the switch's dash and letter", line);
      else
        Check(after == line, "removal changed a line without the switch", line);
      break;
    }
    case 3: {
      Str name = (arg & 1) ? Str("GT") : argument.substr(0, 2);
      // Only a name of exactly two characters can be present; for a shorter one the line must come
      // back unchanged.
      bool had = name.size() == 2 &&
                 line.find(std::string("-") + std::string(name.view())) != std::string::npos;
      RemoveTwoLetterSwitch(name);
      after = Now();
      Check(IsSubsequence(after, line), "two-letter removal added characters", line);
      Check(had == (after != line), "two-letter removal changed the wrong lines", line);
      break;
    }
    case 4: {
      AppendSwitch(argument);
      after = Now();
      Check(Now() == Cut(line + text), "append is not old line + text cut at 255", line);
      break;
    }
    case 5: {
      // The two tables run in parallel: each letter must stand at the index of the function that
      // cycles its switch.
      static constexpr void (*kCycles[6])() = {CycleIrq,           CycleBasePort,
                                               CycleDmaChannel,    CycleSoundDevice,
                                               CycleDigitalEffect, CycleScreenRows};
      static constexpr char kLettersOf[6] = {'I', 'P', 'D', 'C', 'F', 'Z'};
      int k = arg % 6;
      kCycles[k]();
      after = Now();
      // The expected base is the line without the switch. Either the cycle stops there, or it
      // appends one new setting behind it.
      std::string base = Removed(line, kLettersOf[k]);
      std::string head = std::string(" -") + kLettersOf[k];
      bool ok = after == base;
      if (!ok && after.size() > base.size() && after.compare(0, base.size(), base) == 0) {
        std::string tail = after.substr(base.size());
        // What follows " -I" or its like should be a number; the min keeps substr in range when
        // the line's end cut the head itself short.
        std::string digits = tail.substr(std::min(tail.size(), head.size()));
        if (!digits.empty() && digits[0] == '-') digits.erase(0, 1);
        // The comparison takes only as much of the head as fits. With a base of 253 characters the
        // tail is just " -", which passes: missing digits are accepted only when the line is full
        // at 255.
        ok = head.compare(0, tail.size(), tail, 0, head.size()) == 0 &&
             digits.find_first_not_of("0123456789") == std::string::npos &&
             (after.size() == 255 || !digits.empty());
      }
      Check(ok, "cycle is not a removal and one appended number", line);
      break;
    }
    case 6: {
      char letter = Letter(arg);
      ToggleSwitch(letter, arg & 1);
      after = Now();
      Check(after == Removed(line, letter) || after == Cut(line + " -" + letter),
            "toggle neither removed nor appended", line);
      break;
    }
    case 7: {
      ToggleGusTimer();
      after = Now();
      // "-GT" is either taken out or appended at the end, again cut at 255.
      Check(IsSubsequence(after, line) || after == Cut(line + " -GT"), "GUS timer toggle", line);
      break;
    }
    case 8: {
      // 77 is neither 0 nor left alone by a correct failure: a refused text must set the value to
      // 0, so a parse that forgets to write it is noticed.
      int value = 77;
      bool ok = ParseInteger(argument, value);
      after = Now();
      Check(ok ? value >= -32768 && value <= 32767 : value == 0, "parse result out of range", text);
      result = std::to_string(ok) + ":" + std::to_string(value);
      break;
    }
    case 9: {
      static const ValueFieldMember* kMembers[5] = {
          &PlaybackRateField, &VolumeField, &BufferSizeField, &PanningField, &CommandLineField};
      const ValueFieldMember& member = *kMembers[arg % 5];
      // Set anew for each run, so that a command stored by an earlier run cannot pass for this
      // one's result.
      PlayerCommand = "DMP.EXE";
      FieldOutcome outcome = ApplyFieldLine(member, argument);
      after = Now();
      // A member with Letter 0 is stored in PlayerCommand, in upper case, and not as a switch in
      // the option line.
      if (member.Letter == 0) {
        Check(after == line, "the command field changed the switches", line);
        Check(outcome == FieldStored ? PlayerCommand == UpperCaseText(argument)
                                     : PlayerCommand == "DMP.EXE",
              "command stored wrongly", text);
      } else if (outcome == FieldStored) {
        // Storing replaces: the old switch goes and the new one, with the text as typed, comes at
        // the end. after was read before Removed overwrites the line.
        Check(after == Cut(Removed(line, member.Letter) + " -" + member.Letter + text),
              "stored value", line);
      } else if (outcome == FieldCleared) {
        Check(after == Removed(line, member.Letter), "cleared value", line);
      } else {
        Check(after == line, "refused or empty entry changed the line", line);
      }
      result = std::to_string(outcome) + std::string(PlayerCommand.view());
      break;
    }
    case 10: {
      // One array takes both menus, the advanced items starting right behind the options items.
      Str items[OptionsItemCount + AdvancedItemCount];
      ExplodingWindows = arg;
      BuildOptionsItems(items);
      BuildAdvancedItems(items + OptionsItemCount);
      after = Now();
      for (const Str& item : items) {
        // Every label has its '[' at index 17 and a '^' somewhere before it. The size is tested
        // first, so that item[17] exists.
        Check(item.size() >= 18 && item[17] == '[' &&
                  item.view().substr(0, 18).find('^') != std::string_view::npos,
              "item label", line);
        result += std::string(item.view()) + "|";
      }
      break;
    }
  }
  *line_after = after;
  // The line left behind is part of the answer, so the comparison between junk bytes also covers
  // operations with no result of their own.
  return result + "#" + after;
}

}  // namespace

// The first byte gives the length of the starting line. After it come the operations, each one
// byte for the operation, one for its argument, one for a length taken modulo 16, and then that
// many bytes of text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  std::string line = in.bytes(in.byte());
  if (line.size() > 255) line.resize(255);
  while (!in.done()) {
    uint8_t op = in.byte();
    uint8_t arg = in.byte();
    std::string text = in.bytes(in.byte() % 16);
    std::string first, after;
    for (char junk : kJunk) {
      // All three runs start from the same line, which changes only after the loop; the first
      // run's outcome is the one the others must equal.
      std::string outcome = RunOperation(op, arg, text, junk, line, &after);
      if (junk == kJunk[0])
        first = outcome;
      else if (outcome != first)
        Fail("result depends on bytes behind the line", line);
    }
    line = after;  // the next operation works on what this one left
  }
  return 0;
}
