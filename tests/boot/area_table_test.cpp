// The area table: every chunk the data files carry has one reader, every area that
// starts or loads also shuts down, and one pass of a real game through the table's
// walks leaves nothing of the game behind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/boot/area_table.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/boot/startup.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"
#include "runtime/run/layer.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/script_table.h"
#include "runtime/value/function_registry.h"
#include "tests/boot/boot_games.h"

namespace {

TEST(AreaTable, EveryChunkTheBuilderWritesHasExactlyOneReader) {
  std::map<std::pair<uint32_t, ChunkPhase>, std::vector<std::string>> readers;
  for (const AreaEntry& area : Boot_Areas()) {
    for (const AreaChunk& chunk : area.chunks) readers[{chunk.tag, chunk.phase}].push_back(area.name);
  }
  for (const auto& [key, areas] : readers) {
    EXPECT_EQ(areas.size(), 1u) << GameData_TagText(key.first).text << " is read by " << areas.size() << " areas";
  }
  for (uint32_t tag : gamedata::WRITE_ORDER) {
    EXPECT_NE(Boot_FindChunk(tag, ChunkPhase::Load), nullptr) << GameData_TagText(tag).text;
  }
  // The chunks the window and the builtins need come before the load.
  for (uint32_t tag : {gamedata::TAG_GEN8, gamedata::TAG_CODE, gamedata::TAG_STRG, gamedata::TAG_VARI,
                       gamedata::TAG_EXTN}) {
    const AreaChunk* early = Boot_FindChunk(tag, ChunkPhase::PreScan);
    ASSERT_NE(early, nullptr) << GameData_TagText(tag).text;
    EXPECT_NE(early->read, nullptr) << GameData_TagText(tag).text;
  }
}

// What an area starts or loads, the same area frees: a row with a start, a load
// step or chunk readers but no shutdown would leave its tables behind.
TEST(AreaTable, EveryAreaThatStartsOrLoadsShutsDown) {
  for (const AreaEntry& area : Boot_Areas()) {
    const bool makes = area.start != nullptr || area.beginLoad != nullptr || !area.chunks.empty();
    if (makes) {
      EXPECT_NE(area.shutdown, nullptr) << area.name;
    }
  }
}

class AreaPass : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CommandLine.headless = true;
    CompiledCode_SetModule(bootgames::Module());
    m_file = bootgames::GameA();
  }
  void TearDown() override { CompiledCode_SetModule(nullptr); }

  // Start, load and run the first room of game A, as a pass of the runner does.
  void StartGame() {
    Boot_StartAreas();
    CompiledCode_InitLink(&m_link);
    GameData_SetLink(&m_link);
    m_block = m_file;
    ASSERT_TRUE(LoadGameData_PreScan(m_block.data(), m_block.size()));
    ASSERT_TRUE(LoadGameData_ProcessChunks(m_block.data(), m_block.size()));
    ASSERT_TRUE(PrepareGame());
    g_GameRunning = true;
    ASSERT_TRUE(Run_Init(false));
  }
  void EndGame() {
    Run_End();
    Runner_Shutdown();
    Boot_ResetAreas();
  }

  // A builtin called as a script calls it; its result as a number (-1 when it raised).
  static double Call(const char* name, std::vector<double> numbers) {
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    std::vector<RValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) RValue_SetReal(&args[i], numbers[i]);
    RValue result;
    RValue_SetUndefined(&result);
    try {
      Function_CallBuiltin(index, result, nullptr, nullptr, int(args.size()), args.data());
    } catch (...) {
      return -1;
    }
    return RValue_Kind(&result) == VALUE_REAL ? result.real : -1;
  }

  std::vector<uint8_t> m_file, m_block;
  CompiledCodeLink m_link;
};

TEST_F(AreaPass, ShutdownFreesWhatTheGameLoadedAndTheResetForgetsIt) {
  StartGame();
  ASSERT_NE(g_RunRoom, nullptr);
  ASSERT_EQ(Room_Count(), 2);
  ASSERT_TRUE(Object_Exists(bootgames::OBJ_ACTOR));
  ASSERT_NE(CInstance_Find(100001), nullptr);
  ASSERT_GT(Code_GetCount(), 0);

  Run_End();
  Runner_Shutdown();
  EXPECT_EQ(Room_Count(), 0);
  EXPECT_EQ(Room_GetLive(0), nullptr);
  EXPECT_EQ(g_RunRoom, nullptr);
  EXPECT_EQ(Layer_KeptCount(), 0);
  EXPECT_FALSE(Object_Exists(bootgames::OBJ_ACTOR));
  EXPECT_EQ(Instance_TableCount(), 0);
  EXPECT_EQ(Script_GetCount(), 0);
  EXPECT_EQ(Code_GetCount(), 0);
  EXPECT_EQ(Function_Count(), 0);
  EXPECT_EQ(GameData_RememberedBlock(), nullptr);
  EXPECT_EQ(GameData_GetLink(), nullptr);

  Boot_ResetAreas();
  EXPECT_EQ(Instance_GetIdCounter(), 0);
  EXPECT_EQ(Layer_GetLastLayerId(), 0);
  EXPECT_EQ(Layer_NextElementId(), 0);
  EXPECT_FALSE(g_FirstRoomStarted);
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_NONE);
  EXPECT_EQ(g_CurrentRoomIndex, -1);
  EXPECT_EQ(g_WindowSettings.displayName, nullptr);
}

// The extension packages the pre-scan read belong to the game: its shutdown
// frees them with the rest.
TEST_F(AreaPass, TheShutdownFreesTheExtensionPackagesTheGameRead) {
  orvbuild::GameFileBuilder b;
  b.header().project = "Extended";
  bootgames::AddCodeAndObjects(b);
  b.add_room(0, "r_only", 64, 64);
  orvbuild::ExtensionFile library;
  library.name = "absent_library.so";
  b.add_extension(0, "extended-id", "extended").files.push_back(library);
  m_file = b.build();
  Boot_StartAreas();
  CompiledCode_InitLink(&m_link);
  GameData_SetLink(&m_link);
  m_block = m_file;
  ASSERT_TRUE(LoadGameData_PreScan(m_block.data(), m_block.size()));
  EXPECT_EQ(Extension_PackageCount(), 1);
  Runner_Shutdown();
  EXPECT_EQ(Extension_PackageCount(), 0);
  Boot_ResetAreas();
}

// Once the first pass has made what lives for the whole process (pools, caches),
// every pass leaves exactly the engine memory the one before left: nothing a game
// loads or makes outlives its pass.
TEST_F(AreaPass, EveryPassLeavesTheSameMemoryBehind) {
  StartGame();
  EndGame();
  StartGame();
  EndGame();
  const int64_t afterSecond = MemoryManager::GetBytesInUse();
  StartGame();
  EndGame();
  EXPECT_EQ(MemoryManager::GetBytesInUse(), afterSecond);
}

// What a script made and never freed goes with its game: the next game's first
// one gets the number the first game's did, as in a new process.
TEST_F(AreaPass, WhatAScriptLeftGoesWithItsGame) {
  const struct {
    const char* make;
    std::vector<double> args;
  } cases[] = {
      {"gif_open", {8, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    StartGame();
    const double first = Call(c.make, c.args);
    EXPECT_GE(first, 0);
    EndGame();
    StartGame();
    EXPECT_EQ(Call(c.make, c.args), first);
    EndGame();
  }
}

}  // namespace
