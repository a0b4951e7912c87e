/*
 * Connects draw_skeleton and its variants to the SkeletonDraw calls. The drawing functions set the
 * result to -1, find the sprite or instance named by argument 0 and return without drawing when it
 * has no skeleton; otherwise they read the other arguments and pass them on. The blend functions
 * set or read two switches kept by the skeleton drawing code. kRows ties script names to
 * functions, and Skeleton_DrawBuiltins hands that table out.
 */
#include <cstdint>

#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/console.h"
#include "runtime/script/code_error.h"
#include "runtime/skeleton/builtins/skeleton_builtins.h"
#include "runtime/skeleton/skeleton_draw.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/arguments.h"
#include "runtime/value/instance.h"

namespace {

// The skeleton sprite of argument 0, or null (draws nothing).
CSprite* SkeletonSprite(const RValue* args) {
  const int32_t index = QkGetRef(args, 0, kRefTagSprite, Sprite_Count(), nullptr, true, true);
  CSprite* s = Sprite_Get(index);
  // Both the kind and the pointer are checked, so a caller that gets a sprite can use s->skeleton
  // at once.
  return s != nullptr && s->kind == SPRITE_KIND_SKELETON && s->skeleton != nullptr ? s : nullptr;
}

// An empty or missing name means "none" (the first animation, the default skin).
const char* Name(const RValue* args, int i) {
  // Null and the empty string both become null, so the drawing code gets one value for "none".
  const char* text = QkGetString(args, i);
  return text != nullptr && *text != '\0' ? text : nullptr;
}

void F_DrawSkeleton(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CSprite* s = SkeletonSprite(args);
  if (s == nullptr) return;
  // Self's own pose when self shows this sprite: what is set here stays on it.
  CInstance* in = Instance_Cast(self);
  // Null when self is no instance or shows another sprite; the draw then gets no instance pose.
  CSkeletonInstance* own = in != nullptr && in->i_spriteindex == s->index ? in->GetSkeletonInstance() : nullptr;
  SkeletonDraw_Animation(s->skeleton, Name(args, 1), Name(args, 2), QkGetUint32(args, 9), own, s, QkGetFloat(args, 3),
                         QkGetFloat(args, 4), QkGetFloat(args, 5), QkGetFloat(args, 6), QkGetFloat(args, 7),
                         QkGetFloat(args, 8), QkGetFloat(args, 10));
}

// Unlike draw_skeleton, this does not look at self, so no instance's pose is passed on.
void F_DrawSkeletonTime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CSprite* s = SkeletonSprite(args);
  if (s == nullptr) return;
  SkeletonDraw_AnimationTime(s->skeleton, Name(args, 1), Name(args, 2), QkGetUint32(args, 9), QkGetFloat(args, 3),
                             QkGetFloat(args, 4), QkGetFloat(args, 5), QkGetFloat(args, 6), QkGetFloat(args, 7),
                             QkGetFloat(args, 8), QkGetFloat(args, 10));
}

// Draws with the pose of the instance in argument 0, on the skeleton of the sprite that instance
// shows now. An unknown instance, or one without a pose, is reported on the console; a missing
// sprite or skeleton ends the call silently.
void F_DrawSkeletonInstance(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  const int32_t id = QkGetInt32(args, 0);
  CInstance* in = CInstance_Find(id);
  if (in == nullptr) {
    g_Console->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
    return;
  }
  CSkeletonInstance* source = in->GetSkeletonInstance();
  if (source == nullptr) {
    g_Console->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
    return;
  }
  CSprite* s = Sprite_Get(in->i_spriteindex);
  if (s == nullptr || s->skeleton == nullptr) return;
  SkeletonDraw_Instance(s->skeleton, *source, Name(args, 1), Name(args, 2), QkGetUint32(args, 9), QkGetFloat(args, 3),
                        QkGetFloat(args, 4), QkGetFloat(args, 5), QkGetFloat(args, 6), QkGetFloat(args, 7),
                        QkGetFloat(args, 8), QkGetFloat(args, 10));
}

// Takes one name instead of two, so the numbers start at argument 2, one earlier than in the other
// draws.
void F_DrawSkeletonCollision(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CSprite* s = SkeletonSprite(args);
  if (s == nullptr) return;
  (void)QkGetUint32(args, 8);  // the colour is read, the outlines use the draw colour
  SkeletonDraw_Collision(s->skeleton, Name(args, 1), s, QkGetFloat(args, 2), QkGetFloat(args, 3), QkGetFloat(args, 4),
                         QkGetFloat(args, 5), QkGetFloat(args, 6), QkGetFloat(args, 7));
}

void F_DrawEnableBlendModes(RValue&, CInstance*, CInstance*, int, RValue* args) {
  SkeletonDraw_SetBlendModes(QkGetBool(args, 0));
}
void F_DrawGetBlendModes(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetBool(result, SkeletonDraw_GetBlendModes());
}
void F_DrawEnableBlendOverride(RValue&, CInstance*, CInstance*, int, RValue* args) {
  SkeletonDraw_SetBlendOverride(QkGetBool(args, 0));
}
void F_DrawGetBlendOverride(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetBool(result, SkeletonDraw_GetBlendOverride());
}

// The last number is the argument count and must cover the highest index the function reads:
// draw_skeleton reads up to args[10], so 11; draw_skeleton_collision up to args[8], so 9.
const BuiltinRow kRows[] = {
    {"draw_skeleton", F_DrawSkeleton, 11},
    {"draw_skeleton_time", F_DrawSkeletonTime, 11},
    {"draw_skeleton_instance", F_DrawSkeletonInstance, 11},
    {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
    {"draw_enable_skeleton_blendmodes", F_DrawEnableBlendModes, 1},
    {"draw_get_enable_skeleton_blendmodes", F_DrawGetBlendModes, 0},
    {"draw_enable_skeleton_blend_override", F_DrawEnableBlendOverride, 1},
    {"draw_get_enable_skeleton_blend_override", F_DrawGetBlendOverride, 0},
};

}  // namespace

BuiltinGroup Skeleton_DrawBuiltins() { return BuiltinGroup_Of(kRows); }
