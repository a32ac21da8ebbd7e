// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/core/state.h"
#include "menu/menus/menus.h"
#include "tests/menus/standins.h"

namespace {

using fake::Attr;
using fake::Cell;
using fake::Ch;
using fake::Ended;

// Feeds scripted keys to the menu chain and to the menu bar mode, then checks which menus opened,
// in what order, and what is left on the page. A test queues its keys after SetUp and starts the
// code through fake::Run, which reports kReturned when the code ends by itself and kWaiting when
// it still wants a key after the script is used up. The order of menus is read from the event log,
// the highlight from the bar row of a page. Tests that loop over cases call SetUp for each one, so
// that the log starts empty.
class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    DrawMenuBar();
  }
  // The menus that opened, in order: 1 for each File window, 2 and 3 for the others.
  static std::vector<int> Opened() {
    std::vector<int> opened;
    for (const std::string& e : fake::world().Events) {
      // The File window is known only by this exact event text, so a change to its position or
      // colour must be made here too, or the 1s vanish from the list.
      if (e == "DrawWindow 0 1 20 6 78") opened.push_back(1);
      if (e == "OptionsMenu 2") opened.push_back(2);
      if (e == "OptionsMenu 3") opened.push_back(3);
    }
    return opened;
  }
  // Gives the number of the one lit title, 0 when none is lit and -1 when more than one is. Only
  // one cell of each title is looked at, in columns 2, 8 and 17.
  static int LitTitle(const fake::Page& page) {
    int lit = 0;
    for (int n = 1; n <= 3; n++)
      if (Attr(page, n == 1 ? 2 : n == 2 ? 8 : 17, 0) == 0x03) lit = lit ? -1 : n;
    return lit;
  }
  // Everything but the bar row.
  static bool SameBelowBar(const fake::Page& a, const fake::Page& b) {
    for (int i = 80; i < 2000; i++)
      if (a[i] != b[i]) return false;
    return true;
  }
};

TEST_F(ChainTest, LeftAndRightFollowTheBarOrderAndWrap) {
  struct Case {
    uint8_t start;
    std::vector<uint16_t> keys;
    std::vector<int> opened;
  };
  using namespace fake;
  // The start menu comes first in the expected list, each arrow adds one menu, and Esc or Tab adds
  // none. Four times Left from 1 wraps at once and gives 3, 2, 1, 3.
  const Case cases[] = {
      {1, {kLeft, kEsc}, {1, 3}},
      {1, {kRight, kEsc}, {1, 2}},
      {3, {kRight, kEsc}, {3, 1}},
      {3, {kLeft, kEsc}, {3, 2}},
      {2, {kLeft, kTab}, {2, 1}},
      {2, {kRight, kRight, kRight, kEsc}, {2, 3, 1, 2}},
      {1, {kLeft, kLeft, kLeft, kLeft, kTab}, {1, 3, 2, 1, 3}},
      {1, {kEsc}, {1}},
      {1, {kTab}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << int(c.start) << ", " << c.keys.size());
    SetUp();
    // A value other than 0 beforehand, so that the 0 expected afterwards must come from the code
    // under test.
    ActiveMenu = 2;
    fake::Page before = fake::Snapshot();
    fake::world().Keys.assign(c.keys.begin(), c.keys.end());
    ASSERT_EQ(fake::Run([&] { RunMenuChain(c.start); }), Ended::kReturned);
    EXPECT_EQ(Opened(), c.opened);
    EXPECT_EQ(ActiveMenu, 0);
    EXPECT_EQ(LitTitle(fake::Snapshot()), 0);
    EXPECT_TRUE(SameBelowBar(fake::Snapshot(), before)) << "back to the list, nothing left over";
    EXPECT_FALSE(fake::world().BufferOverrun);
  }
}

TEST_F(ChainTest, EachMoveRestoresTheOldWindowBeforeTheNextOpens) {
  fake::Page before = fake::Snapshot();
  // Down opens no menu, so four keys give only three openings; the page must be restored even
  // after a move inside the File window.
  fake::world().Keys = {fake::kDown, fake::kLeft, fake::kRight, fake::kEsc};
  ASSERT_EQ(fake::Run([] { RunMenuChain(1); }), Ended::kReturned);
  ASSERT_EQ(Opened(), (std::vector<int>{1, 3, 1}));
  // The first options page belongs to menu 3, reached by Left. It shows the screen as that menu
  // found it, with the old window gone and the new title already lit.
  const fake::Page& atAdvanced = fake::world().OptionsPages.at(0);
  EXPECT_TRUE(SameBelowBar(atAdvanced, before)) << "the File window is gone first";
  EXPECT_EQ(LitTitle(atAdvanced), 3);
}

TEST_F(ChainTest, TitleOfTheOpenMenuIsLit) {
  // No closing key follows, so the run stops with the second menu still open and LastWait holds
  // that page.
  fake::world().Keys = {fake::kRight};
  ASSERT_EQ(fake::Run([] { RunMenuChain(1); }), Ended::kWaiting);
  EXPECT_EQ(LitTitle(fake::world().LastWait), 2);
  SetUp();
  ASSERT_EQ(fake::Run([] { RunMenuChain(1); }), Ended::kWaiting);
  EXPECT_EQ(LitTitle(fake::world().LastWait), 1);
}

TEST_F(ChainTest, MenuBarModeKeys) {
  struct Case {
    std::vector<uint16_t> keys;
    std::vector<int> opened;
  };
  using namespace fake;
  // On the bar, arrows only move the highlight; Enter or Down opens the menu. Once one is open,
  // arrows open its neighbours: Left, Left goes 1, 3, 2, Enter opens 2 and Right opens 3. A single
  // Esc then ends both the chain and the mode.
  const Case cases[] = {
      {{kEnter, kEsc}, {1}},
      {{kDown, kEsc}, {1}},
      {{kRight, kDown, kEsc}, {2}},
      {{kLeft, kEnter, kEsc}, {3}},
      {{kRight, kRight, kRight, kEnter, kEsc}, {1}},
      {{kLeft, kLeft, kEnter, kRight, kEsc}, {2, 3}},
      {{kEsc}, {}},
      {{kTab}, {}},
      {{kRight, kTab}, {}},
      {{Ch('f'), Ch('o'), kUp, kF1, kAltX, kSpace, kEsc}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keys.size() << " keys");
    SetUp();
    ActiveMenu = 2;
    fake::Page before = fake::Snapshot();
    fake::world().Keys.assign(c.keys.begin(), c.keys.end());
    ASSERT_EQ(fake::Run(RunMenuBar), Ended::kReturned) << "the mode ends by itself";
    EXPECT_EQ(Opened(), c.opened);
    EXPECT_EQ(ActiveMenu, 0);
    EXPECT_EQ(LitTitle(fake::Snapshot()), 0);
    EXPECT_TRUE(SameBelowBar(fake::Snapshot(), before));
  }
}

TEST_F(ChainTest, MenuBarStartsOnFileAndMovesTheHighlight) {
  struct Case {
    std::vector<uint16_t> keys;
    int lit;
  };
  using namespace fake;
  const Case cases[] = {{{}, 1},
                        {{kRight}, 2},
                        {{kLeft}, 3},
                        {{kRight, kRight, kRight}, 1},
                        {{kRight, Ch('x'), kUp}, 2}};
  for (const Case& c : cases) {
    SetUp();
    fake::world().Keys.assign(c.keys.begin(), c.keys.end());
    ASSERT_EQ(fake::Run(RunMenuBar), Ended::kWaiting);
    EXPECT_EQ(LitTitle(fake::world().LastWait), c.lit);
    EXPECT_TRUE(Opened().empty());
    // One wait for each key and a last one that finds none: Right, x and Up make 4. Keys without
    // effect count too.
    EXPECT_EQ(fake::world().ClockWaits, static_cast<int>(c.keys.size()) + 1);
  }
}

}  // namespace
