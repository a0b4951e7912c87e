// Test and benchmark helper: a data file made with the builder, loaded through
// the game-data loader (pre-scan and every chunk), optionally started, and
// everything the load and the run made freed again: by the runner's own end of a
// pass (EndPass), or, where the process keeps one graphics device for all its
// tests, by freeing only what the load and the run made (Unload), or, for a
// load of scripts alone, by freeing the scripts and tables (UnloadScripts).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/boot/area_table.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/boot/startup.h"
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
#include "runtime/script/call_stack.h"
#include "runtime/script/code_chunks.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/script_table.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font_table.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "runtime/value/instance.h"
#include "runtime/value/struct.h"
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
  // The end of a pass as the runner has it: the game ends, every area's shutdown
  // duty runs and the areas are reset for the next game. The caller started the
  // areas (Boot_StartAreas) before loading.
  void EndPass() {
    if (started) Run_End();
    Runner_Shutdown();
    Boot_ResetAreas();
    loaded = started = false;
  }
  // Frees what the load and the run made and nothing else (the graphics device,
  // its surfaces and the collector's roots stay for the next test).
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
      Sprite_Init();  // sprites read their frames and masks in place
      Font_FreeAll();
      Sequence_Shutdown();
      UILR_Forget();  // its chunk lives in the file
      GameData_ForgetTables();
      VARI_ForgetOccurrences();
      GameData_SetLink(nullptr);
      GameHeader_Free();
    }
    loaded = started = false;
  }
  // Frees what a load of scripts alone made (never started, no device), and
  // unsets the compiled module the test set.
  void UnloadScripts() {
    Script_Free();
    Room_Free();
    Struct_ResetPrototypes();
    Code_FreeTable();
    UILR_Forget();
    GameData_ForgetTables();
    GameData_SetLink(nullptr);
    GameHeader_Free();
    CompiledCode_SetModule(nullptr);
    CallStack_SetHead(nullptr);
    loaded = started = false;
  }
};
