// A built game whose own code sets an alarm loads, runs its frames and sees the
// alarm event fire, counted down one step per frame.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "runtime/platform/gamedata/layout.h"
#include "tests/support/temp_dir.h"
#include "tools/builder/builder.h"

namespace {

std::string Print(const std::string& text) {
  return "push.s \"" + text + "\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n";
}

// One instance: its create event sets alarm 0 to 3 frames and prints what
// alarm_get reads back (and what it reads for an index out of range); every step
// prints "step"; the alarm prints and ends the game.
std::vector<uint8_t> AlarmGame() {
  orvbuild::GameFileBuilder b;
  const int create = b.add_bytecode("obj_timer_create",
                                    "push.d 3\nconv.d.v\npush.d 0\nconv.d.v\ncall.i alarm_set 2\npopz.v\n"
                                    "push.d 0\nconv.d.v\ncall.i alarm_get 1\ncall.i string 1\n" +
                                        Print("alarm 0 reads:") + "call.i show_debug_message 1\npopz.v\n" +
                                        "push.d 12\nconv.d.v\ncall.i alarm_get 1\ncall.i string 1\n" +
                                        Print("alarm 12 reads:") + "call.i show_debug_message 1\npopz.v\nexit.e\n");
  const int step = b.add_bytecode("obj_timer_step", Print("step") + "exit.e\n");
  const int alarm = b.add_bytecode("obj_timer_alarm0", Print("alarm fired") + "call.i game_end 0\npopz.v\nexit.e\n");
  b.add_object(0, "obj_timer");
  b.object(0).on(gamedata::EV_CREATE, 0, create).on(gamedata::EV_STEP, 0, step).on(gamedata::EV_ALARM, 0, alarm);
  b.add_room(0, "room_timer", 64, 64).place(0, 8, 8);
  return b.build();
}

TEST(AlarmGame, TheAlarmSetByTheGameFiresOnItsThirdFrame) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (scripts/test-env)";
  TempDir dir("orv_alarm");
  ASSERT_FALSE(dir.Path().empty());
  const std::string game = dir.Path() + "/alarm.orv";
  const std::vector<uint8_t> bytes = AlarmGame();
  std::ofstream(game, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  std::string out;
  EXPECT_EQ(RunProgram("-headless -game " + game, &out), 0) << out;
  EXPECT_EQ(out.find("Unable to find function"), std::string::npos) << out;
  // Printed values follow their labels (show_debug_message prints each in turn).
  EXPECT_NE(out.find("alarm 0 reads:\n3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("alarm 12 reads:\n-1\n"), std::string::npos) << out;
  const size_t fired = out.find("alarm fired");
  ASSERT_NE(fired, std::string::npos) << out;
  EXPECT_EQ(out.find("alarm fired", fired + 1), std::string::npos) << "fired twice:\n" << out;
  // Set to 3 in the create event: counted down in frames 1, 2 and 3, it fires
  // in the third frame before that frame's step.
  size_t steps = 0;
  for (size_t at = out.find("step\n"); at != std::string::npos && at < fired; at = out.find("step\n", at + 1)) ++steps;
  EXPECT_EQ(steps, 2u) << out;
}

}  // namespace
