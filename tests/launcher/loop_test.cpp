// The launcher loop against the recording DOS: what each status of the menu
// program leads to, the clean-up, the start-up settings, the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "tests/launcher/fake_dos.h"

namespace {

using Strings = std::vector<std::string>;
const char kMenu[] = "exec vorkui.exe";
const char kBatch[] = "exec C:\\COMMAND.COM";

struct Loop : ::testing::Test {
  std::vector<uint16_t> statuses;  // of the menu program's starts, in order
  size_t next = 0;
  int exit_code = -1;

  void SetUp() override {
    fake::reset();
    next = 0;
    fake::state().environment =
        std::string("PATH=C:\\VORK") + '\0' + "COMSPEC=C:\\COMMAND.COM" + '\0';
    fake::state().on_exec = [this](const fake::Exec& e) {
      if (e.path == "vorkui.exe") {
        // Past the end of the list the user quits, so no case runs for ever.
        uint16_t s = next < statuses.size() ? statuses[next] : 1;
        next++;
        if (s == 3) PlayRequest();
        return fake::Outcome{dos::kOk, s};
      }
      if (e.path == "C:\\COMMAND.COM") return fake::Outcome{dos::kOk, 0};
      return fake::Outcome{dos::kFileNotFound, 0};
    };
  }
  void PlayRequest() {
    fake::state().files.push_back({"VORKTMP.TMP", dos::kAttrArchive});
    fake::state().files.push_back({"RUNDMP.BAT", dos::kAttrArchive});
  }
  Strings Launch(std::vector<uint16_t> s) {
    statuses = std::move(s);
    try {
      LauncherMain();
    } catch (const fake::Ended& e) {
      exit_code = e.code;
    }
    return fake::state().events;
  }
};

const Strings kPlayed = {kBatch, "remove VORKTMP.TMP", "remove RUNDMP.BAT"};

Strings Cycle(std::initializer_list<Strings> parts) {
  Strings out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(Loop, StatusDecides) {
  struct Case {
    uint16_t status;
    bool batch;
  } cases[] = {
      {0, false},     {1, false},     {2, false},     {3, true},
      {4, true},      {255, true},    {106, true},    {0x0100, true},  // Ctrl-C, low byte 0
      {0x0200, true}, {0x0300, true}, {0x0101, true},
  };
  for (const auto& c : cases) {
    SetUp();
    Strings events = Launch({c.status, 1});
    Strings expected = c.batch ? Strings{kMenu, kBatch, kMenu} : Strings{kMenu};
    // Only a play request leaves files to delete.
    if (c.status == 3) expected = Cycle({{kMenu}, kPlayed, {kMenu}});
    EXPECT_EQ(events, expected) << "status " << c.status;
    EXPECT_EQ(exit_code, 0) << "status " << c.status;
  }
}

TEST_F(Loop, EveryCycleStartsTheMenuWithTheSameTail) {
  Launch({3, 3, 1});
  int menus = 0;
  for (const auto& e : fake::state().execs) {
    if (e.path == "vorkui.exe") {
      menus++;
      EXPECT_EQ(e.tail, " Vk1995");
      EXPECT_EQ(e.count, 7);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.fcb1.data()) + 1, 11), "VK1995     ");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.fcb2.data()) + 1, 11), "           ");
    } else {
      EXPECT_EQ(e.tail, "/C rundmp.bat ");
    }
  }
  EXPECT_EQ(menus, 3);
}

TEST_F(Loop, CleanUpDeletesWhatItFinds) {
  struct Case {
    const char* what;
    std::vector<fake::File> files;
    Strings removed;
    Strings left;
  } cases[] = {
      {"both",
       {{"RUNDMP.BAT", 0}, {"VORKTMP.TMP", 0}},
       {"remove VORKTMP.TMP", "remove RUNDMP.BAT"},
       {}},
      {"no play list", {{"RUNDMP.BAT", 0}}, {"remove RUNDMP.BAT"}, {}},
      {"neither", {}, {}, {}},
      {"read-only play list stays",
       {{"VORKTMP.TMP", dos::kAttrReadOnly}, {"RUNDMP.BAT", 0}},
       {"remove RUNDMP.BAT"},
       {"VORKTMP.TMP"}},
      {"other files untouched",
       {{"VORK.CFG", 0}, {"VORKTMP.TM", 0}, {"RUNDMP.BAK", 0}},
       {},
       {"VORK.CFG", "VORKTMP.TM", "RUNDMP.BAK"}},
  };
  for (const auto& c : cases) {
    SetUp();
    fake::state().files = c.files;
    Strings events = Launch({4, 1});
    EXPECT_EQ(events, Cycle({{kMenu, kBatch}, c.removed, {kMenu}})) << c.what;
    Strings left;
    for (const auto& f : fake::state().files) left.push_back(f.name);
    EXPECT_EQ(left, c.left) << c.what;
  }
}

TEST_F(Loop, StartUp) {
  fake::state().break_check = true;
  Launch({1});
  EXPECT_EQ(exit_code, 0);
  EXPECT_FALSE(fake::state().break_check) << "Ctrl-Break checking is left off";
  EXPECT_EQ(pc::get_int_vector(0x23), &IgnoreBreakHandler);
  EXPECT_EQ(SavedBreakVector, nullptr) << "the vector found at start-up was the empty one";
  EXPECT_EQ(fake::state().resized_to, 265);
  EXPECT_EQ(fake::state().dta, TailBuffer);
  ASSERT_FALSE(fake::state().execs.empty());
  EXPECT_EQ(fake::state().execs[0].environment, EnvironmentSegment);
}

void OtherBreakHandler(pc::IntRegs&) {}

TEST_F(Loop, BreakVectorIsSavedOnce) {
  pc::set_int_vector(0x23, OtherBreakHandler);
  Launch({1});
  EXPECT_EQ(SavedBreakVector, &OtherBreakHandler);
  EXPECT_EQ(pc::get_int_vector(0x23), &IgnoreBreakHandler);
  // A second start-up in the same run keeps the first saved vector.
  SavedBreakVector = OtherBreakHandler;
  pc::set_int_vector(0x23, nullptr);
  fake::state().events.clear();
  next = 0;
  try {
    LauncherMain();
  } catch (const fake::Ended&) {
  }
  EXPECT_EQ(SavedBreakVector, &OtherBreakHandler);
  EXPECT_EQ(pc::get_int_vector(0x23), nullptr);
}

TEST_F(Loop, FailingMenuProgramDoesNotCycleForEver) {
  struct Case {
    const char* what;
    std::vector<uint16_t> statuses;
    int menu_starts;
    int batch_runs;
  } cases[] = {
      {"a run-time error on every start", {106, 106, 106, 106, 106, 106}, 3, 2},
      {"Ctrl-Break on every start", {255, 255, 255, 255}, 3, 2},
      {"abnormal ends", {0x0200, 0x0100, 0x0200, 0x0200}, 3, 2},
      {"a play request resets the count", {106, 106, 3, 106, 106, 3, 1}, 7, 6},
      {"play requests never stop", {3, 3, 3, 3, 3, 3, 3, 3, 1}, 9, 8},
      {"failures, then the user quits", {106, 106, 1}, 3, 2},
  };
  for (const auto& c : cases) {
    SetUp();
    Strings events = Launch(c.statuses);
    int menus = 0, batches = 0;
    for (const auto& e : events) {
      menus += e == kMenu;
      batches += e == kBatch;
    }
    EXPECT_EQ(menus, c.menu_starts) << c.what;
    EXPECT_EQ(batches, c.batch_runs) << c.what;
    EXPECT_EQ(exit_code, 0) << c.what;
  }
}

TEST(IgnoreBreakHandler, LeavesTheRegistersAlone) {
  pc::IntRegs regs;
  regs.ax = 0x1234;
  regs.carry = true;
  IgnoreBreakHandler(regs);
  EXPECT_EQ(regs.ax, 0x1234);
  EXPECT_TRUE(regs.carry);
}

}  // namespace

namespace {

TEST_F(Loop, CleanUpReachesTheProgramsDirectoryWhenTheBatchEndsElsewhere) {
  struct Case {
    const char* what;
    std::string program;
    std::string current_dir;
    Strings removed;
  } cases[] = {
      {"started from its own directory",
       "C:\\VORK\\VORK.EXE",
       "VORK",
       {"remove VORKTMP.TMP", "remove RUNDMP.BAT"}},
      {"own directory in another case",
       "C:\\vork\\VORK.EXE",
       "VORK",
       {"remove VORKTMP.TMP", "remove RUNDMP.BAT"}},
      {"started elsewhere",
       "C:\\VORK\\VORK.EXE",
       "HOME",
       {"remove C:\\VORK\\VORKTMP.TMP", "remove C:\\VORK\\RUNDMP.BAT"}},
      {"programs in a root",
       "Z:\\VORK.EXE",
       "HOME",
       {"remove Z:\\VORKTMP.TMP", "remove Z:\\RUNDMP.BAT"}},
      {"programs too deep to join a name",
       "C:\\" + std::string(50, 'D') + "\\VORK.EXE",
       "HOME",
       {}},
  };
  for (const auto& c : cases) {
    SetUp();
    fake::state().program_path = c.program;
    fake::state().current_dir = c.current_dir;
    std::string own = c.program.substr(0, c.program.rfind('\\') + 1);
    for (auto& ch : own) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // What the menu program wrote into its own directory.
    fake::state().files = {
        {own == "C:\\VORK\\" && c.current_dir == "VORK" ? "VORKTMP.TMP" : own + "VORKTMP.TMP", 0},
        {own == "C:\\VORK\\" && c.current_dir == "VORK" ? "RUNDMP.BAT" : own + "RUNDMP.BAT", 0}};
    Strings events = Launch({4, 1});
    EXPECT_EQ(events, Cycle({{kMenu, kBatch}, c.removed, {kMenu}})) << c.what;
  }
}

}  // namespace
