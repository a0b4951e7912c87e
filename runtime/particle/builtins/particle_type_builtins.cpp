#include "runtime/particle/builtins/particle_type_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/particle/particle_type.h"
#include "runtime/script/arguments.h"
#include "runtime/sprite/sprite.h"

namespace {

#define BUILTIN(name)                                                                             \
  void name([[maybe_unused]] RValue &result, CInstance *, CInstance *, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue *args)

int32_t TypeArg(const RValue *args, int index) {
  return QkGetRef(args, index, kParticleTypeRefTag, ParticleType_Count(),
                  reinterpret_cast<void **>(const_cast<ParticleType **>(ParticleType_Table())), false, false);
}
// A step or death type: any index passes, other reference kinds do not.
int32_t LinkedTypeArg(const RValue *args, int index) {
  return QkGetRef(args, index, kParticleTypeRefTag, ParticleType_Count(), nullptr, true, false);
}

float F(const RValue *args, int i) { return QkGetFloat(args, i); }
int32_t I(const RValue *args, int i) { return QkGetInt32(args, i); }

BUILTIN(F_PartTypeCreate) { Result_SetRef(result, kParticleTypeRefTag, ParticleType_Create()); }
BUILTIN(F_PartTypeDestroy) { ParticleType_Destroy(TypeArg(args, 0)); }
BUILTIN(F_PartTypeExists) {
  const int32_t t = QkGetRef(args, 0, kParticleTypeRefTag, ParticleType_Count(), nullptr, true, true);
  Result_SetReal(result, ParticleType_Exists(t) ? 1 : 0);
}
BUILTIN(F_PartTypeClear) { ParticleType_Clear(TypeArg(args, 0)); }
BUILTIN(F_PartTypeShape) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetShape(t, I(args, 1));
}
BUILTIN(F_PartTypeSprite) {
  const int32_t t = TypeArg(args, 0);
  const int32_t sprite = QkGetRef(args, 1, kRefTagSprite, Sprite_Count(), nullptr, false, false);
  const bool animate = QkGetBool(args, 2), stretch = QkGetBool(args, 3), random = QkGetBool(args, 4);
  ParticleType_SetSprite(t, sprite, animate, stretch, random);
}
BUILTIN(F_PartTypeSubimage) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetSubimage(t, I(args, 1));
}

// The four-float setters: min, max, incr, wiggle.
template <void (*Set)(int32_t, float, float, float, float)>
BUILTIN(F_Four) {
  const int32_t t = TypeArg(args, 0);
  const float a = F(args, 1), b = F(args, 2), c = F(args, 3), d = F(args, 4);
  Set(t, a, b, c, d);
}

BUILTIN(F_PartTypeScale) {
  const int32_t t = TypeArg(args, 0);
  const float x = F(args, 1), y = F(args, 2);
  ParticleType_SetScale(t, x, y);
}
BUILTIN(F_PartTypeLife) {
  const int32_t t = TypeArg(args, 0);
  const int32_t min = I(args, 1), max = I(args, 2);
  ParticleType_SetLife(t, min, max);
}
BUILTIN(F_PartTypeStep) {
  const int32_t t = TypeArg(args, 0);
  const int32_t number = I(args, 1), type = LinkedTypeArg(args, 2);
  ParticleType_SetStep(t, number, type);
}
BUILTIN(F_PartTypeDeath) {
  const int32_t t = TypeArg(args, 0);
  const int32_t number = I(args, 1), type = LinkedTypeArg(args, 2);
  ParticleType_SetDeath(t, number, type);
}
BUILTIN(F_PartTypeOrientation) {
  const int32_t t = TypeArg(args, 0);
  const float a = F(args, 1), b = F(args, 2), c = F(args, 3), d = F(args, 4);
  const bool relative = QkGetBool(args, 5);
  ParticleType_SetOrientation(t, a, b, c, d, relative);
}
BUILTIN(F_PartTypeGravity) {
  const int32_t t = TypeArg(args, 0);
  const float amount = F(args, 1), direction = F(args, 2);
  ParticleType_SetGravity(t, amount, direction);
}
BUILTIN(F_PartTypeColourMix) {
  const int32_t t = TypeArg(args, 0);
  const int32_t a = I(args, 1), b = I(args, 2);
  ParticleType_SetColourMix(t, a, b);
}
template <void (*Set)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>
BUILTIN(F_Six) {
  const int32_t t = TypeArg(args, 0);
  const int32_t a = I(args, 1), b = I(args, 2), c = I(args, 3), d = I(args, 4), e = I(args, 5), f = I(args, 6);
  Set(t, a, b, c, d, e, f);
}
BUILTIN(F_PartTypeColour1) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetColour1(t, I(args, 1));
}
BUILTIN(F_PartTypeColour2) {
  const int32_t t = TypeArg(args, 0);
  const int32_t a = I(args, 1), b = I(args, 2);
  ParticleType_SetColour2(t, a, b);
}
BUILTIN(F_PartTypeColour3) {
  const int32_t t = TypeArg(args, 0);
  const int32_t a = I(args, 1), b = I(args, 2), c = I(args, 3);
  ParticleType_SetColour3(t, a, b, c);
}
BUILTIN(F_PartTypeAlpha1) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetAlpha1(t, F(args, 1));
}
BUILTIN(F_PartTypeAlpha2) {
  const int32_t t = TypeArg(args, 0);
  const float a = F(args, 1), b = F(args, 2);
  ParticleType_SetAlpha2(t, a, b);
}
BUILTIN(F_PartTypeAlpha3) {
  const int32_t t = TypeArg(args, 0);
  const float a = F(args, 1), b = F(args, 2), c = F(args, 3);
  ParticleType_SetAlpha3(t, a, b, c);
}
BUILTIN(F_PartTypeBlend) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetBlend(t, QkGetBool(args, 1));
}

const BuiltinRow kRows[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_subimage", F_PartTypeSubimage, 2},
    {"part_type_size", F_Four<ParticleType_SetSize>, 5},
    {"part_type_size_x", F_Four<ParticleType_SetSizeX>, 5},
    {"part_type_size_y", F_Four<ParticleType_SetSizeY>, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_Four<ParticleType_SetSpeed>, 5},
    {"part_type_direction", F_Four<ParticleType_SetDirection>, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_color_rgb", F_Six<ParticleType_SetColourRGB>, 7},
    {"part_type_color_hsv", F_Six<ParticleType_SetColourHSV>, 7},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
};

const BuiltinRow kColourRows[] = {
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_rgb", F_Six<ParticleType_SetColourRGB>, 7},
    {"part_type_colour_hsv", F_Six<ParticleType_SetColourHSV>, 7},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_colour3", F_PartTypeColour3, 4},
};

}  // namespace

BuiltinGroup ParticleType_Builtins() { return BuiltinGroup_Of(kRows); }
BuiltinGroup ParticleType_ColourBuiltins() { return BuiltinGroup_Of(kColourRows); }
