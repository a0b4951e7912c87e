/*
 * Fills the builtin function table by walking a constant table of families and calling each
 * family's registrars in turn. The position of a row, and of a registrar within it, decides the
 * function indices, so new entries belong where they disturb no existing index. A probe for one
 * known name makes repeated calls harmless.
 */
#include "runtime/boot/init_functions.h"

#include "runtime/builtins/builtin_families.h"
#include "runtime/data/builtins/buffer_builtins.h"
#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/input/builtins/gamepad_builtins.h"
#include "runtime/input/builtins/interaction_builtins.h"
#include "runtime/io/builtins/file_functions.h"
#include "runtime/io/builtins/orvo_functions.h"
#include "runtime/platform/console.h"
#include "runtime/script/function_registry.h"
#include "runtime/video/builtins/video_builtins.h"

namespace {

using Registrar = void (*)();

// Slots left out of a row are null and the loop skips them. A row holds at most four registrars;
// the "Orvo.." row uses all four.
struct Family {
  const char* trace;
  Registrar registrars[4];
};

// The order fixes every builtin's function index.
const Family kFamilies[] = {
    {"Game..", {Game_RegisterBuiltins}},
    {"Math..", {Math_RegisterBuiltins}},
    {"Graphic..", {Graphics_RegisterBuiltins, SphereVisibility_RegisterBuiltins}},
    {"File..", {InitFileFunctions}},
    {"Resource..", {Resource_RegisterBuiltins}},
    {"Interaction..", {Interaction_RegisterBuiltins}},
    {"3D..", {Graphics3D_RegisterBuiltins}},
    {"Particle..", {Particle_RegisterBuiltins}},
    {"Misc..", {Misc_RegisterBuiltins}},
    {"Time..", {Time_RegisterBuiltins}},
    {"DS..", {DS_RegisterBuiltins}},
    {"Sound..", {Sound_RegisterBuiltins}},
    {"Physics..", {Physics_RegisterBuiltins}},
    {"Gamepad..", {Gamepad_RegisterBuiltins}},
    {"Buffers..", {Buffer_RegisterBuiltins, VertexBuffer_RegisterBuiltins}},
    {"Networking..", {Network_RegisterBuiltins}},
    {"Shaders..", {Shader_RegisterBuiltins, VertexFormat_RegisterBuiltins}},
    {"Orvo..", {OrvoFunctions_Init, Video_RegisterBuiltins, Platform_RegisterOtherPlatformBuiltins, Layer_RegisterBuiltins}},
    {"Multiplayer..", {Rollback_RegisterBuiltins, Wallpaper_RegisterBuiltins}},
};

}  // namespace

void InitKwLFunctions() {
  // Once per builtin table: a second pre-scan in the same pass (a game file read
  // again before the shutdown frees the table) must not register every name twice.
  if (Function_FindBuiltin("@@string@@") >= 0) return;
  // Placed after the early return, so a skipped repeat leaves the reports gathered so far alone.
  Builtin_ResetNotBuiltReports();
  for (const Family& family : kFamilies) {
    g_DebugConsole->Output("%s", family.trace);
    for (Registrar registrar : family.registrars) {
      if (registrar != nullptr) registrar();
    }
  }
  // Reached just when the families were registered in this call; a skipped repeat prints nothing.
  g_DebugConsole->Output("Fini\n");
}
