// Granted paths: directories hold what lies beneath them, files only themselves,
// case does not matter, and ".." cannot climb out of a granted directory.
#include <gtest/gtest.h>

#include "runtime/input/allowed_paths.h"

namespace {

TEST(AllowedPaths, MatchingTable) {
  LoadSave_ClearAllowedPaths();
  LoadSave_AddAllowedPath(kAllowedPathsRead, "/tmp/Game.x1/", true);
  LoadSave_AddAllowedPath(kAllowedPathsRead, "/srv/data", true);
  LoadSave_AddAllowedPath(kAllowedPathsRead, "/home/p/notes.txt", false);
  const struct {
    const char* path;
    bool allowed, inDirectory;
  } cases[] = {
      {"/TMP/game.X1/save.dat", true, true},
      {"/tmp/Game.x1/a/b/c.txt", true, true},
      {"/tmp/Game.x1/../../etc/passwd", false, false},  // climbs out
      {"/tmp/Game.x1/sub/../ok.txt", true, true},
      {"/tmp/Game.x1/./x", true, true},
      {"/tmp//Game.x1//x", true, true},
      {"/srv/data/level.json", true, true},
      {"/srv/data", true, true},
      {"/srv/database/secret", false, false},  // a sibling with the same start
      {"/home/p/notes.txt", true, false},
      {"/home/P/NOTES.TXT", true, false},
      {"/home/p/notes.txt.bak", false, false},
      {"/home/p/x/../notes.txt", true, false},
      {"relative/path", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadSave_IsPathAllowed(kAllowedPathsRead, c.path), c.allowed) << c.path;
    EXPECT_EQ(LoadSave_IsPathInAllowedDirectory(kAllowedPathsRead, c.path), c.inDirectory) << c.path;
    EXPECT_FALSE(LoadSave_IsPathAllowed(kAllowedPathsWrite, c.path)) << c.path;  // the other list is empty
  }
  EXPECT_FALSE(LoadSave_IsPathAllowed(7, "/tmp/Game.x1/x"));
  EXPECT_FALSE(LoadSave_IsPathAllowed(kAllowedPathsRead, nullptr));
  LoadSave_ClearAllowedPaths();
}

}  // namespace
