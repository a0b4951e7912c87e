/*
 * Exposes an instance's state to scripts as named variables by pairing each name with a getter
 * and, where writing is allowed, a setter. The GETTER and SETTER macros open a body by casting
 * self to an instance `in`, and the physics macros stack tests for a body and a world on top of
 * that. Values travel in an RValue, and a false return follows a reported error, while true means
 * the access was handled. Some setters go through the instance's methods and others write the
 * field directly, marking or queueing follow-up work themselves. A constant table near the end
 * fixes the order of the names, and the registration loop hands them over in that order, so a new
 * variable needs its bodies, a row and a new count.
 */
#include "runtime/script/instance_variables.h"

#include <cmath>

#include "runtime/physics/physics_instance.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/run_state.h"
#include "runtime/script/arguments.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"

namespace {

// Single precision, used with 180 to turn a body's radians into degrees.
constexpr float kPi = 3.1415927f;
// The tag keeps references of different kinds apart: object 5 and path 5 share an index and differ
// only here.
constexpr int32_t kRefTagObject = 0x01000000;
constexpr int32_t kRefTagPath = 0x01000004;
constexpr int32_t kRefTagTimeline = 0x01000007;
constexpr int32_t kRefTagDsMap = 0x02000002;
constexpr int32_t kRefTagLayer = 0x08000006;

// ---- Helpers ----------------------------------------------------------------------------

CInstance* Real(CInstance* self) { return Instance_Cast(reinterpret_cast<QkObjectBase*>(self)); }

// A value that is already a real skips the conversion call; other kinds go through RValue_ToReal.
double Number(const RValue* value) { return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value); }
// Narrowing loses digits that a script can notice: friction set to 0.1 is kept as the nearest
// float and reads back as about 0.1000000015.
float Float(const RValue* value) { return float(Number(value)); }
// lrint follows the current rounding mode, by default halves to even, so 0.5 gives 0, 1.5 gives 2
// and 2.5 also gives 2.
long Rounded(const RValue* value) { return std::lrint(Number(value)); }
// Flag setters of solid, visible and persistent round through float precision.
bool FlagValue(const RValue* value) { return std::lrint(float(Number(value))) != 0; }

// Shares its name with the cast helper above; the arguments pick the overload. It returns true so
// that a getter can store its number and finish in one return statement.
bool Real(RValue* out, double value) {
  RValue_SetReal(out, value);
  return true;
}
bool Flag(RValue* out, uint32_t flags, uint32_t bit) { return Real(out, (flags & bit) != 0 ? 1.0 : 0.0); }
bool Ref(RValue* out, int32_t tag, int32_t index) {
  RValue_SetRef(out, tag, index);
  return true;
}
// Also returns true: reading undefined is a handled access, not an error.
bool Undefined(RValue* out) {
  RValue_SetUndefined(out);
  return true;
}
void SetFlag(CInstance* instance, uint32_t bit, bool on) {
  if (on) instance->i_flags |= bit; else instance->i_flags &= ~bit;
}

// Declares a getter and setter body over an instance `in`; other objects read
// undefined and accept writes without effect.
#define GETTER(name) \
  bool name##_Get(CInstance* self_, int32_t arrayIndex, RValue* out) { \
    (void)arrayIndex; \
    CInstance* in = Real(self_); \
    if (in == nullptr) return Undefined(out);
// Leaves the function body open for the code that follows, which can use `in`, `value` and
// `arrayIndex`. A write to something that is not an instance returns true before that code runs.
#define SETTER(name) \
  bool name##_Set(CInstance* self_, int32_t arrayIndex, RValue* value) { \
    (void)arrayIndex; \
    CInstance* in = Real(self_); \
    if (in == nullptr) return true;
// Supplies the closing brace that GETTER and SETTER leave out, so each use of them needs one END.
#define END }

// A plain field read and written as a float.
#define FLOAT_FIELD(name, field) \
  GETTER(name) return Real(out, in->field); END \
  SETTER(name) in->field = Float(value); return true; END

// ---- Position and motion ------------------------------------------------------------------

GETTER(x) return Real(out, in->i_x); END
SETTER(x) in->SetPosition(Float(value), in->i_y); return true; END
GETTER(y) return Real(out, in->i_y); END
SETTER(y) in->SetPosition(in->i_x, Float(value)); return true; END
FLOAT_FIELD(xprevious, i_xprevious)
FLOAT_FIELD(yprevious, i_yprevious)
FLOAT_FIELD(xstart, i_xstart)
FLOAT_FIELD(ystart, i_ystart)
GETTER(hspeed) return Real(out, in->i_hspeed); END
SETTER(hspeed) in->SetHSpeed(Float(value)); return true; END
GETTER(vspeed) return Real(out, in->i_vspeed); END
SETTER(vspeed) in->SetVSpeed(Float(value)); return true; END
GETTER(direction) return Real(out, in->i_direction); END
SETTER(direction) in->SetDirection(Float(value)); return true; END
GETTER(speed) return Real(out, in->i_speed); END
SETTER(speed) in->SetSpeed(Float(value)); return true; END
FLOAT_FIELD(friction, i_friction)
FLOAT_FIELD(gravity, i_gravity)
FLOAT_FIELD(gravity_direction, i_gravitydir)

// ---- Identity and flags -------------------------------------------------------------------------

GETTER(in_collision_tree) return Flag(out, in->i_flags, INSTANCE_FLAG_IN_TREE); END
GETTER(object_index) return Ref(out, kRefTagObject, in->i_objindex); END

bool id_Get(CInstance* self, int32_t, RValue* out) {
  // Written without GETTER because an object that is not an instance reads as -1 here, not as
  // undefined.
  auto* object = reinterpret_cast<QkObjectBase*>(self);
  if (Object_IsInstance(object)) return Ref(out, kRefTagInstance, CInstance_GetId(object));
  return Real(out, -1.0);
}

// An index outside 0 to 11 falls back to alarm 0 instead of failing: 3 stays 3, while -1 and 12
// both address alarm 0. The getter and setter share this mapping, so they agree on the slot.
int32_t AlarmIndex(int32_t arrayIndex) { return arrayIndex >= 0 && arrayIndex <= 11 ? arrayIndex : 0; }
GETTER(alarm) return Real(out, in->GetAlarm(AlarmIndex(arrayIndex))); END
SETTER(alarm) in->SetAlarm(AlarmIndex(arrayIndex), Real_ToInt32(Number(value))); return true; END

GETTER(solid) return Flag(out, in->i_flags, INSTANCE_FLAG_SOLID); END
SETTER(solid)
  if (FlagValue(value)) {
    // Reached when the value rounds to something other than zero: 0.6 and -1 turn solid on, while
    // 0.5 rounds to 0 and turns it off. The box is marked dirty before the spatial update is
    // queued, so a later reader of the box recomputes it.
    in->i_flags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY;
    in->QueueSpatialUpdate();
    return true;
  }
  in->i_flags &= ~INSTANCE_FLAG_SOLID;
  // The object definition can keep an instance tracked whether or not it is solid. An instance
  // without an object counts as untracked.
  const bool tracked =
      in->i_object != nullptr && (in->i_object->m_flags & (OBJECT_DEF_FLAG_TRACKED | OBJECT_DEF_FLAG_COLLISIONS)) != 0;
  // Losing solid takes the instance out of the spatial index only when nothing else wants it
  // there: neither the global in-use switch nor its object's flags.
  if (!g_SpatialIndexInUse && !tracked) in->RemoveFromSpatialIndex();
  return true;
END
GETTER(visible) return Flag(out, in->i_flags, INSTANCE_FLAG_VISIBLE); END
SETTER(visible) SetFlag(in, INSTANCE_FLAG_VISIBLE, FlagValue(value)); return true; END
GETTER(managed) return Flag(out, in->i_flags, INSTANCE_FLAG_MANAGED); END
GETTER(collision_space)
  if ((in->i_flags & INSTANCE_FLAG_GUI_SPACE) != 0) return Real(out, 2);
  // GUI space has already returned 2 above, so it wins when both flags are set; UI space alone
  // gives 1 and neither gives 0.
  return Real(out, (in->i_flags & INSTANCE_FLAG_UI_SPACE) != 0 ? 1 : 0);
END
GETTER(persistent) return Flag(out, in->i_flags, INSTANCE_FLAG_PERSISTENT); END
SETTER(persistent) SetFlag(in, INSTANCE_FLAG_PERSISTENT, FlagValue(value)); return true; END

GETTER(depth) return Real(out, in->i_depth); END
SETTER(depth)
  if ((in->i_flags & INSTANCE_FLAG_UI_SPACE) != 0) Code_Error("Can't set depth on instance on ui layers");
  // Narrowed before the comparison, so that the new depth is compared at the precision in which it
  // will be written.
  const float depth = Float(value);
  // Writing the depth the instance already has queues nothing. A NaN is written and queued on
  // every write, since it never equals the stored depth.
  if (depth != in->i_depth || std::isnan(depth)) {
    // The field is stored first, so the instance already carries its new depth when it is queued.
    in->i_depth = depth;
    Run_AddDepthChanged(in);
  }
  return true;
END

// ---- Bounding box ----------------------------------------------------------------------------------

float BoxSide(CInstance* in, int side) {
  // The box is computed on demand: changes only set the dirty flag, and the first side read
  // afterwards pays for the computation. Code that reads i_bbox directly has to make the same test
  // or it may see an old box.
  if ((in->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) in->ComputeBoundingBox(true);
  // The array runs left, top, right, bottom, so right is side 2 and top is side 1, although the
  // variables are listed left, right, top, bottom.
  return in->i_bbox[side];
}
GETTER(bbox_left) return Real(out, BoxSide(in, 0)); END
GETTER(bbox_right) return Real(out, BoxSide(in, 2)); END
GETTER(bbox_top) return Real(out, BoxSide(in, 1)); END
GETTER(bbox_bottom) return Real(out, BoxSide(in, 3)); END

// ---- Sprite and image ------------------------------------------------------------------------------

GETTER(sprite_index) return Ref(out, kRefTagSprite, in->i_spriteindex); END
SETTER(sprite_index) in->SetSpriteIndex(QkGetRefValue(value, 0, kRefTagSprite, false)); return true; END
GETTER(image_index) return Real(out, in->GetImageIndex()); END
SETTER(image_index)
  in->SetImageIndexRaw(Float(value));
  // The delta is cleared together with the index, so an amount left from before the write does not
  // outlive it.
  in->i_imageindexdelta = 0;
  return true;
END
GETTER(image_single)
  if (in->i_imagespeed != 0 || std::isnan(in->i_imagespeed)) return Real(out, -1);
  // Only a speed of exactly zero gets here. A moving image, or one whose speed is NaN, reads as
  // -1, a value the setter takes as a request to animate.
  return Real(out, in->GetImageIndex());
END
SETTER(image_single)
  const float v = Float(value);
  // The sign selects the mode. Writing -1 sets the speed to 1, whatever it was before, and leaves
  // the current image alone; writing 3 shows image 3 and stops there with speed 0. Zero belongs to
  // the second case and freezes on the first image.
  if (v < 0) {
    in->i_imagespeed = 1;
  } else {
    in->SetImageIndexRaw(v);
    in->i_imageindexdelta = 0;
    in->i_imagespeed = 0;
  }
  return true;
END
GETTER(image_number) return Real(out, in->GetImageNumber()); END
GETTER(sprite_width)
  const CSprite* s = Sprite_Get(in->i_spriteindex);
  // The size is the sprite's own width times the scale, sign included: a sprite 32 wide at scale
  // -2 reads -64. An index that finds no sprite reads 0.
  return Real(out, s != nullptr ? float(s->width) * in->i_imagescalex : 0.0f);
END
GETTER(sprite_height)
  const CSprite* s = Sprite_Get(in->i_spriteindex);
  return Real(out, s != nullptr ? float(s->height) * in->i_imagescaley : 0.0f);
END
GETTER(sprite_xoffset)
  const CSprite* s = Sprite_Get(in->i_spriteindex);
  // The origin is scaled like the size, so an origin of 8 at scale 0.5 reads 4. It does not take
  // image_angle into account.
  return Real(out, s != nullptr ? float(s->originX) * in->i_imagescalex : 0.0f);
END
GETTER(sprite_yoffset)
  const CSprite* s = Sprite_Get(in->i_spriteindex);
  return Real(out, s != nullptr ? float(s->originY) * in->i_imagescaley : 0.0f);
END
GETTER(image_xscale) return Real(out, in->i_imagescalex); END
SETTER(image_xscale) in->SetImageXScale(Float(value)); return true; END
GETTER(image_yscale) return Real(out, in->i_imagescaley); END
SETTER(image_yscale) in->SetImageYScale(Float(value)); return true; END
GETTER(image_angle) return Real(out, in->i_imageangle); END
SETTER(image_angle) in->SetImageAngle(Float(value)); return true; END
GETTER(image_alpha) return Real(out, in->i_imagealpha); END
SETTER(image_alpha)
  in->i_imagealpha = Float(value);
  // Has to follow the store, so that the update works from the new alpha.
  in->UpdateSimpleDraw();
  return true;
END
GETTER(image_blend) return Real(out, in->i_imageblend); END
SETTER(image_blend)
  in->i_imageblend = QkGetUint32(value, 0);
  // The blend above is read as an unsigned integer, not through Float, whose 24 bits of precision
  // cannot hold every 32-bit value. As with alpha, the update runs after the store.
  in->UpdateSimpleDraw();
  return true;
END
FLOAT_FIELD(image_speed, i_imagespeed)
GETTER(mask_index) return Ref(out, kRefTagSprite, in->i_maskindex); END
SETTER(mask_index) in->SetMaskIndex(QkGetRefValue(value, 0, kRefTagSprite, false)); return true; END

// ---- Paths and time lines --------------------------------------------------------------------------

GETTER(path_index) return Ref(out, kRefTagPath, in->i_pathtimeline != nullptr ? in->i_pathtimeline->pathIndex : -1); END
GETTER(path_position) return Real(out, in->i_pathtimeline != nullptr ? in->i_pathtimeline->pathPosition : 0.0f); END
SETTER(path_position) in->SetPathPosition(Float(value)); return true; END
GETTER(path_positionprevious)
  return Real(out, in->i_pathtimeline != nullptr ? in->i_pathtimeline->pathPositionPrevious : 0.0f);
// Path getters do not create the path and time line block: without one they answer fixed values, 0
// for position, speed, orientation and end action, 1 for scale and -1 for the index. The setters
// go through PathTimeline() instead and use its result at once.
END
SETTER(path_positionprevious) in->SetPathPositionPrevious(Float(value)); return true; END
GETTER(path_speed) return Real(out, in->i_pathtimeline != nullptr ? in->i_pathtimeline->pathSpeed : 0.0f); END
SETTER(path_speed) in->PathTimeline()->pathSpeed = Float(value); return true; END
GETTER(path_scale) return Real(out, in->i_pathtimeline != nullptr ? in->i_pathtimeline->pathScale : 1.0f); END
SETTER(path_scale) in->PathTimeline()->pathScale = Float(value); return true; END
GETTER(path_orientation) return Real(out, in->i_pathtimeline != nullptr ? in->i_pathtimeline->pathOrientation : 0.0f); END
SETTER(path_orientation) in->PathTimeline()->pathOrientation = Float(value); return true; END
GETTER(path_endaction) return Real(out, in->i_pathtimeline != nullptr ? in->i_pathtimeline->pathEndAction : 0); END
SETTER(path_endaction) in->PathTimeline()->pathEndAction = int32_t(Rounded(value)); return true; END
GETTER(timeline_index)
  return Ref(out, kRefTagTimeline, in->i_pathtimeline != nullptr ? in->i_pathtimeline->timelineIndex : -1);
END
SETTER(timeline_index) in->PathTimeline()->timelineIndex = int32_t(Rounded(value)); return true; END
GETTER(timeline_position)
  return Real(out, in->i_pathtimeline != nullptr ? in->i_pathtimeline->timelinePosition : -1.0f);
// Running and looping, further down, are bits of the instance's flag word, so they need no block.
// Their setters ask for a rounded value above zero: -1 turns them off, whereas the same -1 turns
// visible on.
END
SETTER(timeline_position) in->PathTimeline()->timelinePosition = Float(value); return true; END
GETTER(timeline_speed) return Real(out, in->i_pathtimeline != nullptr ? in->i_pathtimeline->timelineSpeed : -1.0f); END
SETTER(timeline_speed) in->PathTimeline()->timelineSpeed = Float(value); return true; END
GETTER(timeline_running) return Flag(out, in->i_flags, INSTANCE_FLAG_TIMELINE_RUNNING); END
SETTER(timeline_running) SetFlag(in, INSTANCE_FLAG_TIMELINE_RUNNING, Rounded(value) > 0); return true; END
GETTER(timeline_loop) return Flag(out, in->i_flags, INSTANCE_FLAG_TIMELINE_LOOP); END
SETTER(timeline_loop) SetFlag(in, INSTANCE_FLAG_TIMELINE_LOOP, Rounded(value) > 0); return true; END

// ---- Event data ----------------------------------------------------------------------------------------

bool async_load_Get(CInstance*, int32_t, RValue* out) { return Ref(out, kRefTagDsMap, g_AsyncLoadMap); }
// Like async_load above, this ignores self and refers to a map held in a global, so it reads the
// same through any object.
bool event_data_Get(CInstance*, int32_t, RValue* out) { return Ref(out, kRefTagDsMap, g_EventDataMap); }
// There is no map behind this one: it is a map reference with the fixed index -1.
bool iap_data_Get(CInstance*, int32_t, RValue* out) { return Ref(out, kRefTagDsMap, -1); }

// ---- Physics -------------------------------------------------------------------------------------------

CPhysicsWorld* World() { return g_RunRoom != nullptr ? g_RunRoom->physicsWorld : nullptr; }

// Getters: undefined without a body; scaled ones also without a world.
#define PHYSICS_GETTER(name) \
  GETTER(name) \
    CPhysicsObject* body = in->i_physicsobject; \
    if (body == nullptr) return Undefined(out);
// Adds `world` and `scale` to the names the body can use. Scale is the factor from room units to
// physics units, so getters divide by it: a body at 5 with scale 0.1 reads 50.
#define SCALED_GETTER(name) \
  PHYSICS_GETTER(name) \
    CPhysicsWorld* world = World(); \
    if (world == nullptr) return Undefined(out); \
    const float scale = world->scale;

// Box2D keeps angles in radians and scripts see degrees, so a quarter turn of about 1.5708 reads
// as about 90.
PHYSICS_GETTER(phy_rotation) return Real(out, body->Body()->GetAngle() * 180.0f / kPi); END
SCALED_GETTER(phy_position_x) return Real(out, body->Body()->GetPosition().x / scale); END
SCALED_GETTER(phy_position_y) return Real(out, body->Body()->GetPosition().y / scale); END
PHYSICS_GETTER(phy_angular_velocity) return Real(out, body->Body()->GetAngularVelocity() * 180.0f / kPi); END
SCALED_GETTER(phy_linear_velocity_x) return Real(out, body->Body()->GetLinearVelocity().x / scale); END
SCALED_GETTER(phy_linear_velocity_y) return Real(out, body->Body()->GetLinearVelocity().y / scale); END
SCALED_GETTER(phy_speed_x) return Real(out, body->Body()->GetLinearVelocity().x / scale / g_GameTimer.GetFPS()); END
SCALED_GETTER(phy_speed_y) return Real(out, body->Body()->GetLinearVelocity().y / scale / g_GameTimer.GetFPS()); END
PHYSICS_GETTER(phy_angular_damping) return Real(out, body->Body()->GetAngularDamping()); END
PHYSICS_GETTER(phy_linear_damping) return Real(out, body->Body()->GetLinearDamping()); END
PHYSICS_GETTER(phy_bullet) return Real(out, body->Body()->IsBullet() ? 1 : 0); END
PHYSICS_GETTER(phy_fixed_rotation) return Real(out, body->Body()->IsFixedRotation() ? 1 : 0); END
PHYSICS_GETTER(phy_active) return Real(out, body->Body()->IsEnabled() ? 1 : 0); END
PHYSICS_GETTER(phy_mass) return Real(out, body->Body()->GetMass()); END
PHYSICS_GETTER(phy_inertia) return Real(out, body->Body()->GetInertia()); END
SCALED_GETTER(phy_com_x) return Real(out, body->Body()->GetWorldCenter().x / scale); END
SCALED_GETTER(phy_com_y) return Real(out, body->Body()->GetWorldCenter().y / scale); END
SCALED_GETTER(phy_speed)
  const double fps = g_GameTimer.GetFPS();
  const b2Vec2 v = body->Body()->GetLinearVelocity();
  // Both axes are converted before the length is taken. A velocity of (3, 4) with scale 0.1 at 60
  // frames per second becomes (0.5, 0.667), which reads as about 0.833.
  return Real(out, std::hypot(v.x / scale / fps, v.y / scale / fps));
END
PHYSICS_GETTER(phy_dynamic) return Real(out, body->Body()->GetType() == b2_dynamicBody ? 1 : 0); END
PHYSICS_GETTER(phy_kinematic) return Real(out, body->Body()->GetType() == b2_kinematicBody ? 1 : 0); END
PHYSICS_GETTER(phy_sleeping) return Real(out, body->Body()->IsAwake() ? 0 : 1); END
SCALED_GETTER(phy_position_xprevious) return Real(out, body->previousX / scale); END
SCALED_GETTER(phy_position_yprevious) return Real(out, body->previousY / scale); END

// The contact variables ask the world's current contact about the instance.
GETTER(phy_collision_points)
  CPhysicsWorld* world = World();
  // Only the world is required here: unlike the PHYSICS_GETTER variables, the count is asked for
  // without first testing the instance's body.
  if (world == nullptr) return Undefined(out);
  return Real(out, world->GetCollisionPointCount(in->i_physicsobject));
END

bool ContactValue(CInstance* self, int32_t k, RValue* out, const char* invalidIndex, bool point, bool wantX) {
  // Common body of the four indexed contact getters. `point` chooses the contact position over the
  // normal, `wantX` chooses the axis, and `invalidIndex` is the error text, which must hold one %d
  // for the index.
  CInstance* in = Real(self);
  if (in == nullptr) return Undefined(out);
  // A negative index is an error only while there is a room; without one, the world test below
  // answers undefined. No upper limit is tested here, so for a large index the lookup's own result
  // decides.
  if (k < 0 && g_RunRoom != nullptr) {
    Code_Error(invalidIndex, k);
    return false;
  }
  CPhysicsWorld* world = World();
  if (world == nullptr) return Undefined(out);
  float x = 0, y = 0;
  // Either lookup fills both axes, and the caller's axis is picked afterwards. No division by the
  // world's scale happens here.
  const bool found = point ? world->GetCollisionPoint(in->i_physicsobject, k, &x, &y)
                            : world->GetCollisionNormal(in->i_physicsobject, k, &x, &y);
  if (found) RValue_SetReal(out, wantX ? x : y);  // otherwise the value stays as it was
  return true;
}
bool phy_collision_x_Get(CInstance* s, int32_t k, RValue* out) {
  return ContactValue(s, k, out, "Invalid index passed to phy_collision_x %d", true, true);
}
bool phy_collision_y_Get(CInstance* s, int32_t k, RValue* out) {
  return ContactValue(s, k, out, "Invalid index passed to phy_collision_y %d", true, false);
}
bool phy_col_normal_x_Get(CInstance* s, int32_t k, RValue* out) {
  return ContactValue(s, k, out, "Invalid index passed to phy_col_normal_x %d", false, true);
}
bool phy_col_normal_y_Get(CInstance* s, int32_t k, RValue* out) {
  return ContactValue(s, k, out, "Invalid index passed to phy_col_normal_y %d", false, false);
}

// Setters: an error without a body.
CPhysicsObject* BodyForWrite(CInstance* in) {
  // Reading a physics variable without a body gives undefined, but writing one reports an error.
  // The null is still returned afterwards, so that PHYSICS_SETTER stops with false should
  // Code_Error come back.
  if (in->i_physicsobject == nullptr) {
    Code_Error("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
               Object_GetName(in->i_objindex));
  }
  return in->i_physicsobject;
}
// The world of the "with a room" setters: null with *done set when there is no
// room (nothing to do) or after the error of a room without physics.
CPhysicsWorld* WorldForWrite(bool* ok) {
  *ok = true;
  // Without a room the write is dropped quietly: `ok` stays true, and SCALED_SETTER returns it as
  // success. Only a room that has no physics world clears it.
  if (g_RunRoom == nullptr) return nullptr;
  if (g_RunRoom->physicsWorld == nullptr) {
    Code_Error("Can not set any physics properties as physics has not been in this room.");
    *ok = false;
  }
  return g_RunRoom->physicsWorld;
}

// Past these lines `body` is not null. The on/off properties built on this macro test for a number
// above 0.5, so -1 turns them off, although visible takes -1 as on.
#define PHYSICS_SETTER(name) \
  SETTER(name) \
    CPhysicsObject* body = BodyForWrite(in); \
    if (body == nullptr) return false;
// The body is tested before the world, so an instance lacking both gets the error about its
// object. Setters multiply by `scale`, the reverse of the getters: 50 at scale 0.1 goes to the
// body as 5.
#define SCALED_SETTER(name) \
  PHYSICS_SETTER(name) \
    bool ok = true; \
    CPhysicsWorld* world = WorldForWrite(&ok); \
    if (world == nullptr) return ok; \
    const float scale = world->scale;

PHYSICS_SETTER(phy_rotation) body->SetAngle(Float(value)); return true; END
SCALED_SETTER(phy_position_x) body->SetPosition(Float(value) * scale, body->Body()->GetPosition().y); return true; END
SCALED_SETTER(phy_position_y) body->SetPosition(body->Body()->GetPosition().x, Float(value) * scale); return true; END
PHYSICS_SETTER(phy_angular_velocity) body->SetAngularVelocity(Float(value)); return true; END
SCALED_SETTER(phy_linear_velocity_x) body->SetLinearVelocity(Float(value) * scale, body->Body()->GetLinearVelocity().y); return true; END
SCALED_SETTER(phy_linear_velocity_y) body->SetLinearVelocity(body->Body()->GetLinearVelocity().x, Float(value) * scale); return true; END
SCALED_SETTER(phy_speed_x)
  body->SetLinearVelocity(float(Number(value) * scale * g_GameTimer.GetFPS()), body->Body()->GetLinearVelocity().y);
  // The call above takes both axes, so the y velocity is read from the body and passed back
  // unchanged. A speed of 2 per frame with scale 0.1 at 60 frames per second becomes 12 per
  // second.
  return true;
END
SCALED_SETTER(phy_speed_y)
  body->SetLinearVelocity(body->Body()->GetLinearVelocity().x, float(Number(value) * scale * g_GameTimer.GetFPS()));
  return true;
END
PHYSICS_SETTER(phy_angular_damping) body->Body()->SetAngularDamping(Float(value)); return true; END
PHYSICS_SETTER(phy_linear_damping) body->Body()->SetLinearDamping(Float(value)); return true; END
PHYSICS_SETTER(phy_bullet) body->Body()->SetBullet(Number(value) > 0.5); return true; END
PHYSICS_SETTER(phy_fixed_rotation) body->Body()->SetFixedRotation(Number(value) > 0.5); return true; END
PHYSICS_SETTER(phy_active) body->Body()->SetEnabled(Number(value) > 0.5); return true; END

// ---- Run loop values, layers and sequences -------------------------------------------------------------

bool display_aa_Get(CInstance*, int32_t, RValue* out) { return Real(out, 0); }
// Comes from a run loop global, so self plays no part.
bool delta_time_Get(CInstance*, int32_t, RValue* out) { return Real(out, double(g_RunDeltaTime)); }
bool webgl_enabled_Get(CInstance*, int32_t, RValue* out) { return Real(out, 1); }

// The flag has to be tested as well as the id, because the layer setter stores an id even when it
// names no layer. Null covers both an instance on no layer and the lack of a room.
CLayer* LayerOf(CInstance* in) {
  if ((in->i_flags & INSTANCE_FLAG_ON_LAYER) == 0 || g_RunRoom == nullptr) return nullptr;
  return g_RunRoom->GetLayerFromID(in->i_layerid);
}
GETTER(layer)
  CLayer* layer = LayerOf(in);
  // A dynamic layer reads as -1, just like no layer, so its id does not reach scripts through this
  // variable.
  return Ref(out, kRefTagLayer, layer != nullptr && !layer->dynamic ? layer->id : -1);
END
SETTER(layer)
  const int32_t id = QkGetRefValue(value, 0, kRefTagLayer, false);
  // The old layer is left even when the new id names no layer.
  if (g_RunRoom != nullptr) {
    g_RunRoom->RemoveInstanceFromLayer(in);
  } else {
    // With no room to carry out the removal, the flag is cleared by hand, after which LayerOf
    // answers null.
    in->i_flags &= ~INSTANCE_FLAG_ON_LAYER;
  }
  // Written between the removal and the add: the removal still finds the old id in the field, and
  // the add finds the new one.
  in->i_layerid = id;
  if (g_RunRoom != nullptr) {
    // An id that names no layer skips the add but stays in i_layerid.
    if (CLayer* layer = g_RunRoom->GetLayerFromID(id)) g_RunRoom->AddInstanceToLayer(layer, in);
  }
  return true;
END
GETTER(on_ui_layer)
  CLayer* layer = LayerOf(in);
  // Dynamic layers count here, unlike in the layer getter, which hides them.
  return Real(out, layer != nullptr && (layer->type == 2 || layer->type == 4) ? 1 : 0);
END
GETTER(in_sequence) return Flag(out, in->i_flags, INSTANCE_FLAG_IN_SEQUENCE); END
GETTER(sequence_instance)
  if (in->i_sequenceinstance == nullptr) return Undefined(out);
  // Stores the pointer itself, so the script works on the live sequence object and not on a copy.
  out->obj = in->i_sequenceinstance;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
  return true;
END
GETTER(drawn_by_sequence) return Flag(out, in->i_flags, INSTANCE_FLAG_DRAWN_BY_SEQUENCE); END
SETTER(drawn_by_sequence) SetFlag(in, INSTANCE_FLAG_DRAWN_BY_SEQUENCE, QkGetBool(value, 0)); return true; END

#undef GETTER
#undef SETTER
#undef END

// ---- The table -------------------------------------------------------------------------------------------

struct Row {
  const char* name;
  BuiltinGetter getter;
  // Null marks a variable that scripts can only read.
  BuiltinSetter setter;
};

// Builds the string and both function names from one token: RW(x) becomes {"x", x_Get, x_Set}. A
// row without matching functions therefore does not compile.
#define RW(name) Row{#name, name##_Get, name##_Set}
#define RO(name) Row{#name, name##_Get, nullptr}

// A row's position is its variable's number, so inserting or moving a row shifts those after it.
constexpr Row kRows[] = {
    RW(x), RW(y), RW(xprevious), RW(yprevious), RW(xstart), RW(ystart), RW(hspeed), RW(vspeed), RW(direction),
    RW(speed), RW(friction), RW(gravity), RW(gravity_direction), RO(in_collision_tree), RO(object_index), RO(id),
    RW(alarm), RW(solid), RW(visible), RO(managed), RO(collision_space), RW(persistent), RW(depth), RO(bbox_left),
    RO(bbox_right), RO(bbox_top), RO(bbox_bottom), RW(sprite_index), RW(image_index), RW(image_single),
    RO(image_number), RO(sprite_width), RO(sprite_height), RO(sprite_xoffset), RO(sprite_yoffset), RW(image_xscale),
    RW(image_yscale), RW(image_angle), RW(image_alpha), RW(image_blend), RW(image_speed), RW(mask_index),
    RO(path_index), RW(path_position), RW(path_positionprevious), RW(path_speed), RW(path_scale),
    RW(path_orientation), RW(path_endaction), RW(timeline_index), RW(timeline_position), RW(timeline_speed),
    RW(timeline_running), RW(timeline_loop), RO(async_load), RO(event_data), RO(iap_data), RW(phy_rotation),
    RW(phy_position_x), RW(phy_position_y), RW(phy_angular_velocity), RW(phy_linear_velocity_x),
    RW(phy_linear_velocity_y), RW(phy_speed_x), RW(phy_speed_y), RW(phy_angular_damping), RW(phy_linear_damping),
    RW(phy_bullet), RW(phy_fixed_rotation), RW(phy_active), RO(phy_mass), RO(phy_inertia), RO(phy_com_x),
    RO(phy_com_y), RO(phy_speed), RO(phy_dynamic), RO(phy_kinematic), RO(phy_sleeping), RO(phy_position_xprevious),
    RO(phy_position_yprevious), RO(phy_collision_points), RO(phy_collision_x), RO(phy_collision_y),
    RO(phy_col_normal_x), RO(phy_col_normal_y), RO(display_aa), RO(delta_time), RO(webgl_enabled), RW(layer),
    RO(on_ui_layer), RO(in_sequence), RO(sequence_instance), RW(drawn_by_sequence),
};
// Stops the build when a row is added or removed without changing the count in the header.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kInstanceVariableCount, "93 per-instance variables");
// Tests the terminator as well as the letter, because xprevious also begins with x and would
// otherwise pass.
static_assert(kRows[kInstanceVariableX].name[0] == 'x' && kRows[kInstanceVariableX].name[1] == '\0' &&
                  kRows[kInstanceVariableY].name[0] == 'y' && kRows[kInstanceVariableY].name[1] == '\0',
              "x and y are the first rows");

}  // namespace

// Adds the rows from first to last. The header puts them at the start of the builtin table, with x
// at 0 and y at 1, so this has to run before other variables are added. Whether a variable can be
// written follows from its setter alone.
void InstanceVariables_Register() {
  for (const Row& row : kRows) BuiltinVariable_Add(row.name, row.getter, row.setter, row.setter != nullptr);
}
