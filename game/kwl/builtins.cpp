/*
 * Gives the script-named calls their bodies, most of them by way of two helpers that store the
 * caller's line in the current frame first. At then runs the builtin through its handle, and the
 * wrapper reads the resulting Value as a truth, a number or the value itself. Direct runs a lambda
 * that calls the collision code with the frame's self and, where it takes one, other. The
 * reference makers, array_set and array_get record no line, so the frame keeps the one stored
 * last.
 */
#include "game/kwl/builtins.h"

#include "runtime/builtins/world_builtin_support.h"
#include "runtime/run/builtins/collision_builtins.h"
#include "runtime/script/array_access.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/script/variable_access.h"

namespace kwl {

namespace {

Value Ref(int32_t tag, int32_t index) {
  Value v;
  RValue_SetRef(&v, tag, index);
  return v;
}

// The builtin's result, with the call's line recorded first.
template <Name N, class... A>
Value At(int line, const A&... args) {
  // Must come before the call: an error raised inside the builtin reports the line the frame holds
  // at that moment.
  Frame::At(line);
  return Call(kFn<N>, args...);
}

// A collision builtin the game calls in its loops, straight to its work: the
// same result and errors as through the builtin table, without the argument
// array, and still shown in the profiler as that builtin.
template <Name N, class Query>
auto Direct(int line, Query query) {
  Frame::At(line);
  // Lives until the function returns, so the section spans the whole of query() and closes also
  // when it returns early or unwinds.
  const ProfileScope section(kProfileBuiltin, kFn<N>.id());
  return query();
}

}  // namespace

Value ObjectRef(int32_t index) { return Ref(world_ref::kObject, index); }
Value SpriteRef(int32_t index) { return Ref(world_ref::kSprite, index); }
Value SoundRef(int32_t index) { return Ref(kRefTagSound, index); }
Value RoomRef(int32_t index) { return Ref(world_ref::kRoom, index); }
Value ShaderRef(int32_t index) { return Ref(world_ref::kShader, index); }
Value ScriptReference(const Script& script) { return Ref(kRefTagScript, script.id()); }
Value Noone() { return Ref(world_ref::kInstance, kInstanceNoone); }
// Compares the number the value designates as a target, not its kind or tag.
bool IsNoone(const Value& value) { return Variable_TargetNumber(&value) == kInstanceNoone; }

bool keyboard_check(Num key, int line) { return At<"keyboard_check">(line, key).truthy(); }
bool keyboard_check_pressed(Num key, int line) { return At<"keyboard_check_pressed">(line, key).truthy(); }

bool position_meeting(Num x, Num y, const Value& target, int line) {
  return Direct<"position_meeting">(line, [&] {
    // Coordinates narrow from double to float here, so whole numbers are exact only up to
    // 16777216; 16777217 would be tested as 16777216.
    return Collision_PositionMeetingAt(Frame::Self(), Frame::Other(), float(x.real()), float(y.real()), &target);
  });
}
Value instance_position(Num x, Num y, const Value& target, int line) {
  return Direct<"instance_position">(line, [&] {
    Value hit;
    Collision_InstancePositionAt(&hit, Frame::Self(), float(x.real()), float(y.real()), &target);
    return hit;
  });
}
// Chosen over the Value overload by the type of target. The probe keeps its instances between
// calls, so a sweep must pass the same object each time; the non-const reference refuses a
// temporary.
bool position_meeting(Num x, Num y, PointProbeTarget& target, int line) {
  return Direct<"position_meeting">(line, [&] {
    return target.PositionMeeting(Frame::Self(), Frame::Other(), float(x.real()), float(y.real()));
  });
}
Value instance_position(Num x, Num y, PointProbeTarget& target, int line) {
  return Direct<"instance_position">(line, [&] {
    Value hit;
    target.InstancePosition(&hit, Frame::Self(), float(x.real()), float(y.real()));
    return hit;
  });
}
CInstance* instance_position_met(Num x, Num y, PointProbeTarget& target, int line) {
  // Hands back the instance pointer without wrapping it in a Value. It uses the instance_position
  // handle, so the profiler counts it together with the overloads above.
  return Direct<"instance_position">(
      line, [&] { return target.InstancePositionMet(Frame::Self(), float(x.real()), float(y.real())); });
}
bool place_meeting(Num x, Num y, const Value& target, int line) {
  return Direct<"place_meeting">(line, [&] {
    return Collision_PlaceMeetingAt(Frame::Self(), Frame::Other(), float(x.real()), float(y.real()), &target);
  });
}
Num collision_circle_list(Num x, Num y, Num radius, const Value& target, bool precise, bool notme,
                          const Value& list, bool ordered, int line) {
  // The three flags match Bind's template exactly, which beats its int overload, so they arrive as
  // booleans and not as the reals 0 or 1. The instances met go into list, which must already
  // exist.
  return At<"collision_circle_list">(line, x, y, radius, target, precise, notme, list, ordered).num();
}
Num rectangle_in_rectangle(Num left1, Num top1, Num right1, Num bottom1, Num left2, Num top2, Num right2,
                           Num bottom2, int line) {
  return At<"rectangle_in_rectangle">(line, left1, top1, right1, bottom1, left2, top2, right2, bottom2).num();
}
Num point_direction(Num x1, Num y1, Num x2, Num y2, int line) {
  return At<"point_direction">(line, x1, y1, x2, y2).num();
}

Value instance_nearest(Num x, Num y, const Value& object, int line) {
  return At<"instance_nearest">(line, x, y, object);
}
bool instance_exists(const Value& object, int line) { return At<"instance_exists">(line, object).truthy(); }
Value instance_create_depth(Num x, Num y, Num depth, const Value& object, int line) {
  return At<"instance_create_depth">(line, x, y, depth, object);
}
void instance_destroy(const Value& target, int line) { At<"instance_destroy">(line, target); }

// The list lives until ds_list_destroy is called on it; dropping the returned Value does not free
// it.
Value ds_list_create(int line) { return At<"ds_list_create">(line); }
Value ds_list_find_value(const Value& list, Num position, int line) {
  return At<"ds_list_find_value">(line, list, position);
}
void ds_list_destroy(const Value& list, int line) { At<"ds_list_destroy">(line, list); }
Num array_length(const Value& array, int line) { return At<"array_length">(line, array).num(); }

// Takes the array by non-const reference because the write may turn the caller's local into an
// array or grow it.
void array_set(Value& array, int32_t index, const Value& value) {
  RValue_SetIndexed(&array, &value, Frame::Self(), index);
}
Value array_get(const Value& array, int32_t index) {
  Value out;
  if (!RValue_GetIndexed(&out, const_cast<Value*>(&array), Frame::Self(), index)) {
    // The length is read straight after the failed access, before another array access can replace
    // it. Asking for index 5 of a 3-element array reports request 5, maximum size 3. If Code_Error
    // returns, out goes back as the failed read left it.
    Code_Error("index out of bounds request %d maximum size is %d", index, g_ArrayIndexError.length);
  }
  return out;
}

// The result names this one playback and can be handed to audio_stop_sound or audio_is_playing.
Value audio_play_sound(const Value& sound, Num priority, bool loop, int line) {
  return At<"audio_play_sound">(line, sound, priority, loop);
}
void audio_stop_sound(const Value& sound, int line) { At<"audio_stop_sound">(line, sound); }
bool audio_is_playing(const Value& sound, int line) { return At<"audio_is_playing">(line, sound).truthy(); }

}  // namespace kwl
