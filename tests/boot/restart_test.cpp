// Games that start, stop and start again in one process: two different games with
// rooms, layers, tilemaps and instances run one after the other (-exit) must start
// exactly as each does alone, without a sanitizer report; a game that cannot be
// loaded hands over to the next one and the process ends with status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/audio/device/pulse_connection.h"
#include "tests/boot/boot_games.h"
#include "tests/boot/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using bootgames::Joined;
using bootgames::RunnerRun;
using bootgames::RunRunner;
using bootgames::WriteFile;

class Restart : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runner's window opens on the test display, -headless or not.
    if (!HaveDisplay()) GTEST_SKIP() << "needs a display (scripts/test-env)";
    // The runner runs in a fork of this process, which must hold no PulseAudio
    // connection of its own (an earlier test's game in this process): the child
    // cannot use or end a connection whose thread stayed behind. ctest runs the
    // suite in a process of its own.
    if (PulseAudio_IsReady()) GTEST_SKIP() << "this process holds a PulseAudio connection a forked runner cannot share";
    m_dir = m_temp.Path();
    ASSERT_FALSE(m_dir.empty());
    m_a = WriteFile(m_dir + "/a.unx", bootgames::GameA());
    m_b = WriteFile(m_dir + "/b.unx", bootgames::GameB());
  }

  RunnerRun Run(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-headless"};
    all.insert(all.end(), args.begin(), args.end());
    return RunRunner(m_dir, all);
  }

  TempDir m_temp{"orv_restart"};
  std::string m_dir, m_a, m_b;
};

TEST_F(Restart, EachGameAloneWalksItsRoomsAndEnds) {
  const RunnerRun a = Run({"-game", m_a});
  ASSERT_EQ(a.status, 0) << a.log;
  // The header's instance counter is applied: instances made at run time take
  // the numbers after the rooms' (100001 to 100005).
  const std::vector<std::string> firstRoom = {
      "create 100001 obj_actor",
      "create 100002 obj_actor",
      "room a_first caption Game A",
      "instances 100001 100002 100003",
  };
  ASSERT_GE(a.lines.size(), firstRoom.size()) << a.log;
  EXPECT_EQ(std::vector<std::string>(a.lines.begin(), a.lines.begin() + 4), firstRoom);
  auto has = [](const RunnerRun& r, const std::string& line) {
    return std::find(r.lines.begin(), r.lines.end(), line) != r.lines.end();
  };
  EXPECT_TRUE(has(a, "create 100006 obj_marker") || has(a, "made instance 100006")) << a.log;
  EXPECT_TRUE(has(a, "external_call absent")) << a.log;  // the store flag of its header
  EXPECT_TRUE(has(a, "sleep margin 3 speed 60")) << a.log;
  EXPECT_TRUE(has(a, "room a_second caption Game A")) << a.log;

  const RunnerRun b = Run({"-game", m_b});
  ASSERT_EQ(b.status, 0) << b.log;
  EXPECT_TRUE(has(b, "room b_only caption Game B")) << b.log;
  EXPECT_TRUE(has(b, "external_call registered")) << b.log;
  EXPECT_TRUE(has(b, "sleep margin 10 speed 30")) << b.log;
  EXPECT_TRUE(has(b, "room b_last caption Game B")) << b.log;
}

// The second game of a process sees nothing of the first: not its names, ids,
// layers, pending game end, store flag, sleep margin or caption.
TEST_F(Restart, TwoGamesInOneProcessStartAsEachAlone) {
  const RunnerRun a = Run({"-game", m_a});
  const RunnerRun b = Run({"-game", m_b});
  ASSERT_EQ(a.status, 0) << a.log;
  ASSERT_EQ(b.status, 0) << b.log;
  const RunnerRun ab = Run({"-game", m_a, "-exit", m_b});
  EXPECT_EQ(ab.status, 0) << ab.log;
  EXPECT_EQ(ab.lines, Joined(a.lines, b.lines)) << ab.log;
  const RunnerRun ba = Run({"-game", m_b, "-exit", m_a});
  EXPECT_EQ(ba.status, 0) << ba.log;
  EXPECT_EQ(ba.lines, Joined(b.lines, a.lines)) << ba.log;
}

// A game without a header after one with a caption: the caption of the first
// game's data (freed with it) is not what the second one sees.
TEST_F(Restart, AGameWithoutHeaderDoesNotSeeTheCaptionOfTheOneBefore) {
  const std::string c = WriteFile(m_dir + "/c.unx", bootgames::GameWithoutHeader());
  const RunnerRun alone = Run({"-game", c});
  ASSERT_EQ(alone.status, 0) << alone.log;
  EXPECT_EQ(alone.lines, std::vector<std::string>{"global script, caption (none)"}) << alone.log;
  const RunnerRun after = Run({"-game", m_a, "-exit", c});
  EXPECT_EQ(after.status, 0) << after.log;
  ASSERT_FALSE(after.lines.empty()) << after.log;
  EXPECT_EQ(after.lines.back(), "global script, caption (none)") << after.log;
}

// A game that cannot load still hands over to its "-exit" game, which starts as
// it does alone; the process keeps status 1 for the failure.
TEST_F(Restart, AGameThatCannotLoadHandsOverToTheExitGameAndTheProcessEndsWithStatusOne) {
  // A chunk no area reads: the load fails ("Failed to load the game").
  std::vector<uint8_t> damaged = bootgames::GameA();
  bootgames::RenameChunk(damaged, gamedata::TAG_OBJT, gamedata::MakeTag('Z', 'Z', 'Z', 'Z'));
  const std::string bad = WriteFile(m_dir + "/bad.unx", damaged);
  const RunnerRun b = Run({"-game", m_b});
  ASSERT_EQ(b.status, 0) << b.log;
  const RunnerRun r = Run({"-game", bad, "-exit", m_b});
  EXPECT_EQ(r.status, 1) << r.log;
  EXPECT_NE(r.log.find("unknown Chunk ZZZZ"), std::string::npos) << r.log;
  const size_t failed = r.log.find("Failed to load the game\n");
  ASSERT_NE(failed, std::string::npos) << r.log;
  EXPECT_LT(failed, r.log.find("game: ")) << r.log;  // the failure came first
  EXPECT_EQ(r.lines, b.lines) << r.log;
  // Status 1 is also what a sanitizer report ends with: there must be none.
  EXPECT_EQ(r.log.find("Sanitizer"), std::string::npos) << r.log;
}

}  // namespace
