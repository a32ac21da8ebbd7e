// SPDX-License-Identifier: GPL-2.0-or-later
// The trace file of headless runs: records appended by every process of a
// session, read back by the tests.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace headless {

enum : char { kFrame = 'F', kLine = 'L', kExit = 'Q', kScriptEnd = 'S' };
constexpr int kScriptEndExitCode = 124;

#pragma pack(push, 1)
struct RecordHeader {
  char type;
  uint8_t pad[3];
  int32_t pid;
  int64_t ms;
  uint32_t length;  // bytes of payload that follow
};
struct FrameRecord {
  char reason;  // 'K' key wait, 'T' tick, 'D' delay, 'X' exit, 'E' before EXEC
  uint8_t cursor_col, cursor_row;
  bool cursor_visible;
  uint16_t cells[pc::kCells];
};
struct ExitRecord {
  int32_t exit_code;
  bool tick_vector_restored;
};
#pragma pack(pop)

}  // namespace headless
