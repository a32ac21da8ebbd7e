// SPDX-License-Identifier: GPL-2.0-or-later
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
  std::vector<bool> writes;        // which starts write the two files; else those ending with 3
  size_t next = 0;
  int exit_code = -1;

  void SetUp() override {
    fake::reset();
    next = 0;
    writes.clear();
    fake::state().environment =
        std::string("PATH=C:\\VORK") + '\0' + "COMSPEC=C:\\COMMAND.COM" + '\0';
    fake::state().on_exec = [this](const fake::Exec& e) {
      if (e.path == "vorkui.exe") {
        // Past the end of the list the user quits, so no case runs for ever.
        uint16_t s = next < statuses.size() ? statuses[next] : 1;
        if (next < writes.size() ? writes[next] : s == 3) PlayRequest();
        next++;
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
  // The status says whether to go on; only a batch file the run wrote is played.
  struct Case {
    uint16_t status;
    bool wrote;
    bool batch;
  } cases[] = {
      {0, false, false},      {1, false, false},      {2, false, false},
      {3, true, true},        {3, false, false},      {4, true, true},
      {4, false, false},      {255, false, false},    {106, false, false},
      {0x0100, true, true},   {0x0100, false, false},  // Ctrl-C, low byte 0
      {0x0200, false, false}, {0x0300, false, false}, {0x0101, false, false},
      {1, true, false},
  };
  for (const auto& c : cases) {
    SetUp();
    writes = {c.wrote};
    Strings events = Launch({c.status, 1});
    Strings expected = {kMenu};
    if (c.status >= 3) expected = c.batch ? Cycle({{kMenu}, kPlayed, {kMenu}}) : Strings{kMenu, kMenu};
    EXPECT_EQ(events, expected) << "status " << c.status << (c.wrote ? ", files written" : "");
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
      EXPECT_EQ(e.tail, "/C C:\\VORK\\rundmp.bat ");
    }
  }
  EXPECT_EQ(menus, 3);
}

TEST_F(Loop, FilesLeftBesideTheProgramsGoBeforeTheFirstStart) {
  // As a session killed during play leaves them.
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
    Strings events = Launch({1});
    EXPECT_EQ(events, Cycle({c.removed, {kMenu}})) << c.what;
    Strings left;
    for (const auto& f : fake::state().files) left.push_back(f.name);
    EXPECT_EQ(left, c.left) << c.what;
  }
}

TEST_F(Loop, BatchFileThatCannotGoIsNeverPlayedAgain) {
  // Read-only: neither the clean-up nor the menu program can replace it.
  fake::state().files = {{"RUNDMP.BAT", dos::kAttrReadOnly}};
  writes = {false, false, false};
  Strings events = Launch({3, 255, 0x0200, 1});
  EXPECT_EQ(events, (Strings{kMenu, kMenu, kMenu, kMenu}));
  EXPECT_EQ(exit_code, 0);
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
      {"a run-time error on every start", {106, 106, 106, 106, 106, 106}, 3, 0},
      {"Ctrl-Break on every start", {255, 255, 255, 255}, 3, 0},
      {"abnormal ends", {0x0200, 0x0100, 0x0200, 0x0200}, 3, 0},
      {"a play request resets the count", {106, 106, 3, 106, 106, 3, 1}, 7, 2},
      {"play requests never stop", {3, 3, 3, 3, 3, 3, 3, 3, 1}, 9, 8},
      {"failures, then the user quits", {106, 106, 1}, 3, 0},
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

TEST_F(Loop, MenuStartsAtHomeAndItsFilesGoFromWhereItWroteThem) {
  struct Case {
    const char* what;
    std::string program;  // the launcher's own path
    std::string home;     // current directory of C: at the start
    std::string path;     // PATH
    std::string menu;     // the path by which the menu program starts
    std::string batch_dir;
    std::string batch_tail;  // the interpreter's
    std::string batch_runs_in;
  } cases[] = {
      {"beside the launcher, started there", "C:\\VORK\\VORK.EXE", "VORK", "C:\\VORK", "vorkui.exe",
       "C:\\VORK", "/C C:\\VORK\\rundmp.bat ", "C:\\VORK"},
      {"along PATH, started elsewhere", "C:\\VORK\\VORK.EXE", "HOME", "C:\\VORK", "C:\\VORK\\vorkui.exe",
       "C:\\VORK", "/C C:\\VORK\\rundmp.bat ", "C:\\HOME"},
      {"in a drive's root", "Z:\\VORK.EXE", "HOME", "Z:\\", "Z:\\vorkui.exe", "Z:\\",
       "/C Z:\\rundmp.bat ", "C:\\HOME"},
      {"too deep for a 64-byte name", "C:\\" + std::string(50, 'D') + "\\VORK.EXE", "HOME",
       "", "vorkui.exe", "C:\\HOME", "/C C:\\HOME\\rundmp.bat ", "C:\\HOME"},
      // The interpreter's tail could not hold the batch file's full path.
      {"too deep for the batch file's full path", "C:\\" + std::string(48, 'D') + "\\VORK.EXE", "HOME",
       "C:\\" + std::string(48, 'D'), "C:\\" + std::string(48, 'D') + "\\vorkui.exe",
       "C:\\" + std::string(48, 'D'), "/C rundmp.bat ", "C:\\" + std::string(48, 'D')},
  };
  for (const auto& c : cases) {
    SetUp();
    fake::state().program_path = c.program;
    fake::state().current_dir = c.home;
    std::string menu_dir = c.batch_dir + (c.batch_dir.back() == '\\' ? "" : "\\");
    // The user's own files of those names at home, and an old list beside the programs.
    fake::state().files = {{"C:\\HOME\\VORKTMP.TMP", 0}, {"C:\\HOME\\RUNDMP.BAT", 0}};
    std::string own = c.program.substr(0, c.program.rfind('\\') + 1);
    if (own != "C:\\HOME\\") fake::state().files.push_back({own + "VORKTMP.TMP", 0});
    int menus = 0, batches = 0;
    fake::state().on_exec = [&](const fake::Exec& e) {
      if (e.path == c.menu) {
        EXPECT_EQ(e.dir, "C:\\" + c.home) << c.what << ": the menu program starts at home";
        if (menus++ == 0) {
          fake::state().files.push_back({menu_dir + "VORKTMP.TMP", 0});
          fake::state().files.push_back({menu_dir + "RUNDMP.BAT", 0});
          return fake::Outcome{dos::kOk, 3};
        }
        return fake::Outcome{dos::kOk, 1};
      }
      if (e.path == "C:\\COMMAND.COM") {
        EXPECT_EQ(e.dir, c.batch_runs_in) << c.what << ": where the batch file runs";
        EXPECT_EQ(e.tail, c.batch_tail) << c.what;
        batches++;
        fake::state().current_drive = 3;  // wherever the batch file ends
        fake::state().current_dir = "MUSIC";
        return fake::Outcome{dos::kOk, 0};
      }
      return fake::Outcome{dos::kFileNotFound, 0};
    };
    fake::state().environment =
        "PATH=" + c.path + '\0' + "COMSPEC=C:\\COMMAND.COM" + '\0';
    Launch({});
    EXPECT_EQ(menus, 2) << c.what;
    EXPECT_EQ(batches, 1) << c.what;
    Strings left;
    for (const auto& f : fake::state().files) left.push_back(f.name);
    Strings home_files = {"C:\\HOME\\VORKTMP.TMP", "C:\\HOME\\RUNDMP.BAT"};
    if (c.batch_dir == "C:\\HOME") home_files.clear();  // the menu program's own directory
    EXPECT_EQ(left, home_files) << c.what;
  }
}

}  // namespace

namespace {

// A programs' directory that cannot be entered (gone, or below a directory
// that cannot be read): nothing is deleted anywhere else, on its drive or
// at home, and nothing left there is played.
TEST_F(Loop, ProgramsDirectoryThatCannotBeEnteredIsNotCleanedElsewhere) {
  for (const std::string progs : {"C:\\PROGS", "D:\\PROGS"}) {
    SCOPED_TRACE(progs);
    SetUp();
    fake::state().program_path = progs + "\\VORK.EXE";
    fake::state().current_dir = "HOME";
    fake::state().unreachable = {progs};
    const std::string drive = progs.substr(0, 2);
    // Left beside the programs by a killed session, and the user's own of
    // those names at home and in the same directory of the programs' drive.
    fake::state().files = {{progs + "\\VORKTMP.TMP", 0}, {progs + "\\RUNDMP.BAT", 0},
                           {"C:\\HOME\\VORKTMP.TMP", 0}, {"C:\\HOME\\RUNDMP.BAT", 0},
                           {drive + "\\HOME\\VORKTMP.TMP", 0}, {drive + "\\HOME\\RUNDMP.BAT", 0}};
    const std::vector<fake::File> before = fake::state().files;
    fake::state().environment = "PATH=" + progs + '\0' + "COMSPEC=" + progs + "\\COMMAND.COM" + '\0';
    int menus = 0;
    fake::state().on_exec = [&](const fake::Exec& e) {
      if (e.path == progs + "\\vorkui.exe") {
        EXPECT_EQ(e.dir, "C:\\HOME") << "the menu program starts at home";
        return fake::Outcome{dos::kOk, static_cast<uint16_t>(menus++ == 0 ? 3 : 1)};
      }
      return fake::Outcome{e.path == progs + "\\COMMAND.COM" ? dos::kOk : dos::kFileNotFound, 0};
    };
    Strings events = Launch({});
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(events, (Strings{"exec " + progs + "\\vorkui.exe", "exec " + progs + "\\vorkui.exe"}))
        << "nothing deleted, no batch run";
    ASSERT_EQ(fake::state().files.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(fake::state().files[i].name, before[i].name);
  }
}

}  // namespace
