// Damaged game data whose room, view, port or window sizes lie at the ends of
// the 32-bit range: the built runner reads each file, draws its frames and ends
// the game as the game asks, with no arithmetic beyond the integer range (the
// sanitizer build stops at any) and, for a window size no window can have, the
// loader's message for damaged data.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "run_program.h"
#include "runtime/platform/gamedata/layout.h"
#include "tests/support/temp_dir.h"
#include "tools/builder/builder.h"

namespace {

// One instance whose create event sets alarm 0 to 3 frames; the alarm ends the
// game, so the runner draws a few frames of the room first. The room has a view
// (enabled or not) whose record the damage may change.
std::vector<uint8_t> EndingGame(bool views) {
  orvbuild::GameFileBuilder b;
  const int create = b.add_bytecode("obj_end_create",
                                    "push.d 3\nconv.d.v\npush.d 0\nconv.d.v\ncall.i alarm_set 2\npopz.v\nexit.e\n");
  const int alarm = b.add_bytecode("obj_end_alarm0",
                                   "push.s \"frames drawn\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n"
                                   "call.i game_end 0\npopz.v\nexit.e\n");
  b.add_object(0, "obj_end");
  b.object(0).on(gamedata::EV_CREATE, 0, create).on(gamedata::EV_ALARM, 0, alarm);
  b.header().window_width = 320;
  b.header().window_height = 240;
  orvbuild::Room& room = b.add_room(0, "room_end", 64, 64);
  room.place(0, 8, 8);
  room.add_view().enabled = views;
  return b.build();
}

uint32_t U32At(const std::vector<uint8_t>& file, size_t at) {
  uint32_t v;
  std::memcpy(&v, file.data() + at, 4);
  return v;
}
void Put(std::vector<uint8_t>& file, size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); }
size_t ChunkData(const std::vector<uint8_t>& file, uint32_t tag) {
  for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(file)) {
    if (c.tag == tag) return c.offset + 8;
  }
  return 0;
}
// The first room's record, and its first view's.
size_t RoomRecord(const std::vector<uint8_t>& file) { return U32At(file, ChunkData(file, gamedata::TAG_ROOM) + 4); }
size_t ViewRecord(const std::vector<uint8_t>& file) { return U32At(file, U32At(file, RoomRecord(file) + 44) + 4); }

TEST(DamagedSizes, TheRunnerDrawsAndEndsWhateverSizesTheFileGives) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (scripts/test-env)";
  TempDir dir("orv_damaged_sizes");
  ASSERT_FALSE(dir.Path().empty());
  using File = std::vector<uint8_t>;
  const uint32_t lowest = 0x80000000u, greatest = 0x7FFFFFFFu;
  const struct {
    const char* name;
    bool views;
    std::function<void(File&)> damage;
    bool reported;  // the loader names the damage
  } cases[] = {
      // The room record: width at 8, height at 12.
      {"a room of the lowest height", false, [&](File& f) { Put(f, RoomRecord(f) + 12, lowest); }, false},
      {"a room of the lowest width", false, [&](File& f) { Put(f, RoomRecord(f) + 8, lowest); }, false},
      {"a room of the greatest size", false,
       [&](File& f) { Put(f, RoomRecord(f) + 8, greatest), Put(f, RoomRecord(f) + 12, greatest); }, false},
      // The game header's window size.
      {"a window wider than a size can be", false,
       [&](File& f) { Put(f, ChunkData(f, gamedata::TAG_GEN8) + gamedata::GEN8_WINDOW_WIDTH, 0x80000140u); }, true},
      {"a window of the greatest height", false,
       [&](File& f) { Put(f, ChunkData(f, gamedata::TAG_GEN8) + gamedata::GEN8_WINDOW_HEIGHT, 0xFFFFFFFFu); }, true},
      {"a window no window can have", false,
       [&](File& f) {
         Put(f, ChunkData(f, gamedata::TAG_GEN8) + gamedata::GEN8_WINDOW_WIDTH, greatest);
         Put(f, ChunkData(f, gamedata::TAG_GEN8) + gamedata::GEN8_WINDOW_HEIGHT, greatest);
       },
       true},
      // A view record: view x, y, w, h at 4..16, port x, y, w, h at 20..32.
      {"ports at the ends of the range", true,
       [&](File& f) {
         const size_t v = ViewRecord(f);
         Put(f, v + 20, greatest), Put(f, v + 28, greatest), Put(f, v + 24, lowest), Put(f, v + 32, lowest);
       },
       false},
      {"ports of the lowest size", true,
       [&](File& f) { Put(f, ViewRecord(f) + 28, lowest), Put(f, ViewRecord(f) + 32, lowest); }, false},
      {"views at the ends of the range", true,
       [&](File& f) {
         const size_t v = ViewRecord(f);
         Put(f, v + 4, lowest), Put(f, v + 8, lowest), Put(f, v + 12, greatest), Put(f, v + 16, greatest);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File bytes = EndingGame(c.views);
    c.damage(bytes);
    const std::string game = dir.Path() + "/damaged.orv";
    std::ofstream(game, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string out;
    EXPECT_EQ(RunProgram("-headless -game " + game, &out), 0) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_NE(out.find("frames drawn"), std::string::npos) << out;
    EXPECT_EQ(out.find("Damaged game data: the window size") != std::string::npos, c.reported) << out;
  }
}

}  // namespace
