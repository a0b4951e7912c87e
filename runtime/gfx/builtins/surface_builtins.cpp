/*
 * Lets scripts create, resize, free and query surfaces and make them the drawing target. Arguments
 * are turned into surface ids, the mistakes a script can make raise a Code_Error, and the work
 * then goes to the GR_Surface back end. Resizing the application surface is the exception: the
 * request is only stored in g_RoomDraw. In debug mode, creating, resizing and freeing also record
 * a debugger event once the back end has been called.
 */
#include "runtime/gfx/builtins/surface_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/room_draw.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

int32_t Surface_Arg(const RValue* args, int index) { return QkGetRefValue(args, index, kSurfaceRefTag, false); }

bool Surface_ArgExisting(const RValue* args, int index, int32_t* id) {
  *id = Surface_Arg(args, index);
  // The id is written even when the surface does not exist, so callers must go by the return
  // value.
  if (GR_Surface_Exists(*id)) return true;
  Code_Error("Trying to use non-existing surface.");
  return false;
}

bool Surface_SetTarget(int32_t id, int32_t depthId) {
  return GR_Surface_SetTarget(0, id, depthId == -1 ? id : depthId);
}

namespace {

// The limit is inclusive: surface_resize takes a side of 8192 and refuses 8193.
constexpr int32_t kMaxSurfaceSide = 8192;

bool RecordsDebuggerEvents() { return GameHeader_DebugMode(); }

// A format must be both a known number and supported by the platform. surface_create makes the
// same two tests one by one so that each can raise its own error.
bool Supported(int32_t format) { return GR_Surface_IsValidFormat(format) && GR_Texture_IsFormatSupported(format); }

BUILTIN(F_SurfaceCreate) {
  // Set first so that each early return below leaves the script with 0.
  Result_SetReal(result, 0);
  if (!Builtin_HasArguments(argc, 2, "surface_create")) return;
  const int32_t width = QkGetInt32(args, 0), height = QkGetInt32(args, 1);
  if (width <= 0 || height <= 0) {
    Code_Error("Can't create a surface with either a width or height with a value less than or equal to zero");
    return;
  }
  // Used when the script names no format. The two format checks apply only to a format that was
  // passed in.
  int32_t format = 6;
  if (argc > 2) {
    format = QkGetInt32(args, 2);
    if (!GR_Surface_IsValidFormat(format)) {
      Code_Error("Surface can't be created with format %d\n", format);
      return;
    }
    if (!GR_Texture_IsFormatSupported(format)) {
      Code_Error("Platform doesn't support surface created with format %d\n", format);
      return;
    }
  }
  const int32_t id = GR_Surface_Create(width, height, -1, format);
  // The id goes back tagged as a surface reference, the kind that Surface_Arg accepts.
  Result_SetRef(result, kSurfaceRefTag, id);
  if (RecordsDebuggerEvents()) Debug_AddEvent(4, "Create %ix%i surface (id %i)", width, height, id);
}

BUILTIN(F_SurfaceCreateExt) {
  Code_Error("surface_create_ext() not supported");
  Result_SetReal(result, -1);
}

BUILTIN(F_SurfaceFormatIsSupported) { Result_SetReal(result, Supported(QkGetInt32(args, 0)) ? 1 : 0); }
BUILTIN(F_SurfaceGetFormat) { Result_SetReal(result, GR_Surface_GetFormat(Surface_Arg(args, 0))); }

BUILTIN(F_SurfaceResize) {
  const int32_t id = Surface_Arg(args, 0);
  const int32_t width = QkGetInt32(args, 1), height = QkGetInt32(args, 2);
  // Checked before the application surface branch, so the size stored for room drawing also lies
  // within 1 to 8192.
  if (width < 1 || width > kMaxSurfaceSide || height < 1 || height > kMaxSurfaceSide) {
    Code_Error("Invalid surface dimensions");
    return;
  }
  // True here means that the request was stored; the surface keeps its old size until then. There
  // is one slot, so of two requests made before that pass the later one wins.
  if (id == g_ApplicationSurface) {
    // Room drawing makes the change when its next pass starts.
    g_RoomDraw.pendingResize = true;
    g_RoomDraw.pendingWidth = width;
    g_RoomDraw.pendingHeight = height;
    Result_SetBool(result, true);
    return;
  }
  if (!GR_Surface_Exists(id)) {
    Code_Error("Surface does not exist");
    return;
  }
  // When the back end refuses, the function ends without setting a result or recording an event.
  if (!GR_Surface_Resize(id, width, height)) return;
  Result_SetBool(result, true);
  if (RecordsDebuggerEvents()) Debug_AddEvent(4, "Resize surface to %ix%i (id %i)", width, height, id);
}

BUILTIN(F_SurfaceExists) {
  Result_SetReal(result, GR_Surface_Exists(QkGetRefValue(args, 0, kSurfaceRefTag, true)) ? 1 : 0);
}

BUILTIN(F_SurfaceFree) {
  // Freeing an undefined variable is quietly ignored. The test has to come before Surface_Arg,
  // which raises an error for undefined.
  if (RValue_Kind(&args[0]) == VALUE_UNDEFINED) return;
  const int32_t id = Surface_Arg(args, 0);
  // Negative ids are ignored as well, without an error.
  if (id < 0) return;
  // A surface on the target stack must stay alive, or later drawing would go to a target that no
  // longer exists.
  if (GR_Surface_IsInUse(id)) {
    Code_Error(
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the surface "
        "stack.");
    return;
  }
  GR_Surface_Free(id, false);
  if (RecordsDebuggerEvents()) Debug_AddEvent(4, "Free surface (id %i)", id);
}

BUILTIN(F_SurfaceGetWidth) { Result_SetReal(result, GR_Surface_GetWidth(Surface_Arg(args, 0))); }
BUILTIN(F_SurfaceGetHeight) { Result_SetReal(result, GR_Surface_GetHeight(Surface_Arg(args, 0))); }
// Returned as a 64-bit integer because a real holds whole numbers exactly only up to 2^53, and a
// large handle could lose bits.
BUILTIN(F_SurfaceGetTexture) { Result_SetInt64(result, GR_Surface_GetTexture(Surface_Arg(args, 0))); }
BUILTIN(F_SurfaceGetTextureDepth) { Result_SetInt64(result, GR_Surface_GetDepthTexture(Surface_Arg(args, 0))); }

BUILTIN(F_SurfaceSetTarget) {
  Result_SetReal(result, 0);
  if (!Builtin_HasArguments(argc, 1, "surface_set_target")) return;
  const int32_t id = Surface_Arg(args, 0);
  // With one argument the surface supplies its own depth. A second argument is passed on as it
  // stands; the replacement of -1 by the surface's id happens only in Surface_SetTarget.
  const int32_t depth = argc > 1 ? Surface_Arg(args, 1) : id;
  Result_SetReal(result, GR_Surface_SetTarget(0, id, depth) ? 1 : 0);
}

BUILTIN(F_SurfaceSetTargetExt) {
  const int32_t stage = QkGetInt32(args, 0);
  // The stage comes first here, and the depth is fixed at -1 because this form takes no depth
  // surface.
  Result_SetReal(result, GR_Surface_SetTarget(stage, Surface_Arg(args, 1), -1) ? 1 : 0);
}

BUILTIN(F_SurfaceGetTarget) { Result_SetReal(result, GR_Surface_GetTarget()); }
BUILTIN(F_SurfaceGetTargetExt) { Result_SetReal(result, GR_Surface_GetTargetExt(QkGetInt32(args, 0))); }
BUILTIN(F_SurfaceGetTargetDepth) { Result_SetReal(result, GR_Surface_GetTargetDepth()); }
BUILTIN(F_SurfaceResetTarget) { Result_SetReal(result, GR_Surface_ResetTarget() ? 1 : 0); }
// Scripts speak of disabling depth while the back end stores whether depth buffers are on, so the
// value is inverted here and again when it is read back.
BUILTIN(F_SurfaceDepthDisable) { GR_Surface_SetDepthBuffers(!QkGetBool(args, 0)); }
BUILTIN(F_SurfaceGetDepthDisable) { Result_SetReal(result, GR_Surface_GetDepthBuffers() ? 0 : 1); }

BUILTIN(F_SurfaceHasDepth) {
  // Set before the check, so a missing surface gives false along with the error.
  Result_SetBool(result, false);
  const int32_t id = Surface_Arg(args, 0);
  if (!GR_Surface_Exists(id)) {
    Code_Error("surface_has_depth() - surface does not exist!");
    return;
  }
  Result_SetBool(result, GR_Surface_HasDepth(id));
}

// The two rows with -1 take optional arguments; their functions check the minimum themselves with
// Builtin_HasArguments.
const BuiltinRow kRows[] = {
    {"surface_create", F_SurfaceCreate, -1},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_format_is_supported", F_SurfaceFormatIsSupported, 1},
    {"surface_get_format", F_SurfaceGetFormat, 1},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_get_texture_depth", F_SurfaceGetTextureDepth, 1},
    {"surface_set_target", F_SurfaceSetTarget, -1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_get_target", F_SurfaceGetTarget, 0},
    {"surface_get_target_ext", F_SurfaceGetTargetExt, 1},
    {"surface_get_target_depth", F_SurfaceGetTargetDepth, 0},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
    {"surface_has_depth", F_SurfaceHasDepth, 1},
};

}  // namespace

BuiltinGroup Surface_Builtins() { return BuiltinGroup_Of(kRows); }
