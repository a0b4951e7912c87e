// Whole-file replacement (what every save goes through) and the start-up sweep of
// the temporary files that crashed saves leave behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "runtime/platform/game_header.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/replace_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every entry below dir, relative, links and directories marked.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) {
      name += "@";
    } else if (e.is_directory()) {
      name += "/";
    }
    names.insert(name);
  }
  return names;
}

// The id of a process that has ended (and been reaped).
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = temp_.Path() + "/"; }
  TempDir temp_;
  std::string dir_;
};

TEST_F(ReplaceFile, AWriteReplacesTheFileAndLeavesNothingElse) {
  Put(dir_ + "slot.sav", "old contents, longer than the new");
  ASSERT_TRUE(File_ReplaceWhole((dir_ + "slot.sav").c_str(), "new", 3));
  EXPECT_EQ(Read(dir_ + "slot.sav"), "new");
  ASSERT_TRUE(File_ReplaceWhole((dir_ + "empty.sav").c_str(), nullptr, 0));
  EXPECT_EQ(Read(dir_ + "empty.sav"), "");
  EXPECT_EQ(Listing(temp_.Path()), (std::set<std::string>{"slot.sav", "empty.sav"}));
}

TEST_F(ReplaceFile, AFailedRenameReportsFailureAndKeepsTheOldContents) {
  // A directory where the file should go: everything up to the rename works.
  Put(dir_ + "taken/inner.txt", "old");
  EXPECT_FALSE(File_ReplaceWhole((dir_ + "taken").c_str(), "new", 3));
  EXPECT_EQ(Read(dir_ + "taken/inner.txt"), "old");
  EXPECT_EQ(Listing(temp_.Path()), (std::set<std::string>{"taken/", "taken/inner.txt"}));
}

TEST_F(ReplaceFile, AFailedDiskWriteReportsFailureAndKeepsTheOldFile) {
  Put(dir_ + "keep.sav", "old");
  const std::string big(64 * 1024, 'n');
  // Files may not grow past 16 bytes: the write itself fails (EFBIG), as on a
  // full disk. The signal such a write raises is ignored for the attempt.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 16;
  void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = File_ReplaceWhole((dir_ + "keep.sav").c_str(), big.data(), big.size());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(Read(dir_ + "keep.sav"), "old");
  EXPECT_EQ(Listing(temp_.Path()), (std::set<std::string>{"keep.sav"}));
}

TEST_F(ReplaceFile, WhatLiesUnderTheTemporaryNameIsNeverWrittenThrough) {
  const std::string temporary = dir_ + "slot.sav.tmp" + std::to_string(::getpid());
  // A stale file of an earlier run with the same process id is simply replaced.
  Put(temporary, "stale");
  ASSERT_TRUE(File_ReplaceWhole((dir_ + "slot.sav").c_str(), "new", 3));
  EXPECT_EQ(Read(dir_ + "slot.sav"), "new");
  // A link there is refused, and what it points to is left alone.
  Put(dir_ + "elsewhere.txt", "elsewhere");
  fs::create_symlink(dir_ + "elsewhere.txt", temporary);
  EXPECT_FALSE(File_ReplaceWhole((dir_ + "slot.sav").c_str(), "newer", 5));
  EXPECT_EQ(Read(dir_ + "elsewhere.txt"), "elsewhere");
  EXPECT_EQ(Read(dir_ + "slot.sav"), "new");
}

TEST_F(ReplaceFile, TheSweepRemovesOnlyTemporaryFilesNoRunningWriterOwns) {
  const std::string ended = std::to_string(EndedProcess());
  const std::string self = std::to_string(::getpid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"settings.ini.tmp" + ended, true},
      {"slots/deep/slot1.sav.tmp" + ended, true},
      {"options.ini.tmp" + self, true},  // nothing of ours is in flight during the sweep
      {"live.sav.tmp1", false},          // process 1 is running
      {"settings.ini", false},
      {"notes.tmp", false},
      {"notes.tmp" + ended + "x", false},
      {"notes.tmp" + ended + ".bak", false},
      {"notes.tmp0" + ended, false},     // never written with a leading zero
      {".tmp" + ended, false},           // no name before the mark
      {"notes.tmp99999999999999999999", false},
  };
  for (const auto& c : cases) Put(dir_ + c.name, "x");
  // A directory and a link with the temporary form are not files of ours.
  fs::create_directories(dir_ + "folder.tmp" + ended);
  Put(dir_ + "target.txt", "target");
  fs::create_symlink(dir_ + "target.txt", dir_ + "link.tmp" + ended);

  File_ClearStaleTemporaryFiles(dir_.c_str());
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(dir_ + c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(dir_ + "folder.tmp" + ended));
  EXPECT_TRUE(fs::is_symlink(dir_ + "link.tmp" + ended));
  EXPECT_EQ(Read(dir_ + "target.txt"), "target");
}

// The save area is swept when the run first makes it.
TEST_F(ReplaceFile, StartUpClearsStaleTemporaryFilesFromTheSaveArea) {
  const char* oldHome = ::getenv("HOME");
  const std::string keepHome = oldHome != nullptr ? oldHome : "";
  ::setenv("HOME", temp_.Path().c_str(), 1);
  const char* oldProject = g_GameHeader.projectName;
  g_GameHeader.projectName = "Proj";
  const std::string area = dir_ + ".config/Proj/";
  const std::string stale = "profile.sav.tmp" + std::to_string(EndedProcess());
  Put(area + stale, "half a save");
  Put(area + "profile.sav", "whole save");

  LoadSave_SetSaveArea(nullptr);
  EXPECT_EQ(std::string(LoadSave_GetSaveArea()), area + "/");
  EXPECT_FALSE(fs::exists(area + stale));
  EXPECT_EQ(Read(area + "profile.sav"), "whole save");

  ASSERT_TRUE(LoadSave_WriteSaveFile("profile.sav", "newer save", 10));
  EXPECT_EQ(Listing(area), (std::set<std::string>{"profile.sav"}));

  LoadSave_SetSaveArea(nullptr);
  g_GameHeader.projectName = oldProject;
  if (oldHome != nullptr) {
    ::setenv("HOME", keepHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

}  // namespace
