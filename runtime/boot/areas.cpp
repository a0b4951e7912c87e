// The rows of the area table (area_table.h). Read from the bottom up, the
// shutdown column is the shutdown sequence: input first, the collector last.
#include <clocale>

#include "runtime/audio/audio.h"
#include "runtime/audio/audio_chunks.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/game_data_chunks.h"
#include "runtime/boot/load_game.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/debug/debugger_start.h"
#include "runtime/debug/profiler.h"
#include "runtime/gfx/camera.h"
#include "runtime/gfx/builtins/gif_builtins.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/effect_description.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/io/extension_main.h"
#include "runtime/io/file_handles.h"
#include "runtime/net/network_lifecycle.h"
#include "runtime/particle/particle_asset_reader.h"
#include "runtime/particle/particle_shapes.h"
#include "runtime/particle/particle_lifecycle.h"
#include "runtime/platform/crc32.h"
#include "runtime/platform/file_locations.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/gestures/gesture_step.h"
#include "runtime/run/room.h"
#include "runtime/gfx/view_camera.h"
#include "runtime/run/language.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/high_score.h"
#include "runtime/run/instance_create.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/text/font_freetype.h"
#include "runtime/text/font_sdf.h"
#include "runtime/text/font_table.h"
#include "runtime/script/code_chunks.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/sequence/anim_curve_reader.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/seqn_reader.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_draw.h"
#include "runtime/timesource/time_source_ops.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilayer_room.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_thread.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/value/struct.h"
#include "runtime/world/background.h"
#include "runtime/world/mp_grid.h"
#include "runtime/world/object_lists.h"
#include "runtime/world/path.h"
#include "runtime/world/tag_manager.h"
#include "runtime/world/timeline.h"
#include "runtime/world/world_tables.h"

namespace {

using namespace gamedata;
using enum ChunkPhase;

// Readers keep their own signatures; these adapt them to the table's.
template <auto Fn>
bool ReadInBlock(const GameChunk& c) {
  return Fn(c.data, c.length, c.block);
}
template <auto Fn>
bool ReadSized(const GameChunk& c) {
  return Fn(c.data, c.length, c.block, c.blockSize);
}

// ---- collector and object definitions ----

void ShutdownCollector() {
  GC_StopThread();
  GC_CollectAllAndDispose();
  // The global object and the prototypes stop being roots before the last
  // collection, so it frees them and all that hangs off them; the next pass makes
  // its own.
  GC_ReleaseRoots();
  Script_ForgetMethodPrototype();
  GC_CollectAllAndDispose();
  // Only now do the objects go: an instance that last collection freed (a value
  // held it) leaves its object's lists as it goes.
  Object_DeleteAll();
  GC_ResetGenerations();
}
const AreaChunk kObjectChunks[] = {{TAG_OBJT, Load, ReadSized<OBJT_Load>}};

// ---- buffers and data structures ----

void ShutdownDataStructures() {
  Buffer_FreeAll();
  DS_FreeAll();
}

// ---- platform services ----

void StartPlatform() {
  Timing_Init();
  CRC32_InitTable();
  Platform_EarlyInitHook();
  // ".UTF8" is the form other platforms know; glibc needs a language part.
  if (std::setlocale(LC_CTYPE, ".UTF8") == nullptr) std::setlocale(LC_CTYPE, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_TIME, "");
  ViewTable_Init();
}

void ResetPlatform() {
  Window_ResetSettings();
  // The next game sets its own speed; until then the clock has no target.
  g_GameTimer.SetFixedStep(true);
  g_GameTimer.SetFPS(0);
}

// ---- render targets ----

void ShutdownSurfaces() {
  // A GIF still open holds its encoder and a use of its buffer: both go with the
  // game, before the buffers do.
  Gif_CloseAll();
  Surface_FreeAll();
  GR_D3D_ForgetDisplay();
}

// ---- audio ----

const AreaChunk kAudioChunks[] = {
    {TAG_SOND, Load, ReadSized<SOND_Load>},
    {TAG_AGRP, Load, ReadSized<AGRP_Load>},
    {TAG_AUDO, Load, ReadSized<AUDO_Load>},
};

// ---- UI panels, the profiler and the debugger link ----

void StartPanels() { kw::uilayer::UILayer_InstallHooks(); }
void ShutdownPanels() {
  kw::uilayer::UILayer_RemoveHooks();
  kw::uilayer::UILayer_DestroyAll();
  UILR_Forget();
  FlexPanel_Shutdown();
  Profiler_Free();
  Debug_Shutdown();
}
const AreaChunk kPanelChunks[] = {{TAG_UILR, Load, ReadSized<UILR_Load>}};

// ---- the game data block and its header ----

const AreaChunk kGameDataChunks[] = {
    {TAG_GEN7, PreScan, GameData_PreScanHeader},
    {TAG_GEN8, PreScan, GameData_PreScanHeader},
    {TAG_GENL, PreScan, GameData_PreScanHeader},
    {TAG_STRG, PreScan, GameData_KeepStrings},
    {TAG_GEN8, Load, GameData_LoadHeader},
    {TAG_OPTN, Load, GameData_LoadOptions},
    {TAG_GLOB, Load, GameData_KeepGlobalInit},
    {TAG_GMEN, Load, GameData_KeepGameEnd},
    {TAG_FEAT, Load, GameData_KeepFeatures},
    {TAG_TPAG, Load, GameData_KeepTexturePages},
    {TAG_NINE, Load, GameData_ReadNineSlices},
    {TAG_STRG, Load, nullptr},
    {TAG_DAFL, Load, nullptr},
    {TAG_HELP, Load, nullptr},
    {TAG_RASP, Load, nullptr},
    {TAG_PSPS, Load, nullptr},
    {TAG_STAT, Load, nullptr},
};

// ---- time lines and time sources ----

void ShutdownTimeLines() {
  TimeLine_FreeAll();
  TimeSource_Shutdown();
}
const AreaChunk kTimeLineChunks[] = {{TAG_TMLN, Load, ReadInBlock<TMLN_Load>}};

// ---- files and native extensions ----

// Open files close; the extension packages read from the game file go with it.
void ShutdownFiles() {
  File_CloseAll();
  Extension_Free();
}
const AreaChunk kFileChunks[] = {
    {TAG_EXTN, PreScan, GameData_ReadExtensions},
    {TAG_EXTN, Load, nullptr},
};

// ---- fonts ----

void ShutdownFonts() {
  Font_Shutdown();
  GR_Draw_ShutdownState();
  Font_FreeTypeShutdown();
}
const AreaChunk kFontChunks[] = {{TAG_FONT, Load, ReadSized<FONT_Load>}};

// ---- scripts and code ----

void EndCodeLoad() { CompiledCode_FixUpReferences(GameData_GetLink()); }
void ShutdownCode() {
  Script_Free();
  // The code table points at rows of this load; a restart builds its own.
  Code_FreeTable();
  VARI_ForgetOccurrences();
  BuiltinVariable_Reset();
}
const AreaChunk kCodeChunks[] = {
    {TAG_CODE, PreScan, ReadSized<CODE_KeepTable>},
    {TAG_VARI, PreScan, ReadSized<VARI_PreScan>},
    {TAG_CODE, Load, ReadSized<CODE_Load>},
    {TAG_VARI, Load, nullptr},
    {TAG_FUNC, Load, ReadSized<FUNC_Load>},
    {TAG_SCPT, Load, ReadSized<Script_Load>},
};

// ---- textures and backgrounds ----

void ShutdownTextures() {
  Background_Shutdown();
  Texture_FreeAll();
}
bool ReadEmbeddedImages(const GameChunk& c) {
  EMBI_Load(c.data, c.length, c.block);
  ParticleShapes_BindEmbedded();
  return true;
}
const AreaChunk kTextureChunks[] = {
    {TAG_TXTR, Load, ReadSized<TXTR_Load>},
    {TAG_TGIN, Load, ReadInBlock<TGIN_Load>},
    {TAG_EMBI, Load, ReadEmbeddedImages},
    {TAG_BGND, Load, ReadInBlock<BGND_Load>},
};

// ---- graphics device ----

void ShutdownDevice() {
  // The effect descriptions the game data and the game's names made.
  EffectDescription_Clear();
  // The shader records go while their programs can still be deselected.
  Shader_FreeTable();
  VertexFormat_FreeAll();
  Graphics_Shutdown();
}
const AreaChunk kDeviceChunks[] = {
    {TAG_SHDR, Load, ReadInBlock<SHDR_Load>},
    {TAG_FEDS, Load, ReadSized<FEDS_Load>},
};

// ---- sprites and cameras ----

void BeginSpriteLoad() {
  Sprite_Init();
  Camera_ResetCurrent();
}
void ShutdownSprites() {
  Sprite_Shutdown();
  VectorSprites_Reset();
  g_CameraManager->Reset();
}
const AreaChunk kSpriteChunks[] = {{TAG_SPRT, Load, ReadInBlock<SPRT_Load>}};

// ---- particles ----

const AreaChunk kParticleChunks[] = {
    {TAG_PSYS, Load, ReadSized<PSYS_Load>},
    {TAG_PSEM, Load, ReadSized<PSEM_Load>},
};

// ---- rooms and layers ----

const AreaChunk kRoomChunks[] = {
    {TAG_ROOM, Load, ReadSized<ROOM_Load>},
    {TAG_LANG, Load, ReadSized<LANG_Load>},
};
void BeginRoomLoad() {
  Room_Init();
  Language_Free();
}
void ShutdownRooms() {
  Room_FreeAll();
  Language_Free();
}

// ---- paths, tags and motion grids ----

const AreaChunk kWorldChunks[] = {
    {TAG_PATH, Load, ReadInBlock<PATH_Load>},
    {TAG_TAGS, Load, ReadSized<TAGS_Load>},
};

void BeginWorldLoad() {
  World_ResetAssetTables();
  TagManager_Reset();
}
void ShutdownWorld() {
  MPGrid_FreeAll();
  Path_FreeAll();
  TagManager_Reset();
}

// ---- run data: score captions, counters, high scores ----

void StartRunData() {
  Run_InitScoreCaptions();
  HighScore_ResetNames();
  Run_ResetCounters();
}

// ---- sequences ----

const AreaChunk kSequenceChunks[] = {
    {TAG_SEQN, Load, ReadSized<SEQN_Load>},
    {TAG_ACRV, Load, ReadSized<ACRV_Load>},
};

// Columns: name, start, beginLoad, endLoad, reset, shutdown, chunks.
const AreaEntry kAreas[] = {
    {"collector and objects", nullptr, Object_CreateTable, nullptr, nullptr, ShutdownCollector, kObjectChunks},
    {"buffers and data structures", nullptr, nullptr, nullptr, nullptr, ShutdownDataStructures, {}},
    {"platform services", StartPlatform, nullptr, nullptr, ResetPlatform, Platform_Shutdown, {}},
    {"render targets", nullptr, nullptr, nullptr, nullptr, ShutdownSurfaces, {}},
    {"audio", nullptr, nullptr, nullptr, Audio_ResetBetweenGames, Audio_Quit, kAudioChunks},
    {"UI panels and profiler", StartPanels, nullptr, nullptr, nullptr, ShutdownPanels, kPanelChunks},
    {"game data", nullptr, GameData_BeginLoad, nullptr, nullptr, UnloadGameData, kGameDataChunks},
    {"time lines and time sources", TimeSource_Init, nullptr, nullptr, nullptr, ShutdownTimeLines, kTimeLineChunks},
    {"files and extensions", nullptr, nullptr, nullptr, nullptr, ShutdownFiles, kFileChunks},
    {"fonts", Font_Init, Font_FreeAll, Font_InitSDFShaders, nullptr, ShutdownFonts, kFontChunks},
    {"scripts and code", BuiltinVariable_Init, Script_Init, EndCodeLoad, nullptr, ShutdownCode, kCodeChunks},
    {"textures and backgrounds", nullptr, nullptr, TextureGroup_LinkPages, nullptr, ShutdownTextures,
     kTextureChunks},
    {"graphics device", GR_Draw_InitCircleTable, nullptr, nullptr, nullptr, ShutdownDevice, kDeviceChunks},
    {"temporary directory", Platform_CreateTempDirectory, nullptr, nullptr, nullptr, Platform_RemoveTempDirectory,
     {}},
    {"sprites and cameras", Camera_RegisterBuiltins, BeginSpriteLoad, nullptr, nullptr, ShutdownSprites,
     kSpriteChunks},
    {"particles", Particle_Init, nullptr, nullptr, nullptr, Particle_Shutdown, kParticleChunks},
    {"object lists", nullptr, nullptr, nullptr, nullptr, ObjectLists_Free, {}},
    {"carried instances and the run loop", nullptr, nullptr, nullptr, Run_ResetBetweenGames, Run_FreeInstances, {}},
    {"instance ids", nullptr, nullptr, nullptr, Instance_ResetIdCounters, Instance_DeleteAll, {}},
    {"rooms and layers", nullptr, BeginRoomLoad, nullptr, Room_ResetBetweenGames, ShutdownRooms, kRoomChunks},
    {"paths, tags and motion grids", Path_ClearTable, BeginWorldLoad, nullptr, nullptr, ShutdownWorld, kWorldChunks},
    {"builtin functions", nullptr, nullptr, nullptr, nullptr, Function_Reset, {}},
    {"run data and high scores", StartRunData, nullptr, nullptr, nullptr, HighScore_Save, {}},
    {"sequences", nullptr, Sequence_BeginLoad, nullptr, nullptr, Sequence_Shutdown, kSequenceChunks},
    {"networking", nullptr, nullptr, nullptr, nullptr, Network_FreeAllSockets, {}},
    {"gestures", nullptr, nullptr, nullptr, nullptr, Gesture_Shutdown, {}},
    {"input", nullptr, nullptr, nullptr, Input_ResetBetweenGames, Input_Shutdown, {}},
};

}  // namespace

std::span<const AreaEntry> Boot_Areas() { return kAreas; }
