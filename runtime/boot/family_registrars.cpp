// Registrars of the builtin families in their fixed order; a row without a body
// of its own registers under the shared not-built body.
#include "runtime/builtins/builtin_families.h"

#include "runtime/audio/builtins/sound_builtins.h"
#include "runtime/boot/core_families.h"
#include "runtime/debug/builtins/overlay_builtins.h"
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
#include "runtime/gfx/draw_state.h"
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
#include "runtime/sprite/builtins/sprite_hull_builtins.h"
#include "runtime/sprite/builtins/sprite_info_builtins.h"
#include "runtime/sprite/builtins/sprite_query_builtins.h"
#include "runtime/sprite/builtins/texture_group_builtins.h"
#include "runtime/text/builtins/text_builtins.h"
#include "runtime/timesource/builtins/time_source_builtins.h"
#include "runtime/platform/mutex.h"
#include "runtime/script/function_registry.h"

Mutex* g_pBufferMutex = nullptr;
// Null until Network_RegisterBuiltins first runs; later runs keep the same object, so a pointer
// taken earlier stays good.
Mutex* g_pSocketMutex = nullptr;

// Hands the whole family to one call instead of listing groups here; its place among the indices
// comes from the row in kFamilies.
void Math_RegisterBuiltins() { Function_Math_Init(); }
// The list order matters as much as its content: function indices follow registration order, so a
// group put in the middle shifts the index of every builtin after it, in this family and in the
// later ones.
void Graphics_RegisterBuiltins() {
  const BuiltinGroup groups[] = {
      Display_Builtins(),
      Window_Builtins(),
      Screen_Builtins(),
      Colour_Builtins(),
      Shape_Builtins(),
      Primitive_Builtins(),
      Sprite_InfoBuiltins(),
      Sprite_HullBuiltins(),
      Font_InfoBuiltins(),
      Font_EffectBuiltins(),
      Texture_SizeBuiltins(),
      TextureHelper_Builtins(),
      TextureGroup_AddBuiltins(),
      Text_DrawBuiltins(),
      Sprite_DrawBuiltins(),
      CornerId_Builtins(),
      Surface_Builtins(),
      Surface_DrawBuiltins(),
      Surface_PixelBuiltins(),
      Skeleton_InstanceBuiltins(),
      Skeleton_SpriteBuiltins(),
      Skeleton_DrawBuiltins(),
      Display_VectorBuiltins(),
      DebugOverlay_Builtins(),
  };
  // The local array has to last just for this call, which receives the groups together with the
  // family name.
  Builtin_RegisterFamily("Graphics", groups);
}
// sphere_is_visible belongs to no family's list: it follows the graphics family.
void SphereVisibility_RegisterBuiltins() {
  const BuiltinGroup groups[] = {Sprite_VisibilityBuiltins()};
  // A second call under the name "Graphics". Kept apart from the big list, it runs as the second
  // registrar of the same kFamilies row, so its index comes after those of the overlay group that
  // ends that list.
  Builtin_RegisterFamily("Graphics", groups);
}
void Resource_RegisterBuiltins() { Function_Resource_Init(); }
// Does more than register: it also puts drawing state back to its start values. Because
// InitKwLFunctions returns early when the builtins are already there, a repeated pre-scan skips
// these resets as well.
void Graphics3D_RegisterBuiltins() {
  const BuiltinGroup groups[] = {Matrix_Builtins(), Gpu_Builtins(), Light_Builtins()};
  Builtin_RegisterFamily("Matrix", groups);
  // Drawing starts opaque white on every start of a game, and a game's end
  // returns to white; the options chunk, read later, may give another colour.
  GR_Draw_SetDefaultColour(0xFFFFFFFFu);
  // Default and current colour are set by separate calls, so both are needed for the first draw to
  // be white. 0xFFFFFFFF has all four channels at 255.
  GR_Draw_SetPackedColour(0xFFFFFFFFu);
  MatrixStack_Reset();
}
// Types, assets, systems and effects take consecutive index ranges in this order.
void Particle_RegisterBuiltins() {
  const BuiltinGroup groups[] = {ParticleType_Builtins(), ParticleAsset_Builtins(), ParticleSystem_Builtins(),
                                 ParticleEffect_Builtins()};
  Builtin_RegisterFamily("Particle", groups);
}

void Misc_RegisterBuiltins() { Function_Misc_Init(); }

void Time_RegisterBuiltins() {
  const BuiltinGroup groups[] = {TimeSource_Builtins()};
  Builtin_RegisterFamily("Time", groups);
}
void Sound_RegisterBuiltins() { Sound_RegisterFunctions(); }
// Seven groups form one family, so the particle builtins of the physics world are registered here
// and not by Particle_RegisterBuiltins.
void Physics_RegisterBuiltins() {
  // Particles sit between the joints and the ray cast.
  const BuiltinGroup groups[] = {Physics_WorldBuiltins(),    Physics_FixtureBuiltins(), Physics_BodyBuiltins(),
                                 Physics_JointBuiltins(),    Physics_ParticleBuiltins(), Physics_QueryBuiltins(),
                                 Physics_DebugBuiltins()};
  Builtin_RegisterFamily("Physics", groups);
}

// Second registrar of the "Buffers.." row: these builtins are numbered after those of
// Buffer_RegisterBuiltins.
void VertexBuffer_RegisterBuiltins() {
  const BuiltinGroup groups[] = {VertexBuffer_Builtins(), VertexWriter_Builtins(), VertexBuffer_SubmitBuiltins(),
                                 VertexWriter_AliasBuiltins(), VertexTransfer_Builtins()};
  Builtin_RegisterFamily("VertexBuffer", groups);
}

void Network_RegisterBuiltins() {
  // The mutex is made before the network functions are registered. The null test matters when the
  // builtin table is built again in a later pass: a fresh mutex would leak the first one and split
  // its users between two locks.
  if (g_pSocketMutex == nullptr) g_pSocketMutex = new Mutex("SocketMutex");
  Network_RegisterFunctions();
}

// Shares the "Shaders.." row and runs after Shader_RegisterBuiltins, away from the vertex buffer
// groups; moving it next to them would renumber the families in between.
void VertexFormat_RegisterBuiltins() {
  const BuiltinGroup groups[] = {VertexFormat_Builtins()};
  Builtin_RegisterFamily("VertexFormat", groups);
}
void Rollback_RegisterBuiltins() {
  const BuiltinGroup groups[] = {Rollback_Builtins()};
  Builtin_RegisterFamily("Rollback", groups);
}
// Last registrar of the last row, so builtins added at the end of this group leave all earlier
// indices as they are.
void Wallpaper_RegisterBuiltins() {
  const BuiltinGroup groups[] = {Wallpaper_Builtins()};
  Builtin_RegisterFamily("Wallpaper", groups);
}

