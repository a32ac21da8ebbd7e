// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>

#include "platform/terminal/screen_writer.h"

// Last and kept to this file: <term.h> defines macros named like ordinary words.
#include <term.h>

namespace terminal {

namespace {

const char* string_cap(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// Padding ("$<5>") is for tputs; we write the strings ourselves.
std::string unpadded(const char* value) {
  std::string out;
  for (const char* p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

void take(std::string& into, const char* name) {
  if (const char* value = string_cap(name)) into = unpadded(value);
}

std::string expand(const std::string& format, int a, int b) {
  return unpadded(tiparm(format.c_str(), a, b));
}

// A counted capability as the ESC [ form where it gives exactly those
// strings for every count the page needs, else as terminfo's own string.
void take_counted(CountedCap& into, const char* name, bool two, int first_max, int second_max) {
  const char* value = string_cap(name);
  if (value == nullptr) return;
  CountedCap cap;
  cap.format = value;
  cap.expand = expand;
  std::string probe = expand(cap.format, first_max, two ? second_max : 0);
  if (probe.size() > 3 && probe.compare(0, 2, "\x1b[") == 0) {
    for (int base : {0, 1}) {
      CountedCap csi = csi_counted(probe.back(), base, two);
      csi.format = cap.format;
      bool same = true;
      int first_min = two ? 0 : 1;
      for (int a = first_min; a <= first_max && same; ++a)
        for (int b = 0; b <= (two ? second_max : 0) && same; ++b)
          same = counted(csi, a, b) == expand(cap.format, a, b);
      if (same) {
        into = csi;
        return;
      }
    }
  }
  into = cap;
}

}  // namespace

std::unique_ptr<TermCaps> terminfo_caps(const char* term_name, bool utf8) {
  int error = 0;
  if (setupterm(term_name, STDOUT_FILENO, &error) != 0) return ansi_caps(8, utf8);
  int colors = tigetnum("colors");
  auto caps = ansi_caps(colors >= 16 ? 16 : 8, utf8);
  take(caps->sgr0, "sgr0");
  take(caps->bold, "bold");
  take(caps->blink, "blink");
  take(caps->civis, "civis");
  take(caps->cnorm, "cnorm");
  take(caps->clear, "clear");
  if (const char* setaf = string_cap("setaf")) {
    for (int n = 0; n < caps->colors; ++n) caps->setaf[n] = unpadded(tiparm(setaf, n));
  }
  if (const char* setab = string_cap("setab")) {
    for (int n = 0; n < 8; ++n) caps->setab[n] = unpadded(tiparm(setab, n));
  }
  caps->bce = tigetflag("bce") > 0;
  take_counted(caps->ech, "ech", false, pc::kColumns, 0);
  take_counted(caps->cuf, "cuf", false, pc::kColumns, 0);
  take(caps->cuf1, "cuf1");
  // Only the ECMA-48 controls, and a newline (both bytes), move as the
  // writer needs; terminfo's nel may also scroll.
  std::string nel, ri;
  take(nel, "nel");
  take(ri, "ri");
  if (nel == "\033E" || nel == "\r\n") caps->nel = nel;
  if (ri == "\x1bM") caps->ri = ri;
  take_counted(caps->cud, "cud", false, pc::kRows - 1, 0);
  if (string_cap("csr") != nullptr) {
    CountedCap region;
    take_counted(region, "csr", true, pc::kRows - 1, pc::kRows - 1);
    if (region.csi_final == 'r' && region.base == 1) {
      caps->full_screen_region = "\x1b[r";
    } else {
      caps->nel.clear();
      caps->ri.clear();
      caps->cud = CountedCap{};
    }
  }
  auto plain_sgr = [](const std::string& s) {
    if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return false;
    for (size_t i = 2; i + 1 < s.size(); ++i)
      if (!(s[i] >= '0' && s[i] <= '9') && s[i] != ';') return false;
    return true;
  };
  caps->sgr_combines = true;
  for (int n = 0; n < caps->colors; ++n) caps->sgr_combines &= plain_sgr(caps->setaf[n]);
  for (int n = 0; n < 8; ++n) caps->sgr_combines &= plain_sgr(caps->setab[n]);
  caps->sgr_combines &= plain_sgr(caps->bold) && plain_sgr(caps->blink);
  take_counted(caps->cup, "cup", true, pc::kRows - 1, pc::kColumns - 1);
  // Without UTF-8 the frames and shades are drawn in the terminal's own
  // line-drawing set, where it has one; ASCII only where it has none.
  std::string acsc;
  take(acsc, "acsc");
  if (!utf8 && !acsc.empty() && string_cap("smacs") && string_cap("rmacs")) {
    take(caps->smacs, "smacs");
    take(caps->rmacs, "rmacs");
    take(caps->enacs, "enacs");
    take_acs(*caps, acsc);
  }
  del_curterm(cur_term);
  return caps;
}

}  // namespace terminal
