/*
 * Connects the part_type_ script functions to the particle type table. Apart from
 * part_type_create, the wrappers read argument 0 as the type and any further arguments as values,
 * then make one call into the type code; no state is kept here. Setters taking plain values share
 * F_Set, the step and death pair shares F_Linked, and the others have bodies of their own.
 * ParticleType_Builtins hands out the table that ties names to functions.
 */
#include "runtime/particle/builtins/particle_type_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/particle/builtins/particle_builtin_args.h"
#include "runtime/particle/particle_type.h"
#include "runtime/script/arguments.h"
#include "runtime/sprite/builtins/sprite_args.h"

namespace {

// The two CInstance parameters have no names, so a body written with this macro cannot use them.
// It expands to a plain function header, which is why it can also follow a template line.
#define BUILTIN(name)                                                                             \
  void name([[maybe_unused]] RValue &result, CInstance *, CInstance *, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue *args)

// A step or death type: any index passes, other reference kinds do not.
int32_t LinkedTypeArg(const RValue *args, int index) {
  return QkGetRef(args, index, kParticleTypeRefTag, ParticleType_Count(), nullptr, true, false);
}

BUILTIN(F_PartTypeCreate) { Result_SetRef(result, kParticleTypeRefTag, ParticleType_Create()); }
BUILTIN(F_PartTypeDestroy) { ParticleType_Destroy(ParticleBuiltin_TypeArg(args, 0)); }
BUILTIN(F_PartTypeExists) {
  // Calls QkGetRef directly instead of ParticleBuiltin_TypeArg and leaves the decision to
  // ParticleType_Exists, whose answer becomes 1 or 0.
  const int32_t t = QkGetRef(args, 0, kParticleTypeRefTag, ParticleType_Count(), nullptr, true, true);
  Result_SetReal(result, ParticleType_Exists(t) ? 1 : 0);
}
BUILTIN(F_PartTypeClear) { ParticleType_Clear(ParticleBuiltin_TypeArg(args, 0)); }
BUILTIN(F_PartTypeSprite) {
  const int32_t t = ParticleBuiltin_TypeArg(args, 0);
  const int32_t sprite = SpriteArg(args, 1, false);  // a deleted sprite's index is an error too
  // Separate declarations fix the reading order as arguments 2, 3, 4; reads placed inside the call
  // below could run in any order.
  const bool animate = QkGetBool(args, 2), stretch = QkGetBool(args, 3), random = QkGetBool(args, 4);
  ParticleType_SetSprite(t, sprite, animate, stretch, random);
}

// A setter of the type's values, read by the setter's parameter types.
template <auto Set>
BUILTIN(F_Set) {
  ParticleBuiltin_Set(ParticleBuiltin_TypeArg, Set, args);
}

// The step and death setters: a count and a linked type.
template <void (*Set)(int32_t, int32_t, int32_t)>
BUILTIN(F_Linked) {
  // Argument 0 must be a type that ParticleBuiltin_TypeArg accepts, while the linked type in
  // argument 2 goes through the looser LinkedTypeArg.
  const int32_t t = ParticleBuiltin_TypeArg(args, 0);
  const int32_t number = QkGetInt32(args, 1), type = LinkedTypeArg(args, 2);
  Set(t, number, type);
}

// The number is the argument count including the type, and must cover what the function reads:
// F_Linked reads args 0 to 2, so its rows say 3. Both colour spellings use the same function, so a
// change to one row belongs in its twin.
const BuiltinRow kRows[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_Set<ParticleType_SetShape>, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_subimage", F_Set<ParticleType_SetSubimage>, 2},
    {"part_type_size", F_Set<ParticleType_SetSize>, 5},
    {"part_type_size_x", F_Set<ParticleType_SetSizeX>, 5},
    {"part_type_size_y", F_Set<ParticleType_SetSizeY>, 5},
    {"part_type_scale", F_Set<ParticleType_SetScale>, 3},
    {"part_type_life", F_Set<ParticleType_SetLife>, 3},
    {"part_type_step", F_Linked<ParticleType_SetStep>, 3},
    {"part_type_death", F_Linked<ParticleType_SetDeath>, 3},
    {"part_type_speed", F_Set<ParticleType_SetSpeed>, 5},
    {"part_type_direction", F_Set<ParticleType_SetDirection>, 5},
    {"part_type_orientation", F_Set<ParticleType_SetOrientation>, 6},
    {"part_type_gravity", F_Set<ParticleType_SetGravity>, 3},
    {"part_type_color_mix", F_Set<ParticleType_SetColourMix>, 3},
    {"part_type_color_rgb", F_Set<ParticleType_SetColourRGB>, 7},
    {"part_type_color_hsv", F_Set<ParticleType_SetColourHSV>, 7},
    {"part_type_color1", F_Set<ParticleType_SetColour1>, 2},
    {"part_type_color2", F_Set<ParticleType_SetColour2>, 3},
    {"part_type_color3", F_Set<ParticleType_SetColour3>, 4},
    {"part_type_colour_mix", F_Set<ParticleType_SetColourMix>, 3},
    {"part_type_colour_rgb", F_Set<ParticleType_SetColourRGB>, 7},
    {"part_type_colour_hsv", F_Set<ParticleType_SetColourHSV>, 7},
    {"part_type_colour1", F_Set<ParticleType_SetColour1>, 2},
    {"part_type_colour2", F_Set<ParticleType_SetColour2>, 3},
    {"part_type_colour3", F_Set<ParticleType_SetColour3>, 4},
    {"part_type_alpha1", F_Set<ParticleType_SetAlpha1>, 2},
    {"part_type_alpha2", F_Set<ParticleType_SetAlpha2>, 3},
    {"part_type_alpha3", F_Set<ParticleType_SetAlpha3>, 4},
    {"part_type_blend", F_Set<ParticleType_SetBlend>, 2},
};

}  // namespace

BuiltinGroup ParticleType_Builtins() { return BuiltinGroup_Of(kRows); }
