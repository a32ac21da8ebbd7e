// SPDX-License-Identifier: GPL-2.0-or-later
// The player's views: what fills the window between the header and the
// list. Each view is one file behind this interface; the registry below is
// the one place that names them all, with the key that shows each.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "decoder.h"
#include "keys.h"
#include "tap.h"

namespace dmp {

// What every view is drawn from. The decoder is null while nothing plays.
struct ViewContext {
  const ModuleInfo* info = nullptr;
  const Position* position = nullptr;
  const Decoder* decoder = nullptr;
  uint32_t muted = 0;        // a bit per channel 0 to 31
  int selected_channel = 0;  // from 0
  // What was sent to the device, the frame of it heard now, and its rate:
  // for the views that show the sound itself.
  const SoundTap* tap = nullptr;
  uint64_t heard_frame = 0;
  int rate = 0;
};

// The page rows a view has: `rows` rows from `top`, columns 1 to 78.
struct ViewArea {
  int top = 7, rows = 6;
};

class View {
 public:
  virtual ~View() = default;
  virtual void Draw(uint16_t* cells, const ViewContext& context, ViewArea area) = 0;
  // A key while the view is shown; true when the view took it.
  virtual bool Key(uint16_t bios_key, const ViewContext& context) {
    (void)bios_key;
    (void)context;
    return false;
  }
};

std::unique_ptr<View> MakeLevelsView();
std::unique_ptr<View> MakePatternView();
std::unique_ptr<View> MakeInstrumentsView();
std::unique_ptr<View> MakeMessageView();
std::unique_ptr<View> MakeChannelsView();
std::unique_ptr<View> MakeSpectrumView();

struct ViewEntry {
  Command show;  // the command that shows it, its keys in the key table
  std::unique_ptr<View> (*make)();
};

// Every view, the first one shown at start.
const std::vector<ViewEntry>& ViewRegistry();

}  // namespace dmp
