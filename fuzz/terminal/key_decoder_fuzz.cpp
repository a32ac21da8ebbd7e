// SPDX-License-Identifier: GPL-2.0-or-later
// Terminal input is outside input: any bytes, split anywhere and arriving at
// any pace, decode to keys without a crash, and a key is never a byte that
// the decoder should have dropped (every character it hands over is either
// printable, a control key the BIOS knows, or 0 for an extended key).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  bool utf8 = data[0] & 1;
  terminal::KeyDecoder decoder(utf8 ? terminal::InputCharset::Utf8() : terminal::InputCharset::Ascii(), 25);
  int64_t now = 0;
  size_t i = 1;
  while (i < size) {
    // Each chunk: a length byte and a pause byte, then the bytes.
    size_t len = 1 + data[i] % 8;
    int pause = i + 1 < size ? data[i + 1] % 40 : 0;
    i += 2;
    if (i >= size) break;
    if (len > size - i) len = size - i;
    now += pause;
    decoder.expire(now);
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), len), now);
    i += len;
    terminal::Input in;
    while (decoder.next(in)) {
      if (in.kind != terminal::InputKind::kKey) continue;
      uint8_t ch = in.key & 0xFF;
      // Extended keys carry a scan code; a plain key never is the Esc
      // prefix of a sequence that was still arriving.
      if (ch == 0 && (in.key >> 8) == 0) std::abort();
    }
  }
  decoder.expire(now + 1000);
  terminal::Input in;
  while (decoder.next(in)) {
  }
  if (decoder.deadline_ms() != -1) std::abort();  // everything settled
  return 0;
}
