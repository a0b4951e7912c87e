// Registrars of the builtin families in their fixed order; families not built yet
// register their names with the shared not-built body.
#include "runtime/builtins/builtin_family_stubs.h"

#include "runtime/audio/builtins/sound_builtins.h"
#include "runtime/boot/core_families.h"
#include "runtime/gfx/builtins/colour_builtins.h"
#include "runtime/gfx/builtins/display_builtins.h"
#include "runtime/gfx/builtins/gpu_state_builtins.h"
#include "runtime/gfx/builtins/light_builtins.h"
#include "runtime/gfx/builtins/matrix_builtins.h"
#include "runtime/gfx/builtins/screen_builtins.h"
#include "runtime/gfx/builtins/shape_builtins.h"
#include "runtime/gfx/builtins/surface_builtins.h"
#include "runtime/gfx/builtins/texture_helper_builtins.h"
#include "runtime/gfx/builtins/vertex_builtins.h"
#include "runtime/net/builtins/network_builtins.h"
#include "runtime/net/builtins/wallpaper_builtins.h"
#include "runtime/particle/builtins/particle_asset_builtins.h"
#include "runtime/particle/builtins/particle_effect_builtins.h"
#include "runtime/particle/builtins/particle_system_builtins.h"
#include "runtime/particle/builtins/particle_type_builtins.h"
#include "runtime/physics/builtins/physics_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/rollback/builtins/rollback_builtins.h"
#include "runtime/skeleton/builtins/skeleton_builtins.h"
#include "runtime/sprite/builtins/sprite_draw_builtins.h"
#include "runtime/text/builtins/text_builtins.h"
#include "runtime/timesource/builtins/time_source_builtins.h"
#include "runtime/platform/mutex.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/function_registry.h"

Mutex* g_pBufferMutex = nullptr;
Mutex* g_pSocketMutex = nullptr;

void Math_RegisterBuiltins() { Function_Math_Init(); }
void Graphics_RegisterBuiltins() {
  const BuiltinGroup groups[] = {
      Colour_Builtins(),
      Shape_Builtins(),
      Primitive_Builtins(),
      Text_DrawBuiltins(),
      Sprite_DrawBuiltins(),
      Surface_Builtins(),
      Surface_DrawBuiltins(),
      Surface_PixelBuiltins(),
      Display_Builtins(),
      Screen_Builtins(),
      TextureHelper_Builtins(),
      Skeleton_DrawBuiltins(),
      Skeleton_SpriteBuiltins(),
      Skeleton_InstanceBuiltins(),
  };
  Builtin_RegisterFamily("Graphics", groups);
}
void Resource_RegisterBuiltins() { Function_Resource_Init(); }
void Matrix_RegisterBuiltins() {
  const BuiltinGroup groups[] = {Matrix_Builtins(), Gpu_Builtins(), Light_Builtins()};
  Builtin_RegisterFamily("Matrix", groups);
  MatrixStack_Reset();
}
void Particle_RegisterBuiltins() {
  const BuiltinGroup groups[] = {ParticleType_Builtins(), ParticleEffect_Builtins(), ParticleSystem_FirstBuiltins(),
                                 ParticleType_ColourBuiltins(), ParticleSystem_Builtins(), ParticleAsset_Builtins()};
  Builtin_RegisterFamily("Particle", groups);
}

void Misc_RegisterBuiltins() {
  Function_Misc_Init();
  // Built by the script runtime; its row stays where this family puts it.
  Function_Replace("debug_get_callstack", F_DebugGetCallstack);
}

void Time_RegisterBuiltins() {
  const BuiltinGroup groups[] = {TimeSource_Builtins()};
  Builtin_RegisterFamily("Time", groups);
}
void Sound_RegisterBuiltins() { Sound_RegisterFunctions(); }
void Physics_RegisterBuiltins() {
  // Particles sit between the joints and the ray cast.
  const BuiltinGroup groups[] = {Physics_WorldBuiltins(),    Physics_FixtureBuiltins(), Physics_BodyBuiltins(),
                                 Physics_JointBuiltins(),    Physics_ParticleBuiltins(), Physics_QueryBuiltins(),
                                 Physics_DebugBuiltins()};
  Builtin_RegisterFamily("Physics", groups);
}

void VertexBuffer_RegisterBuiltins() {
  const BuiltinGroup groups[] = {VertexBuffer_Builtins(), VertexWriter_Builtins(), VertexBuffer_SubmitBuiltins(),
                                 VertexWriter_AliasBuiltins(), VertexTransfer_Builtins()};
  Builtin_RegisterFamily("VertexBuffer", groups);
}

void Network_RegisterBuiltins() {
  if (g_pSocketMutex == nullptr) g_pSocketMutex = new Mutex("SocketMutex");
  Network_RegisterFunctions();
}

void VertexFormat_RegisterBuiltins() {
  const BuiltinGroup groups[] = {VertexFormat_Builtins()};
  Builtin_RegisterFamily("VertexFormat", groups);
}
void Rollback_RegisterBuiltins() {
  const BuiltinGroup groups[] = {Rollback_Builtins()};
  Builtin_RegisterFamily("Rollback", groups);
}
void Wallpaper_RegisterBuiltins() {
  const BuiltinGroup groups[] = {Wallpaper_Builtins()};
  Builtin_RegisterFamily("Wallpaper", groups);
}

