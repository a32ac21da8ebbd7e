// SPDX-License-Identifier: GPL-2.0-or-later
// The song message the module holds, all of it, scrolling with Up and Down.
#include <string>
#include <vector>

#include "glyphs.h"
#include "keys.h"
#include "page.h"
#include "scroll.h"
#include "song.h"
#include "view.h"

namespace dmp {
namespace {

// Wraps the song's message into lines and shows those that fit, starting at first_. Draw renews
// the lines and the row count; Key moves first_ using both. A key is therefore measured against
// the view as last drawn.
constexpr int kWidth = 76;

class MessageView : public View {
 public:
  void Draw(uint16_t* cells, const ViewContext& c, ViewArea area) override {
    if (!c.info) return;
    // The text itself is compared, so wrapping is redone only when it differs, and another song
    // with the same message keeps the scroll position.
    if (c.info->message != text_) {
      text_ = c.info->message;
      lines_ = MessageLines(PageText(text_), kWidth);
      first_ = 0;
    }
    rows_ = area.rows;
    int total = static_cast<int>(lines_.size());
    // No step is asked for; the position is checked again because the line and row counts can
    // change between draws.
    first_ = ScrollBy(first_, 0, total, rows_);
    for (int i = 0; i < area.rows; ++i) {
      int row = area.top + i;
      for (int col = 1; col < 79; ++col) Put(cells, col, row, ' ', kWindow);
      if (first_ + i < total)
        Glyphs(cells, 2, row, lines_[static_cast<size_t>(first_ + i)], kWindow, kWidth);
    }
    if (lines_.empty()) Text(cells, 2, area.top, "No song message", kLabel, kWidth);
    if (first_ > 0) Put(cells, 78, area.top, 0x18, kLabel);
    if (first_ + rows_ < total) Put(cells, 78, area.top + area.rows - 1, 0x19, kLabel);
  }

  bool Key(uint16_t key, const ViewContext&) override {
    int step = UpDownKey(key);
    if (step == 0) return false;
    first_ = ScrollBy(first_, step, static_cast<int>(lines_.size()), rows_);
    return true;
  }

 private:
  std::string text_;
  std::vector<std::string> lines_;
  int first_ = 0, rows_ = 6;
};

}  // namespace

std::unique_ptr<View> MakeMessageView() {
  return std::make_unique<MessageView>();
}

}  // namespace dmp
