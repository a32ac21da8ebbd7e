// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using terminal::Input;
using terminal::InputCharset;
using terminal::InputKind;
using terminal::KeyDecoder;

// Feeds byte strings with made-up times to the key decoder and compares the keys that come out. No
// real clock is involved: feed stamps the bytes, expire says what time it is now, and drain
// empties the queue of finished keys. Many tests go through decode, which gives the bytes in one
// read, and decode_split, which gives them one at a time, since both must yield the same keys.
// Results are compared as the text describe makes, so a failure prints readable key words. The
// last test does the same with pseudo-random bytes and cuts.
Input K(uint16_t word) {
  return {InputKind::kKey, word};
}
const Input kBreak{InputKind::kBreak, 0};
const Input kSuspend{InputKind::kSuspend, 0};

// Takes only keys that are already settled; bytes still waiting for the rest of a sequence stay in
// the decoder, so callers run expire first when they want those decided.
std::vector<Input> drain(KeyDecoder& d) {
  std::vector<Input> out;
  Input in;
  while (d.next(in)) out.push_back(in);
  return out;
}

// All bytes in one read, then long enough for anything pending to settle.
std::vector<Input> decode(const std::string& bytes,
                          const InputCharset& charset = InputCharset::Utf8()) {
  KeyDecoder d(charset);
  d.feed(bytes, 0);
  d.expire(1000);
  return drain(d);
}

// One byte per read, 1 ms apart: within the Esc delay.
std::vector<Input> decode_split(const std::string& bytes,
                                const InputCharset& charset = InputCharset::Utf8()) {
  KeyDecoder d(charset);
  int64_t t = 0;
  for (char c : bytes) d.feed(std::string(1, c), t++);
  d.expire(t + 1000);
  return drain(d);
}

// Each input becomes its kind, a colon and the key word in four hex digits, so K(0x1E61) ends in
// ":1E61 ". Kind is included because break and suspend both carry the word 0.
std::string describe(const std::vector<Input>& v) {
  std::string s;
  char buf[16];
  for (const Input& in : v) {
    std::snprintf(buf, sizeof buf, "%d:%04X ", int(in.kind), in.key);
    s += buf;
  }
  return s;
}

std::string hex(const std::string& bytes) {
  std::string s;
  // Two digits, a space and the terminator fill the four bytes exactly. The loop variable is
  // unsigned so that a byte such as 0xC3 prints as C3 and not sign-extended.
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Input> keys;
};

// The expected words hold a scan code in the high byte and a character in the low one: "a" is
// 0x1E61, and Alt-A is 0x1E00, with no character. Characters decoded from UTF-8 beyond ASCII have
// scan code 0, as in 0x0082.
const std::vector<Case>& key_cases() {
  // Some literals are split after \x1b because a hex escape takes every hex digit that follows:
  // "\x1bf" would be one escape, not Esc and f. In the modified sequences the second parameter is
  // 2 for Shift, 3 for Alt and 5 for Ctrl, so "\x1b[1;5D" is Ctrl-Left, 0x7300.
  static const std::vector<Case> cases = {
      {"enter", "\r", {K(0x1C0D)}},
      {"lone esc", "\x1b", {K(0x011B)}},
      {"backspace as DEL", "\x7f", {K(0x0E08)}},
      {"backspace as ^H", "\b", {K(0x0E08)}},
      {"tab", "\t", {K(0x0F09)}},
      {"shift tab", "\x1b[Z", {K(0x0F00)}},
      {"letters digits space", "aZ1 ", {K(0x1E61), K(0x2C5A), K(0x0231), K(0x3920)}},
      {"ctrl letter", "\x01", {K(0x1E01)}},
      {"ctrl-c is break", "\x03", {kBreak}},
      {"ctrl-z suspends", "\x1a", {kSuspend}},
      {"alt-f",
       "\x1b"
       "f",
       {K(0x2100)}},
      {"alt-F shifted",
       "\x1b"
       "F",
       {K(0x2100)}},
      {"alt-o", "\x1bo", {K(0x1800)}},
      {"alt-O alone", "\x1bO", {K(0x1800)}},
      {"alt-a",
       "\x1b"
       "a",
       {K(0x1E00)}},
      {"alt-x", "\x1bx", {K(0x2D00)}},
      {"alt-q alt-p alt-z alt-m",
       "\x1bq\x1bp\x1bz\x1bm",
       {K(0x1000), K(0x1900), K(0x2C00), K(0x3200)}},
      {"alt digits",
       "\x1b"
       "1\x1b"
       "9\x1b"
       "0",
       {K(0x7800), K(0x8000), K(0x8100)}},
      {"esc esc", "\x1b\x1b", {K(0x011B), K(0x011B)}},
      {"esc then space", "\x1b ", {K(0x011B), K(0x3920)}},
      {"up csi", "\x1b[A", {K(0x4800)}},
      {"up ss3", "\x1bOA", {K(0x4800)}},
      {"down right left", "\x1b[B\x1bOC\x1b[D", {K(0x5000), K(0x4D00), K(0x4B00)}},
      {"home end csi", "\x1b[H\x1b[F", {K(0x4700), K(0x4F00)}},
      {"home end ss3", "\x1bOH\x1bOF", {K(0x4700), K(0x4F00)}},
      {"tilde home end",
       "\x1b[1~\x1b[7~\x1b[4~\x1b[8~",
       {K(0x4700), K(0x4700), K(0x4F00), K(0x4F00)}},
      {"ins del pgup pgdn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {K(0x5200), K(0x5300), K(0x4900), K(0x5100)}},
      {"f1-f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {K(0x3B00), K(0x3C00), K(0x3D00), K(0x3E00)}},
      {"f1 f5 f6 f10 tilde",
       "\x1b[11~\x1b[15~\x1b[17~\x1b[21~",
       {K(0x3B00), K(0x3F00), K(0x4000), K(0x4400)}},
      {"f11 f12", "\x1b[23~\x1b[24~", {K(0x8500), K(0x8600)}},
      {"linux console f1 f5", "\x1b[[A\x1b[[E", {K(0x3B00), K(0x3F00)}},
      {"shift is the plain key", "\x1b[1;2A\x1b[3;2~", {K(0x4800), K(0x5300)}},
      {"ctrl left right", "\x1b[1;5D\x1b[1;5C", {K(0x7300), K(0x7400)}},
      {"ctrl end pgdn home pgup",
       "\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
       {K(0x7500), K(0x7600), K(0x7700), K(0x8400)}},
      {"ctrl up down", "\x1b[1;5A\x1b[1;5B", {K(0x8D00), K(0x9100)}},
      {"alt arrows",
       "\x1b[1;3A\x1b[1;3D\x1b[1;3C\x1b[1;3B",
       {K(0x9800), K(0x9B00), K(0x9D00), K(0xA000)}},
      {"alt home end pgup pgdn",
       "\x1b[1;3H\x1b[1;3F\x1b[5;3~\x1b[6;3~",
       {K(0x9700), K(0x9F00), K(0x9900), K(0xA100)}},
      {"old xterm ss3 modifier", "\x1bO5A", {K(0x8D00)}},
      {"modified f1", "\x1b[1;5P", {K(0x5E00)}},
      {"many keys in one read", "\x1b[A\x1b[Bq\r", {K(0x4800), K(0x5000), K(0x1071), K(0x1C0D)}},
      {"utf-8 in code page", "\xc3\xa9\xe2\x96\x91", {K(0x0082), K(0x00B0)}},
      {"utf-8 not in code page dropped",
       "a\xe2\x82\xac"
       "b",
       {K(0x1E61), K(0x3062)}},
      {"utf-8 of a low glyph dropped", "\xe2\x98\xba", {}},
      {"stray continuation dropped", "\x80q", {K(0x1071)}},
      {"broken utf-8 keeps the next key", "\xc3q", {K(0x1071)}},
  };
  return cases;
}

TEST(KeyDecoder, Table) {
  for (const Case& c : key_cases()) {
    EXPECT_EQ(describe(decode(c.bytes)), describe(c.keys)) << c.name;
  }
}

// Runs the same table with each byte in a read of its own, so that the decoder has to carry its
// state from one feed to the next.
TEST(KeyDecoder, SplitReadsGiveTheSameKeys) {
  for (const Case& c : key_cases()) {
    EXPECT_EQ(describe(decode_split(c.bytes)), describe(c.keys)) << c.name;
  }
}

// Nothing of a sequence the table does not know may come out as keys; the
// "z" after each shows the decoder is back in step.
TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  // An X10 mouse report has three more bytes after its M, so " !!" must be swallowed too, although
  // the sequence looks finished at the M.
  const std::pair<const char*, std::string> cases[] = {
      {"unknown tilde number", "\x1b[99~"},
      {"unknown final", "\x1b[5q"},
      {"ctrl-alt modifier", "\x1b[1;7A"},
      {"meta modifier", "\x1b[1;9A"},
      {"three parameters", "\x1b[1;5;2A"},
      {"private marker", "\x1b[?1;2c"},
      {"sgr mouse", "\x1b[<0;10;5M"},
      {"x10 mouse", "\x1b[M !!"},
      {"focus in", "\x1b[I"},
      {"paste start", "\x1b[200~"},
      {"paste end", "\x1b[201~"},
      {"intermediate byte", "\x1b[1 q"},
      {"linux console unknown", "\x1b[[Z"},
      {"unknown ss3", "\x1bOx"},
      {"keypad 5", "\x1b[E"},
      {"huge parameter", "\x1b[123456789~"},
  };
  for (const auto& [name, bytes] : cases) {
    // 0x2C7A is "z" itself. A decoder that ended a sequence too early would add keys before it,
    // and one that ended too late would swallow it.
    EXPECT_EQ(describe(decode(bytes + "z")), describe({K(0x2C7A)})) << name;
    EXPECT_EQ(describe(decode_split(bytes + "z")), describe({K(0x2C7A)})) << name << " split";
  }
}

TEST(KeyDecoder, PasteContentStaysKeys) {
  // Only the two paste markers vanish; the a and b between them arrive as if typed.
  EXPECT_EQ(describe(decode("\x1b[200~ab\x1b[201~")), describe({K(0x1E61), K(0x3062)}));
}

TEST(KeyDecoder, ControlByteInsideSequenceEndsItAndCounts) {
  // The carriage return breaks off the unfinished sequence and still counts as Enter. In the next
  // check the second Esc does the same, and starts the sequence for Up.
  EXPECT_EQ(describe(decode("\x1b[1;\r")), describe({K(0x1C0D)}));
  EXPECT_EQ(describe(decode("\x1b[1\x1b[A")), describe({K(0x4800)}));
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d;
  d.feed("\x1b", 100);
  // Fed at 100 with the default delay of 25, the Esc is due at 125: expire(124) must leave it
  // pending and expire(125) must settle it. A deadline of -1 means that nothing is pending.
  EXPECT_EQ(d.deadline_ms(), 125);
  d.expire(124);
  EXPECT_FALSE(d.has_input());
  d.expire(125);
  EXPECT_EQ(describe(drain(d)), describe({K(0x011B)}));
  EXPECT_EQ(d.deadline_ms(), -1);
}

TEST(KeyDecoder, EscDelayIsConfigurable) {
  KeyDecoder d(InputCharset::Utf8(), 100);
  d.feed("\x1b", 0);
  // The limit is inclusive here as well: 99 is too early and 100 is enough.
  d.expire(99);
  EXPECT_FALSE(d.has_input());
  d.expire(100);
  EXPECT_TRUE(d.has_input());
}

TEST(KeyDecoder, EscDelayFromEnvironment) {
  // Zero is a valid delay. Empty text, trailing letters, a negative number and one as large as
  // 99999 are refused, and the default of 25 stands in.
  const std::pair<const char*, int> cases[] = {
      {nullptr, 25}, {"", 25},     {"0", 0},   {"100", 100},
      {"abc", 25},   {"10ms", 25}, {"-5", 25}, {"99999", 25},
  };
  for (const auto& [value, ms] : cases) {
    EXPECT_EQ(terminal::esc_delay_from_env(value), ms) << (value ? value : "(unset)");
    // Remote, the default is longer; a value of the user's still wins.
    int remote = value && *value && ms != 25 ? ms : 100;
    EXPECT_EQ(terminal::esc_delay_from_env(value, true), remote) << (value ? value : "(unset)");
  }
}

TEST(KeyDecoder, SshSessionIsRemote) {
  const char* names[] = {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"};
  std::string saved[3];
  bool had[3];
  // The suite may itself run over SSH, so the three variables are saved and cleared first;
  // otherwise the check that a plain session is local would fail.
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
    unsetenv(names[i]);
  }
  EXPECT_FALSE(terminal::session_is_remote());
  for (const char* name : names) {
    // Each variable is set alone and removed again, which shows that any one of the three is
    // enough.
    setenv(name, "10.0.0.1 5000 10.0.0.2 22", 1);
    EXPECT_TRUE(terminal::session_is_remote()) << name;
    unsetenv(name);
  }
  for (int i = 0; i < 3; ++i)
    if (had[i]) setenv(names[i], saved[i].c_str(), 1);
}

// An arrow key whose bytes a slow link spread 60 ms apart.
TEST(KeyDecoder, ArrowSplitBySixtyMsIsAnArrowWithTheRemoteDelay) {
  // With the remote delay each 60 ms gap is too short to settle anything, because the wait starts
  // again at every byte, and the three bytes make Down. With the default delay the Esc is settled
  // at 60 and the rest comes too late to join it.
  for (int delay : {terminal::kRemoteEscDelayMs, terminal::kDefaultEscDelayMs}) {
    KeyDecoder d(InputCharset::Utf8(), delay);
    d.feed("\x1b", 0);
    d.expire(60);
    d.feed("[", 60);
    d.expire(120);
    d.feed("B", 120);
    d.expire(1000);
    if (delay == terminal::kRemoteEscDelayMs)
      EXPECT_EQ(describe(drain(d)), describe({K(0x5000)}));
    else
      EXPECT_NE(describe(drain(d)), describe({K(0x5000)})) << "the local delay is shorter";
  }
}

// The second read at 20 moves the deadline to 45. At 30 the sequence is therefore still open,
// although the Esc is more than 25 ms old, and the rest at 40 completes Ctrl-Up.
TEST(KeyDecoder, EscFollowedInTimeIsASequence) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  d.feed("[1", 20);
  d.expire(30);  // waits from the last byte
  EXPECT_FALSE(d.has_input());
  d.feed(";5A", 40);
  EXPECT_EQ(describe(drain(d)), describe({K(0x8D00)}));
}

TEST(KeyDecoder, EscSettledBeforeTheRestArrivesStandsAlone) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  d.expire(30);
  d.feed("x", 40);
  // The x is the plain letter, 0x2D78; had the Esc still been waiting, the two would have made
  // Alt-X, 0x2D00.
  EXPECT_EQ(describe(drain(d)), describe({K(0x011B), K(0x2D78)}));
}

TEST(KeyDecoder, CutOffSequenceIsDroppedWhenSettled) {
  // Covers a cut at different stages: after the bracket, after a parameter, after an SS3 modifier,
  // inside a console function key, inside a mouse report and inside a UTF-8 character. None may
  // leave a key, or hold back the z that comes later.
  for (const char* cut : {"\x1b[", "\x1b[1;", "\x1bO5", "\x1b[[", "\x1b[M !", "\xe2\x96"}) {
    KeyDecoder d;
    d.feed(cut, 0);
    d.expire(100);
    d.feed("z", 200);
    EXPECT_EQ(describe(drain(d)), describe({K(0x2C7A)})) << hex(cut);
  }
}

// Outside a UTF-8 locale a byte of 0x80 or more is still text, never Meta:
// no menu opens and nothing quits.
TEST(KeyDecoder, HighBytesAreTextInEveryLocale) {
  InputCharset latin2{};  // an 8-bit locale of its own: ISO 8859-2 where it differs
  latin2.utf8 = false;
  // The table is indexed by the byte less 0x80, so 0xE9 is entry 0x69. Its value is the code page
  // 437 code, with 0 for no glyph.
  latin2.high[0xE9 - 0x80] = 0x82;  // é
  latin2.high[0xE6 - 0x80] = 0;     // ć: no such glyph
  // The Ascii charset takes well-formed UTF-8 as such and reads other high bytes as Latin-1. In
  // "\xe6\xc1\xb1" the E6 would open a three-byte character, but C1 does not continue it. E6
  // therefore becomes 0x91, C1 has no glyph in the code page and is dropped, and B1 becomes 0xF1.
  const struct {
    const char* name;
    InputCharset charset;
    std::string bytes;
    std::vector<Input> keys;
  } cases[] = {
      {"C: UTF-8 pi", InputCharset::Ascii(), "\xcf\x80", {K(0x00E3)}},
      {"C: UTF-8 e acute", InputCharset::Ascii(), "h\xc3\xa9llo",
       {K(0x2368), K(0x0082), K(0x266C), K(0x266C), K(0x186F)}},
      {"C: Latin-1 e acute", InputCharset::Ascii(), "h\xe9llo",
       {K(0x2368), K(0x0082), K(0x266C), K(0x266C), K(0x186F)}},
      {"C: Latin-1 at the end", InputCharset::Ascii(), "\xe9", {K(0x0082)}},
      {"C: CJK, no glyph", InputCharset::Ascii(), "\xe6\x97\xa5", {}},
      {"C: Arabic, no glyph", InputCharset::Ascii(), "\xd8\xa8", {}},
      {"C: Latin-1 f-ish bytes", InputCharset::Ascii(), "\xe6\xc1\xb1", {K(0x0091), K(0x00F1)}},
      {"C: C1 controls", InputCharset::Ascii(), "\x80\x9b", {}},
      {"8-bit locale", latin2, "\xe9\xe6x", {K(0x0082), K(0x2D78)}},
      {"UTF-8: no glyph", InputCharset::Utf8(), "\xd8\xa8\xe6\x97\xa5", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(decode(c.bytes, c.charset)), describe(c.keys)) << c.name;
    EXPECT_EQ(describe(decode_split(c.bytes, c.charset)), describe(c.keys)) << c.name << " split";
    // A low byte of zero is how Alt and function keys are told from text, so no byte in these
    // cases may produce one.
    for (const Input& in : decode(c.bytes, c.charset))
      EXPECT_NE(in.key & 0xFF, 0) << c.name << ": an extended key";
  }
}

// A terminal's answers and a multiplexer's reports are strings: nothing of
// them is a key however they are cut into reads, and the "z" after each
// shows the decoder is back in step.
TEST(KeyDecoder, StringSequencesDoNothing) {
  const std::pair<const char*, std::string> cases[] = {
      {"OSC colour answer, BEL", "\x1b]11;rgb:0000/0000/0000\x07"},
      {"OSC colour answer, ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"},
      {"OSC title", "\x1b]0;vork: C:\\MODS;1\x07"},
      {"DCS status answer, ST", "\x1bP1$r0m\x1b\\"},
      {"DCS, BEL", "\x1bP>|xterm(390)\x07"},
      {"APC, ST", "\x1b_Gi=1;OK\x1b\\"},
      {"APC, BEL", "\x1b_tmux;q\x07"},
      {"PM", "\x1b^private\x1b\\"},
      {"SOS", "\x1bXstart of string\x1b\\"},
      {"empty OSC", "\x1b]\x07"},
      {"string with high bytes", "\x1b]2;\xcf\x80\xe9\x07"},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(describe(decode(bytes + "z")), describe({K(0x2C7A)})) << name;
    EXPECT_EQ(describe(decode_split(bytes + "z")), describe({K(0x2C7A)})) << name << " split";
    // Cut into two reads at every byte.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      KeyDecoder d;
      d.feed(bytes.substr(0, cut), 0);
      // Still within the Esc delay, so even a cut right after the first Esc must not settle it as
      // a key of its own.
      d.expire(10);
      d.feed(bytes.substr(cut) + "z", 20);
      d.expire(1000);
      EXPECT_EQ(describe(drain(d)), describe({K(0x2C7A)})) << name << " cut at " << cut;
    }
  }
}

TEST(KeyDecoder, WhereAStringEnds) {
  // Alone, Esc P and Esc X are Alt with a capital.
  EXPECT_EQ(describe(decode("\x1bP")), describe({K(0x1900)}));
  // Esc P and Esc X also open strings, so they can count as Alt keys only once the delay has
  // passed with nothing behind them. Esc ] has no such second meaning and gives nothing.
  EXPECT_EQ(describe(decode("\x1bX")), describe({K(0x2D00)}));
  EXPECT_EQ(describe(decode("\x1b]")), describe({}));
  // An Esc that is not the start of ST ends the string and begins a sequence.
  EXPECT_EQ(describe(decode("\x1b]0;x\x1b[A")), describe({K(0x4800)}));
  // So too when that Esc opens a read of its own: the key counts at once,
  // and a string opened again behind it, cut off, still settles.
  const std::pair<std::string, std::vector<Input>> next_reads[] = {
      {"\x1b[A", {K(0x4800)}},
      {"\x1b_\x1b[", {}},
  };
  for (const auto& [after, keys] : next_reads) {
    KeyDecoder e;
    e.feed("\x1b]11;rgb:00", 0);
    e.feed(after, 10);
    // The keys are read before any expire, so the sequence for Up must be complete as soon as its
    // read is fed.
    EXPECT_EQ(describe(drain(e)), describe(keys)) << "at once after " << ::testing::PrintToString(after);
    // The later Esc came in at 10, so the timeout runs from there. After it nothing may be left
    // pending, not even the sequence cut off behind the reopened string.
    e.expire(10 + terminal::kStringTimeoutMs);
    EXPECT_EQ(e.deadline_ms(), -1) << ::testing::PrintToString(after);
  }
  // Left open past the Esc delay, a string ends there, and what comes later counts.
  KeyDecoder d;
  d.feed("\x1b]11;rgb:00", 0);
  // A string waits for kStringTimeoutMs instead of the short Esc delay, counted from the feed at
  // time 0.
  EXPECT_EQ(d.deadline_ms(), terminal::kStringTimeoutMs);
  d.expire(500);  // a slow link: the answer goes on
  d.feed("00/0000", 500);
  // The read at 500 restarted the wait, so the string ends one full timeout after it, not after
  // the first bytes.
  d.expire(500 + terminal::kStringTimeoutMs);
  EXPECT_EQ(d.deadline_ms(), -1);
  d.feed("z", 2000);
  EXPECT_EQ(describe(drain(d)), describe({K(0x2C7A)}));
}

TEST(KeyDecoder, ClearForgetsEverything) {
  KeyDecoder d;
  // Leaves both kinds of state behind, two finished keys in the queue and a sequence half read;
  // clear has to drop them both.
  d.feed("ab\x1b[", 0);
  d.clear();
  d.expire(1000);
  EXPECT_FALSE(d.has_input());
  EXPECT_EQ(d.deadline_ms(), -1);
}

}  // namespace

namespace {

// However the bytes are cut into reads (each within the Esc delay), the keys
// are the same.
TEST(KeyDecoder, ReadBoundariesNeverChangeTheKeys) {
  // Esc is listed three times, and [ and ; twice, so that random strings often form sequences. The
  // other characters are finals, digits, string openers and enders, and pieces of UTF-8.
  const char alphabet[] =
      "\x1b\x1b\x1b[[O;;0123456789~ABCDHFPSZMq<?\x7f\r\x03\xc3\xa9\xe2\x96\x80]_\\\a";
  // The seed is fixed, so a failing string comes up again in the next run.
  uint32_t seed = 12345;
  auto random = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of a generator of this kind repeat after short periods, so the upper half is
    // used.
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    // Lengths run from 1 to 24. The terminating zero of the alphabet is left out by the - 1 in the
    // index below.
    for (uint32_t i = 0, n = 1 + random(24); i < n; ++i)
      bytes += alphabet[random(sizeof alphabet - 1)];
    KeyDecoder whole;
    whole.feed(bytes, 0);
    whole.expire(1000);
    KeyDecoder pieces;
    for (size_t pos = 0; pos < bytes.size();) {
      size_t length = 1 + random(4);
      // The position serves as the time in milliseconds. A piece has at most 4 bytes, so reads are
      // at most 4 ms apart, well inside the delay of 25, and the cuts alone can make a difference.
      pieces.feed(bytes.substr(pos, length), static_cast<int64_t>(pos));
      pos += length;
    }
    pieces.expire(1000);
    ASSERT_EQ(describe(drain(pieces)), describe(drain(whole))) << hex(bytes);
  }
}

}  // namespace
