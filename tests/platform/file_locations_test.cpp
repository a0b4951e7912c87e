// Bundle and save-area path rules, whole-file helpers, directories, the cache and
// temporary directories and the name helpers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "runtime/input/allowed_paths.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/file_locations.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/path_rules.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one scope.
class EnvGuard {
 public:
  // The old value is copied, because the text getenv returns may change with the next setenv. The
  // name is kept as a bare pointer and must outlive the guard; the value may be a temporary, since
  // setenv copies it.
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) setenv(name, value, 1); else unsetenv(name);
  }
  ~EnvGuard() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty means the variable was not set, which differs from set to "". The destructor needs this
  // to choose between unsetting it and putting an empty value back.
  std::optional<std::string> old_;
};

class FileLocations : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array. Its
    // random part may hold capitals, which matters to tests that compare lowered paths.
    char pattern[] = "/tmp/orv_files_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/bundle");
    fs::create_directories(root_ + "/save");
    bundle_ = root_ + "/bundle/";
    save_ = root_ + "/save/";
    // Copied before the root is replaced, so that TearDown has its own text to restore.
    old_bundle_ = LoadSave_GetBundleRoot();
    LoadSave_SetBundleRoot(bundle_.c_str());
    LoadSave_SetSaveArea(save_.c_str());
    LoadSave_SetWorkingDirectoryFromPath(nullptr);
    LoadSave_ClearAllowedPaths();
    // With no option bits set, the normal save path rules apply. A test that wants names taken as
    // given sets the bit itself.
    g_Options.bits = 0;
    old_project_ = g_GameHeader.projectName;
  }
  // Bundle root, save area, working directory, grants, options and project name are process-wide,
  // so they are put back here; otherwise the next test would start with paths into a deleted
  // directory.
  void TearDown() override {
    LoadSave_SetBundleRoot(old_bundle_.c_str());
    LoadSave_SetSaveArea(nullptr);
    LoadSave_SetWorkingDirectoryFromPath(nullptr);
    LoadSave_ClearAllowedPaths();
    g_Options.bits = 0;
    g_GameHeader.projectName = old_project_;
    Platform_ResetCacheDirectory();
    fs::remove_all(root_);
  }
  // Makes missing parents first, so tests can name deep files directly. Binary mode keeps the
  // bytes exactly as passed.
  void Put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A marker instead of an error lets a comparison fail with a readable text when the file is
    // not there.
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The builder's result, or "<refused>" for -1 (out must then be "").
  static std::string SavePath(const char* name) {
    char out[kLoadSavePathSize];
    if (LoadSave_GetSavePath(out, name) != 0) return out[0] == '\0' ? "<refused>" : "<refused, out not cleared>";
    return out;
  }
  static std::string BundlePath(const char* name) {
    char out[kLoadSavePathSize];
    if (LoadSave_GetBundlePath(out, name) != 0) return out[0] == '\0' ? "<refused>" : "<refused, out not cleared>";
    return out;
  }

  std::string root_, bundle_, save_, old_bundle_;
  const char* old_project_ = nullptr;
};

// A bundle name has its ASCII capitals lowered, its blanks turned into underscores and its
// backslashes into slashes, and is then joined to the bundle root. Names that climb with "..", are
// too long or hold malformed UTF-8 are refused whole, never shortened or repaired.
TEST_F(FileLocations, BundlePathTable) {
  const std::string longName(3000, 'a');
  const struct {
    std::string name;
    std::string expected;  // relative to the bundle unless refused
  } cases[] = {
      {"Data\\My File.TXT", "data/my_file.txt"},
      {bundle_ + "Sub/Pic.PNG", "sub/pic.png"},  // a leading bundle copy is dropped
      {"plain.png", "plain.png"},
      {"a..b/c..", "a..b/c.."},                  // dots inside names are fine
      {"../secret.txt", "<refused>"},
      {"sub/../../secret.txt", "<refused>"},
      {"sub\\..\\..\\secret.txt", "<refused>"},
      {"..", "<refused>"},
      {longName, "<refused>"},
      // Spellings of "." and "/" that decode to them must not get past the check.
      {"\xC0\xAE\xC0\xAE/secret.txt", "<refused>"},
      {".\xC0\xAE/secret.txt", "<refused>"},
      {"\xC0\xAE\xC0\xAE\xC0\xAFsecret.txt", "<refused>"},
      {"\x80.\x80./secret.txt", "<refused>"},
      {"sub/\xE0\x80\xAE\xE0\x80\xAE/x", "<refused>"},
      {"caf\xC3\xA9 Menu.PNG", "caf\xC3\xA9_menu.png"},  // well-formed text is kept
  };
  for (const auto& c : cases) {
    // The table holds names relative to the bundle, since the root differs in each run. A refusal
    // has no path and is compared as it stands.
    std::string want = c.expected == "<refused>" ? c.expected : bundle_ + c.expected;
    EXPECT_EQ(BundlePath(c.name.c_str()), want) << c.name;
  }
  EXPECT_EQ(BundlePath(nullptr), "<refused>");
}

// Unlike bundle names, save names keep their blanks: "My Save.dat" becomes "my save.dat". A path
// granted for writing keeps its spelling and place, while one below the working directory moves to
// the same relative place in the save area.
TEST_F(FileLocations, SavePathTable) {
  // Takes the path of a file and keeps its directory: ".../game/Game.unx" gives ".../game/".
  // Neither has to exist for these rules, which work on the name.
  LoadSave_SetWorkingDirectoryFromPath((root_ + "/game/Game.unx").c_str());
  const std::string wd = root_ + "/game/";
  const std::string granted = root_ + "/granted/";
  // The read grant two lines down is the counterpart: it must not let a name out of the save area
  // when the path is built for writing.
  LoadSave_AddAllowedPath(kAllowedPathsWrite, granted.c_str(), true);
  LoadSave_AddAllowedPath(kAllowedPathsRead, (root_ + "/readonly/").c_str(), true);
  const struct {
    bool asGiven;  // option bit 28
    std::string name;
    std::string expected;
  } cases[] = {
      {false, "My Save.dat", save_ + "my save.dat"},
      {false, save_ + "Slot1.DAT", save_ + "slot1.dat"},          // the save area is not doubled
      {false, wd + "Sub\\Level.TXT", save_ + "sub/level.txt"},     // re-rooted from the working dir
      {false, "/Abs/Name.txt", save_ + "/abs/name.txt"},          // stays under the save area
      {false, granted + "Picked.TXT", granted + "Picked.TXT"},     // granted for writing: as given
      {false, root_ + "/readonly/X.txt", save_ + (root_ + "/readonly/x.txt").substr(0)},
      {false, "../escape.txt", "<refused>"},
      {false, "a/../../escape.txt", "<refused>"},
      {false, wd + "../escape.txt", "<refused>"},
      {false, granted + "../escape.txt", "<refused>"},
      {false, std::string(3000, 'b'), "<refused>"},
      {true, "My Save.dat", "My Save.dat"},
      {true, "dir\\x.dat", "dir/x.dat"},
      {true, "../x.dat", "../x.dat"},  // the game turned the rules off
      // Overlong, stray and cut-short bytes are refused under every rule.
      {false, "\xC0\xAE\xC0\xAE/escape.txt", "<refused>"},
      {false, "\xC0\xAE./escape.txt", "<refused>"},
      {false, "a/\xC0\xAE\xC0\xAE/\xC0\xAE\xC0\xAE/escape.txt", "<refused>"},
      {false, "..\xC1\x9C" "escape.txt", "<refused>"},
      {false, "\xF0\x80\x80\xAE\xF0\x80\x80\xAE/escape.txt", "<refused>"},
      {false, "\xC0.\xC0./escape.txt", "<refused>"},
      {false, "name\xC3", "<refused>"},
      {false, wd + "\xC0\xAE\xC0\xAE/escape.txt", "<refused>"},
      {false, granted + "\xC0\xAE\xC0\xAE/escape.txt", "<refused>"},
      {true, "\xC0\xAE\xC0\xAE/x.dat", "<refused>"},
      {false, "\xC3\x9C" "ber.TXT", save_ + "\xC3\x9C" "ber.txt"},
      {false, "a..b.txt", save_ + "a..b.txt"},
  };
  for (const auto& c : cases) {
    // Set anew for each case, so that a case with the bit on does not change the rules for the
    // next one.
    g_Options.bits = c.asGiven ? 1ull << kOptionSavePathsAsGiven : 0;
    std::string want = c.expected;
    // A read-only grant does not count for writing: the name is put under the save area.
    if (c.name == root_ + "/readonly/X.txt") {
      std::string lowered = root_ + "/readonly/x.txt";
      // The random part of root_ can hold capitals, and the builder lowers the whole name, not
      // just its last part. The cast is needed because tolower is undefined for negative char
      // values.
      for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      // The save area itself is not lowered, only the name appended to it, so save_ goes in front
      // unchanged.
      want = save_ + lowered;
    }
    EXPECT_EQ(SavePath(c.name.c_str()), want) << c.name << " asGiven=" << c.asGiven;
  }
  EXPECT_EQ(SavePath(nullptr), "<refused>");
}

TEST_F(FileLocations, ResolveRefusesWhatTheBuildersRefuse) {
  // The file really exists one level above both the bundle and the save area. A false or null
  // result below therefore comes from refusing the name, not from a missing file.
  Put(root_ + "/secret.txt", "secret");
  for (const char* name : {"\xC0\xAE\xC0\xAE/secret.txt", ".\xC0\xAE/secret.txt", "\x80.\x80./secret.txt",
                           "../secret.txt"}) {
    char out[kLoadSavePathSize];
    EXPECT_FALSE(LoadSave_ResolveSavePath(name, out, sizeof out)) << out;
    EXPECT_FALSE(LoadSave_ResolveBundlePath(name, out, sizeof out)) << out;
    EXPECT_FALSE(LoadSave_SaveFileExists(name));
    EXPECT_FALSE(LoadSave_BundleFileExists(name));
    size_t size = 1;
    EXPECT_EQ(LoadSave_ReadSaveFile(name, &size), nullptr);
    EXPECT_EQ(LoadSave_ReadBundleFile(name, &size), nullptr);
  }
  EXPECT_EQ(Read(root_ + "/secret.txt"), "secret");
}

// A link in the save area that leads out of it is refused; one that stays inside,
// and a save area that is itself reached through a link, are followed.
TEST_F(FileLocations, LinksOutOfTheSaveAreaAreRefused) {
  // The link targets are real except "nowhere", so both cases are covered: reaching an existing
  // file outside and creating a new one there through a dangling link.
  Put(root_ + "/outside/secret.txt", "secret");
  Put(save_ + "inner/kept.txt", "kept");
  fs::create_symlink(root_ + "/outside", save_ + "out");
  fs::create_symlink(root_ + "/outside/secret.txt", save_ + "file");
  fs::create_symlink(root_ + "/nowhere", save_ + "dangling");
  fs::create_symlink(save_ + "inner", save_ + "in");
  // A link to a link: "chain" leads to "in" and then to "inner", still inside the save area, so
  // names below it are accepted.
  fs::create_symlink(save_ + "in", save_ + "chain");
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"out", "<refused>"},
      {"out/secret.txt", "<refused>"},
      {"out/new/deeper.txt", "<refused>"},
      {"file", "<refused>"},
      {"dangling", "<refused>"},
      {"dangling/new.txt", "<refused>"},
      {"in/kept.txt", save_ + "in/kept.txt"},
      {"chain/new.txt", save_ + "chain/new.txt"},
      {"fresh/new.txt", save_ + "fresh/new.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(SavePath(c.name), c.expected) << c.name;
  // The write, delete and read calls must apply the same refusal as the path builder. The two
  // checks after them show that nothing outside was changed or created.
  EXPECT_FALSE(LoadSave_WriteSaveFile("out/secret.txt", "x", 1));
  EXPECT_FALSE(LoadSave_DeleteSaveFile("file"));
  EXPECT_EQ(LoadSave_ReadSaveFile("file", nullptr), nullptr);
  EXPECT_EQ(Read(root_ + "/outside/secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(root_ + "/nowhere"));

  // Here the save area's own path is a link. The inside test has to compare resolved places, since
  // the spelling "save-alias" never matches the real directory "save".
  fs::create_symlink(save_, root_ + "/save-alias");
  LoadSave_SetSaveArea((root_ + "/save-alias/").c_str());
  EXPECT_TRUE(LoadSave_WriteSaveFile("via alias.txt", "y", 1));
  EXPECT_EQ(Read(save_ + "via alias.txt"), "y");
}

TEST_F(FileLocations, DeletingALinkedTreeRemovesOnlyTheLink) {
  Put(root_ + "/outside/keep.txt", "keep");
  fs::create_symlink(root_ + "/outside", root_ + "/link");
  EXPECT_TRUE(File_DeleteDirectoryTree((root_ + "/link").c_str()));
  // symlink_status looks at the link itself. A plain exists would follow it and report on the
  // target instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/link")));
  EXPECT_EQ(Read(root_ + "/outside/keep.txt"), "keep");
}

// The project name comes from the game file; a damaged one must not move the save
// area, the cache or the temporary directory out of their parents.
TEST_F(FileLocations, AProjectNameThatIsNoSingleDirectoryNameIsNotUsed) {
  EnvGuard home("HOME", (root_ + "/home").c_str());
  EnvGuard xdg("XDG_CACHE_HOME", (root_ + "/cache").c_str());
  // "../../escaped" below home/.config would land directly in root_, which the check after the
  // loop looks for.
  for (const char* project : {"../../escaped", "a/b", "..", ".", "bad\xC0\xAE"}) {
    g_GameHeader.projectName = project;
    // Passing null forgets the current area, so the next LoadSave_GetSaveArea derives it again
    // from HOME and the project name. The cache directory needs its own reset for the same reason.
    LoadSave_SetSaveArea(nullptr);
    Platform_ResetCacheDirectory();
    // The two report failure differently: the save area as an empty string, the cache directory as
    // null.
    EXPECT_STREQ(LoadSave_GetSaveArea(), "") << project;
    EXPECT_EQ(Platform_GetCacheDirectory(), nullptr) << project;
  }
  EXPECT_FALSE(fs::exists(root_ + "/escaped"));
  EXPECT_FALSE(fs::exists(root_ + "/b"));
  // The temporary directory falls back to the default name.
  Platform_CreateTempDirectory();
  ASSERT_NE(Platform_GetTempDirectory(), nullptr);
  // rfind with start position 0 can match only at the beginning, so this is a "starts with" test.
  // The name in force is still the last bad one of the loop.
  EXPECT_EQ(std::string(Platform_GetTempDirectory()).rfind("/tmp/Corvantis.", 0), 0u) << Platform_GetTempDirectory();
  // The directory lies in /tmp outside root_, so removing root_ in TearDown would not take it
  // away.
  Platform_RemoveTempDirectory();
  // Letters outside ASCII are accepted when well formed, and the directory keeps the name's
  // capitals and blank, unlike a save file's name.
  g_GameHeader.projectName = "Caf\xC3\xA9 Game";
  LoadSave_SetSaveArea(nullptr);
  EXPECT_EQ(std::string(LoadSave_GetSaveArea()), root_ + "/home/.config/Caf\xC3\xA9 Game//");
  // Forgets the area made from this test's HOME before the guards restore the real one.
  LoadSave_SetSaveArea(nullptr);
}

// With an empty save area nothing is put in front of a name, so an absolute one would reach the
// real file at that path. Relative names still pass, lowered as usual.
TEST_F(FileLocations, WithoutHomeTheSaveAreaIsEmptyAndAbsoluteNamesAreRefused) {
  EnvGuard home("HOME", nullptr);
  LoadSave_SetSaveArea(nullptr);
  g_GameHeader.projectName = "Proj";
  EXPECT_STREQ(LoadSave_GetSaveArea(), "");
  EXPECT_EQ(SavePath("Name.TXT"), "name.txt");
  EXPECT_EQ(SavePath("/etc/passwd"), "<refused>");
  EXPECT_EQ(SavePath("../x"), "<refused>");
}

TEST_F(FileLocations, SaveAreaIsMadeUnderHomeOnFirstUse) {
  EnvGuard home("HOME", (root_ + "/home").c_str());
  LoadSave_SetSaveArea(nullptr);
  g_GameHeader.projectName = nullptr;
  EXPECT_STREQ(LoadSave_GetSaveArea(), "");  // no project name yet: tried again later
  // No reset lies between the two calls, so the empty answer given without a project name must not
  // be remembered.
  g_GameHeader.projectName = "Proj";
  EXPECT_EQ(std::string(LoadSave_GetSaveArea()), root_ + "/home/.config/Proj//");
  EXPECT_TRUE(File_IsDirectory((root_ + "/home/.config/Proj").c_str()));
}

// Resolving looks for a file that exists, where the path builders only work out a name. Two files
// have capitals on disk and are found as spelled; the other two are found through the lowered
// form.
TEST_F(FileLocations, ResolveTriesTheExactSpellingThenTheLoweredOne) {
  Put(bundle_ + "Caps.TXT", "exact");
  Put(bundle_ + "data/my_file.txt", "lowered");
  Put(save_ + "Saved Game.DAT", "exact save");
  Put(save_ + "other_save.dat", "lowered save");
  char out[kLoadSavePathSize];
  EXPECT_TRUE(LoadSave_ResolveBundlePath("Caps.TXT", out, sizeof out));
  EXPECT_EQ(std::string(out), bundle_ + "Caps.TXT");
  EXPECT_TRUE(LoadSave_ResolveBundlePath("Data\\My File.TXT", out, sizeof out));
  EXPECT_EQ(std::string(out), bundle_ + "data/my_file.txt");
  EXPECT_FALSE(LoadSave_ResolveBundlePath("missing.txt", out, sizeof out));
  // This name leads back to a file that exists in the bundle, and is still refused for its "..".
  EXPECT_FALSE(LoadSave_ResolveBundlePath("../bundle/Caps.TXT", out, sizeof out));
  EXPECT_TRUE(LoadSave_ResolveSavePath("Saved Game.DAT", out, sizeof out));
  EXPECT_EQ(std::string(out), save_ + "Saved Game.DAT");
  // The blank matches an underscore here, so "Other Save.DAT" finds "other_save.dat", although
  // LoadSave_GetSavePath keeps blanks when it lowers a name.
  EXPECT_TRUE(LoadSave_ResolveSavePath("Other Save.DAT", out, sizeof out));
  EXPECT_EQ(std::string(out), save_ + "other_save.dat");
  // Far too short for the full path. The call must fail and leave an empty string rather than a
  // cut path that could name another file.
  char small[8];
  EXPECT_FALSE(LoadSave_ResolveBundlePath("Caps.TXT", small, sizeof small));  // never written past
  EXPECT_STREQ(small, "");
}

TEST_F(FileLocations, ReadFileGivesTheBytesWithATerminator) {
  Put(bundle_ + "empty.bin", "");
  // The length is given because the text holds a zero byte; without it the string would end after
  // "ab".
  Put(bundle_ + "five.bin", std::string("ab\0cd", 5));
  size_t size = 99;
  // An empty file gives a block with size 0, while null is kept for failure, so callers must test
  // the pointer and not the size. The caller owns the block and frees it with MemoryManager::Free.
  char* block = LoadSave_ReadBundleFile("empty.bin", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(block[0], '\0');
  MemoryManager::Free(block);
  block = LoadSave_ReadBundleFile("Five.BIN", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block, size), std::string("ab\0cd", 5));
  EXPECT_EQ(block[5], '\0');
  MemoryManager::Free(block);
  EXPECT_EQ(LoadSave_ReadBundleFile("missing.bin", &size), nullptr);
  // The size still held 5 from the read before, so 0 here shows that a failed read clears it.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(LoadSave_ReadFile(bundle_.c_str(), &size), nullptr);  // a directory
}

TEST_F(FileLocations, SaveFilesWriteReadAndDelete) {
  const std::string text = "line one\nline two";
  // The directory "slots" does not exist yet; writing a save file makes it. The directory part of
  // the name is lowered along with the file name.
  ASSERT_TRUE(LoadSave_WriteSaveFile("Slots/Slot One.SAV", text.data(), text.size()));
  EXPECT_EQ(Read(save_ + "slots/slot one.sav"), text);
  EXPECT_TRUE(LoadSave_SaveFileExists("slots/SLOT ONE.sav"));
  size_t size = 0;
  char* block = LoadSave_ReadSaveFile("Slots/Slot One.SAV", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block, size), text);
  MemoryManager::Free(block);
  // Replacing keeps only the new bytes, and leaves no temporary file behind.
  ASSERT_TRUE(LoadSave_WriteSaveFile("Slots/Slot One.SAV", "x", 1));
  EXPECT_EQ(Read(save_ + "slots/slot one.sav"), "x");
  // One entry means that neither a temporary file nor a second spelling of the name is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(save_ + "slots"), fs::directory_iterator()), 1);
  EXPECT_TRUE(LoadSave_DeleteSaveFile("slots/slot one.sav"));
  EXPECT_FALSE(LoadSave_SaveFileExists("slots/slot one.sav"));
  // Deleting a file that is already gone reports false, so true means that a file was removed.
  EXPECT_FALSE(LoadSave_DeleteSaveFile("slots/slot one.sav"));
}

TEST_F(FileLocations, RefusedOrFailedWritesLeaveFilesAlone) {
  EXPECT_FALSE(LoadSave_WriteSaveFile("../outside.txt", "x", 1));
  EXPECT_FALSE(fs::exists(root_ + "/outside.txt"));
  EXPECT_FALSE(LoadSave_DeleteSaveFile("../bundle/keep.txt"));
  // A directory in the way: the write fails and the directory's file survives.
  Put(save_ + "taken/inner.txt", "old");
  // The name is valid and passes the path rules; the failure comes from the file system, because a
  // file cannot take the place of a directory with contents.
  EXPECT_FALSE(LoadSave_WriteSaveFile("taken", "new", 3));
  EXPECT_EQ(Read(save_ + "taken/inner.txt"), "old");
}

TEST_F(FileLocations, CreateDirectoryMakesEveryParent) {
  EXPECT_TRUE(File_CreateDirectory((root_ + "/a/b/c/").c_str()));
  EXPECT_TRUE(File_IsDirectory((root_ + "/a").c_str()));
  EXPECT_TRUE(File_IsDirectory((root_ + "/a/b/c").c_str()));
  // An existing directory counts as success, so callers need not test for it first. A file in the
  // place of a parent is a failure, as the "/file/sub" case shows.
  EXPECT_TRUE(File_CreateDirectory((root_ + "/a/b").c_str()));  // exists already
  EXPECT_FALSE(File_CreateDirectory(""));
  EXPECT_FALSE(File_CreateDirectory(nullptr));
  Put(root_ + "/file", "x");
  EXPECT_FALSE(File_CreateDirectory((root_ + "/file/sub").c_str()));
  EXPECT_FALSE(File_IsDirectory((root_ + "/file").c_str()));
}

// A runner that ends through exit() (a game file it cannot read) skips the
// shutdown walk: its temporary directory must not stay behind in /tmp.
TEST_F(FileLocations, TemporaryDirectoryGoesWhenTheProcessExitsWithoutShutdown) {
  g_GameHeader.projectName = "OrvTempExit";
  // The child's directory name holds a random part the parent cannot work out, so the child sends
  // it through this pipe.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    Platform_CreateTempDirectory();
    const char* temp = Platform_GetTempDirectory();
    const std::string dir = temp != nullptr ? temp : "";
    Put(dir + "left.txt", "x");
    // _exit ends the child without running exit handlers, so a failed write shows up as a missing
    // name in the parent, not as a passed test.
    if (::write(fds[1], dir.c_str(), dir.size()) != ssize_t(dir.size())) ::_exit(2);
    ::close(fds[1]);
    // exit runs exit handlers and static destructors, which _exit would skip. No call removes the
    // directory here, so its removal has to happen on that way out.
    std::exit(1);
  }
  ::close(fds[1]);
  char buffer[512] = {};
  // The parent has closed its own write end, so this returns 0 instead of waiting forever if the
  // child ends without writing. One byte less than the buffer leaves room for the terminator.
  const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
  ::close(fds[0]);
  // The child must have ended before the directory is looked for, since it is removed during the
  // child's exit. Waiting also clears the finished process away.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_GT(n, 0);
  const std::string dir(buffer, size_t(n));
  EXPECT_EQ(dir.rfind("/tmp/OrvTempExit.", 0), 0u) << dir;
  EXPECT_FALSE(fs::exists(dir)) << dir;
}

TEST_F(FileLocations, TemporaryDirectoryIsMadeGrantedAndRemovedWithItsContents) {
  g_GameHeader.projectName = "OrvTempTest";
  Platform_CreateTempDirectory();
  const char* temp = Platform_GetTempDirectory();
  ASSERT_NE(temp, nullptr);
  // Copied, because removing the directory also drops the stored path, and the name is still
  // needed afterwards.
  std::string dir = temp;
  EXPECT_EQ(dir.rfind("/tmp/OrvTempTest.", 0), 0u);
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(LoadSave_IsPathAllowed(kAllowedPathsWrite, (dir + "x.txt").c_str()));
  EXPECT_TRUE(LoadSave_IsPathAllowed(kAllowedPathsRead, (dir + "x.txt").c_str()));
  // A file there is written as given (granted for writing).
  EXPECT_EQ(SavePath((dir + "Out.TXT").c_str()), dir + "Out.TXT");
  Put(dir + "top.txt", "1");
  Put(dir + "n1/n2/deep.txt", "2");
  fs::create_symlink(root_, dir + "link");  // a link is removed, never followed
  Platform_RemoveTempDirectory();
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(Platform_GetTempDirectory(), nullptr);
  // The link removed above pointed at root_, so the bundle would be gone if removal had followed
  // it.
  EXPECT_TRUE(fs::exists(bundle_));
}

TEST_F(FileLocations, CacheDirectoryFromTheEnvironment) {
  g_GameHeader.projectName = "Proj";
  {
    EnvGuard xdg("XDG_CACHE_HOME", (root_ + "/xdg").c_str());
    // With the grants cleared first, the two grants found below can only come from
    // Platform_GetCacheDirectory itself.
    LoadSave_ClearAllowedPaths();
    Platform_ResetCacheDirectory();
    const char* cache = Platform_GetCacheDirectory();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(std::string(cache), root_ + "/xdg/Proj/");
    EXPECT_TRUE(File_IsDirectory(cache));
    // Readable and writable outside the save area: a file there is written as given.
    EXPECT_TRUE(LoadSave_IsPathAllowed(kAllowedPathsRead, (std::string(cache) + "a.txt").c_str()));
    EXPECT_TRUE(LoadSave_IsPathAllowed(kAllowedPathsWrite, (std::string(cache) + "a.txt").c_str()));
    EXPECT_EQ(SavePath((std::string(cache) + "Out.TXT").c_str()), std::string(cache) + "Out.TXT");
  }
  {
    // An empty XDG_CACHE_HOME counts as not set, so the path falls back to ".cache" under HOME.
    // The reset below makes the next call read the changed environment.
    EnvGuard xdg("XDG_CACHE_HOME", "");
    EnvGuard home("HOME", (root_ + "/home").c_str());
    Platform_ResetCacheDirectory();
    const char* cache = Platform_GetCacheDirectory();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(std::string(cache), root_ + "/home/.cache/Proj/");
  }
  {
    // With neither variable there is no base for the path: the result is null, not a directory
    // relative to the current one.
    EnvGuard xdg("XDG_CACHE_HOME", nullptr);
    EnvGuard home("HOME", nullptr);
    Platform_ResetCacheDirectory();
    EXPECT_EQ(Platform_GetCacheDirectory(), nullptr);
  }
  g_GameHeader.projectName = "";
  Platform_ResetCacheDirectory();
  EXPECT_EQ(Platform_GetCacheDirectory(), nullptr);
}

// Both slashes separate parts, and the extension runs from the last dot of the file name:
// "file.tar.gz" gives ".gz", while the dot in "dir.d/file" belongs to the directory and gives
// none.
TEST(PathHelpers, NameParts) {
  const struct {
    const char* path;
    const char* dirKeep;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"a/b/file.txt", "a/b/", "a/b", "file.txt", ".txt"},
      {"a\\b\\file.tar.gz", "a\\b\\", "a\\b", "file.tar.gz", ".gz"},
      {"file", "", "", "file", ""},
      {"dir.d/file", "dir.d/", "dir.d", "file", ""},
      {"/\xC3\xA9t\xC3\xA9/x.y", "/\xC3\xA9t\xC3\xA9/", "/\xC3\xA9t\xC3\xA9", "x.y", ".y"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // The flag decides whether the closing separator stays: "a/b/" or "a/b". These helpers return
    // a block the caller must free, even when the text is empty.
    char* s = Path_GetDirectory(c.path, true);
    EXPECT_STREQ(s, c.dirKeep) << c.path;
    MemoryManager::Free(s);
    s = Path_GetDirectory(c.path, false);
    EXPECT_STREQ(s, c.dir) << c.path;
    MemoryManager::Free(s);
    s = Path_GetFileName(c.path);
    EXPECT_STREQ(s, c.name) << c.path;
    MemoryManager::Free(s);
    s = Path_GetExtension(c.path);
    EXPECT_STREQ(s, c.ext) << c.path;
    MemoryManager::Free(s);
    s = Path_GetDrive(c.path);
    EXPECT_STREQ(s, c.path);
    MemoryManager::Free(s);
  }
}

// The accented capital keeps its bytes, since lowering works on A to Z alone. The second argument
// turns lowering on, the third turns blanks into underscores.
TEST(PathHelpers, LowerCasingOnlyTouchesAsciiCapitals) {
  EXPECT_EQ(Path_Normalise("AbC \xC3\x89\\Z", true, false), "abc \xC3\x89/z");
  EXPECT_EQ(Path_Normalise("A B", true, true), "a_b");
  EXPECT_EQ(Path_Normalise("A B", false, false), "A B");
}

}  // namespace
