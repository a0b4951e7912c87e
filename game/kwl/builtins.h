// The builtins the game's code calls, under their script names, with the
// current frame's self and other (game/kwl/frame.h). Each records the line it
// is called from and goes through the builtin-function table like every
// compiled call (Code_CallBuiltin), so arguments convert and errors read as the
// script's; the collision tests the game makes in its loops (position_meeting,
// instance_position, place_meeting) call the builtins' own work straight, with
// the same results and errors. Assets are passed as the reference constants
// compiled code uses.
#pragma once

#include <cstdint>

#include "game/kwl/calls.h"
#include "runtime/run/builtins/point_probe.h"
#include "runtime/script/arguments.h"

namespace kwl {

// ---- Asset and instance references ----------------------------------------------
Value ObjectRef(int32_t index);
Value SpriteRef(int32_t index);
Value SoundRef(int32_t index);
Value RoomRef(int32_t index);
Value ShaderRef(int32_t index);
// A reference to one of the game's scripts (tag "script", the script's id), as
// a variable holds it; calling the variable runs the script on the caller.
Value ScriptReference(const Script& script);
// The no-instance value (noone, -4).
Value Noone();
// Whether a value names no instance (noone).
bool IsNoone(const Value& value);

// ---- Keyboard ---------------------------------------------------------------------
bool keyboard_check(Num key, int line = __builtin_LINE());
bool keyboard_check_pressed(Num key, int line = __builtin_LINE());

// ---- Collision ----------------------------------------------------------------------
// target: an object index, an instance, or an array of them.
bool position_meeting(Num x, Num y, const Value& target, int line = __builtin_LINE());
Value instance_position(Num x, Num y, const Value& target, int line = __builtin_LINE());
bool place_meeting(Num x, Num y, const Value& target, int line = __builtin_LINE());
// The same two tests of a target asked at many points in a row (a sensor swept a
// pixel at a time), with its instances kept between the tests while they stand.
bool position_meeting(Num x, Num y, PointProbeTarget& target, int line = __builtin_LINE());
Value instance_position(Num x, Num y, PointProbeTarget& target, int line = __builtin_LINE());
// instance_position's answer as the instance met (null for noone).
CInstance* instance_position_met(Num x, Num y, PointProbeTarget& target, int line = __builtin_LINE());
Num collision_circle_list(Num x, Num y, Num radius, const Value& target, bool precise, bool notme,
                          const Value& list, bool ordered, int line = __builtin_LINE());
Num rectangle_in_rectangle(Num left1, Num top1, Num right1, Num bottom1, Num left2, Num top2, Num right2,
                           Num bottom2, int line = __builtin_LINE());
Num point_direction(Num x1, Num y1, Num x2, Num y2, int line = __builtin_LINE());

// ---- Instances ----------------------------------------------------------------------
Value instance_nearest(Num x, Num y, const Value& object, int line = __builtin_LINE());
bool instance_exists(const Value& object, int line = __builtin_LINE());
Value instance_create_depth(Num x, Num y, Num depth, const Value& object, int line = __builtin_LINE());
void instance_destroy(const Value& target, int line = __builtin_LINE());

// ---- Lists and arrays ---------------------------------------------------------------
Value ds_list_create(int line = __builtin_LINE());
Value ds_list_find_value(const Value& list, Num position, int line = __builtin_LINE());
void ds_list_destroy(const Value& list, int line = __builtin_LINE());
Num array_length(const Value& array, int line = __builtin_LINE());
// array[index] = value on an array held in a local (made and grown as needed).
void array_set(Value& array, int32_t index, const Value& value);
// array[index] of an array held in a local; an index outside it is reported as
// the script's read reports it.
Value array_get(const Value& array, int32_t index);

// ---- Audio ----------------------------------------------------------------------------
Value audio_play_sound(const Value& sound, Num priority, bool loop, int line = __builtin_LINE());
void audio_stop_sound(const Value& sound, int line = __builtin_LINE());
bool audio_is_playing(const Value& sound, int line = __builtin_LINE());

// ---- Random -----------------------------------------------------------------------------
template <class... A>
Value choose(const A&... values) {
  return Call(kFn<"choose">, values...);
}

}  // namespace kwl
