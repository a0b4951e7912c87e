// Test and benchmark helper: a data file made with the builder, loaded through
// the game-data loader (pre-scan and every chunk), optionally started, and
// everything the load and the run made freed again.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/frame.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/value/instance.h"
#include "runtime/world/object_lists.h"

struct LoadedGame {
  std::vector<uint8_t> file;
  CompiledCodeLink link;
  bool loaded = false;
  bool started = false;

  // The pre-scan and the chunks; false when either refuses the file.
  bool Load(std::vector<uint8_t> bytes) {
    file = std::move(bytes);
    CompiledCode_InitLink(&link);
    GameData_SetLink(&link);
    loaded = true;
    return LoadGameData_PreScan(file.data(), file.size()) && LoadGameData_ProcessChunks(file.data(), file.size());
  }
  // Starts the game in its first room.
  bool Start() {
    g_GameRunning = true;
    started = Run_Init(false);
    return started;
  }
  void Unload() {
    if (started) {
      Run_End();
      Run_FreeInstances();
      ObjectLists_Free();
      Instance_DeleteAll();
      Room_Free();
      Layer_Shutdown();
      Code_FreeTable();
    }
    if (loaded) {
      for (int32_t i = 0; i < TXTR_Count(); ++i) GR_Texture_Free(TXTR_TextureId(i));
      TextureGroup_FreeAll();
      TextureChunks_Free();
      Shader_FreeTable();
      GameData_ForgetTables();
      GameData_SetLink(nullptr);
      GameHeader_Free();
    }
    loaded = started = false;
  }
};
