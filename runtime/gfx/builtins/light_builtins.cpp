// Light builtins: the lighting switch, the ambient colour and eight directional or
// point lights. Each definition goes to the back end's light set, which feeds the
// lit programs; a script-side copy of every light is what draw_light_get reads.
#include "runtime/gfx/builtins/light_builtins.h"

#include <cmath>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

// The message in IndexInRange spells out 0 to 7, so a change here needs that text changed too.
constexpr int32_t kLightCount = 8;
// One step of an 8-bit channel on a 0 to 1 scale: a byte of 255 becomes 1.0.
constexpr float kByteToUnit = 0.003921569f;

// The script's copy of one light. The define builtins and draw_light_enable write it next to their
// back-end call, and draw_light_get answers from it alone, so both have to be updated together.
struct ScriptLight {
  int32_t type = 0;  // 0 directional, 1 point
  float enabled = 0;
  float direction[4] = {0, 0, 0, 0};  // the negated unit direction and 1
  float position[4] = {0, 0, 0, 0};   // x, y, z, range
  float colour[4] = {0, 0, 0, 0};
};

bool s_lighting = false;
int32_t s_ambient = 0;
ScriptLight s_lights[kLightCount];

// Red is taken from the lowest byte, then green, then blue: 0x0000FF gives (1, 0, 0, 1). Bits
// above the 24th are ignored and the fourth component is fixed at 1.
void StoreColour(ScriptLight& light, int32_t colour) {
  light.colour[0] = float(colour & 0xFF) * kByteToUnit;
  light.colour[1] = float((colour >> 8) & 0xFF) * kByteToUnit;
  light.colour[2] = float((colour >> 16) & 0xFF) * kByteToUnit;
  light.colour[3] = 1.0f;
}

// Raises the error itself, so callers just return. It has to run before the index reaches
// s_lights.
bool IndexInRange(int32_t index) {
  if (index >= 0 && index < kLightCount) return true;
  Code_Error("Light index out of range - must be between 0 and 7 (inclusive)");
  return false;
}

void F_SetLighting(RValue&, CInstance*, CInstance*, int, RValue* args) {
  s_lighting = QkGetBool(args, 0);
  // The switch is kept in s_lighting as well, which is what draw_get_lighting returns.
  GR_SetLightingEnable(s_lighting ? 1 : 0);
}

void F_GetLighting(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, s_lighting ? 1 : 0); }

void F_DefineAmbient(RValue&, CInstance*, CInstance*, int, RValue* args) {
  s_ambient = QkGetInt32(args, 0);
  Graphics::SetAmbientLight(uint32_t(s_ambient));
}

void F_GetAmbient(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // Going through uint32_t keeps a colour with its top bit set positive: a stored -1 reads back as
  // 4294967295, not -1.
  Result_SetReal(result, double(uint32_t(s_ambient)));
}

void F_DefineDirection(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = QkGetInt32(args, 0);
  if (!IndexInRange(index)) return;
  const float dx = QkGetFloat(args, 1), dy = QkGetFloat(args, 2), dz = QkGetFloat(args, 3);
  const int32_t colour = QkGetInt32(args, 4);
  // A zero vector is taken as it is: its components become non-finite.
  const float inverse = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
  const float nx = dx * inverse, ny = dy * inverse, nz = dz * inverse;
  ScriptLight& light = s_lights[index];
  light.type = 0;
  // The copy holds the direction negated while the back end below is given it as normalised. F_Get
  // negates again, so a light defined with (0, 0, 2) is stored as (0, 0, -1) and reads back as (0,
  // 0, 1).
  light.direction[0] = -nx;
  light.direction[1] = -ny;
  light.direction[2] = -nz;
  light.direction[3] = 1.0f;
  // The slot may have held a point light before; its position and range are cleared. The enabled
  // flag is left alone, so redefining a light does not switch it on or off.
  for (float& p : light.position) p = 0;
  StoreColour(light, colour);
  // The top byte is forced to 0xFF, matching the fixed 1 that StoreColour puts in the fourth
  // component.
  Graphics::DefineDirectionalLight(index, 0xFF000000u | uint32_t(colour), nx, ny, nz);
}

void F_DefinePoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = QkGetInt32(args, 0);
  if (!IndexInRange(index)) return;
  const float x = QkGetFloat(args, 1), y = QkGetFloat(args, 2), z = QkGetFloat(args, 3), range = QkGetFloat(args, 4);
  const int32_t colour = QkGetInt32(args, 5);
  ScriptLight& light = s_lights[index];
  light.type = 1;
  // The mirror of the clearing in F_DefineDirection: a point light keeps no direction from an
  // earlier definition.
  for (float& d : light.direction) d = 0;
  light.position[0] = x;
  light.position[1] = y;
  light.position[2] = z;
  light.position[3] = range;
  StoreColour(light, colour);
  Graphics::DefinePointLight(index, 0xFF000000u | uint32_t(colour), x, y, z, range);
}

// Independent of the definitions: a light can be enabled before it is defined, and only this flag
// changes.
void F_Enable(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = QkGetInt32(args, 0);
  if (!IndexInRange(index)) return;
  const bool on = QkGetBool(args, 1);
  s_lights[index].enabled = on ? 1.0f : 0.0f;
  Graphics::EnableLight(index, on);
}

// The way back from StoreColour, with the fourth component in the top byte. A light defined as
// white packs to 0xFFFFFFFF, while one never defined has four zeros and packs to 0.
uint32_t PackColour(const float* c) {
  uint32_t packed = 0;
  for (int i = 0; i < 4; ++i) packed |= (uint32_t(int32_t(c[i] * 255.0f)) & 0xFF) << (8 * i);
  return packed;
}

void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 1) {
    Code_Error("draw_light_get() - wrong number of arguments - should take light index");
    return;
  }
  const int32_t index = QkGetInt32(args, 0);
  if (index < 0 || index >= kLightCount) {
    Code_Error("draw_light_get() - light index out of range");
    return;
  }
  const ScriptLight& light = s_lights[index];
  // The seven items are the enabled flag, the type, four slots that depend on the type, and the
  // packed colour. The slots start at zero and are filled below.
  double out[7] = {light.enabled, double(light.type), 0, 0, 0, 0, double(PackColour(light.colour))};
  if (light.type == 1) {
    // A point light reports x, y, z and range in items 2 to 5.
    for (int i = 0; i < 4; ++i) out[2 + i] = light.position[i];
  } else {
    // Undoes the stored negation, so the script gets the unit vector of the direction it passed;
    // item 5 is a constant 1.
    for (int i = 0; i < 3; ++i) out[2 + i] = -light.direction[i];
    out[5] = 1;
  }
  ArrayRef* array = Array_NewValue(&result, 7);
  if (array == nullptr) return;
  for (int i = 0; i < 7; ++i) RValue_SetReal(&array->items[i], out[i]);
}

const BuiltinRow kRows[] = {
    {"draw_light_define_ambient", F_DefineAmbient, 1},
    {"draw_light_define_direction", F_DefineDirection, 5},
    {"draw_light_define_point", F_DefinePoint, 6},
    {"draw_light_enable", F_Enable, 2},
    {"draw_set_lighting", F_SetLighting, 1},
    {"draw_light_get_ambient", F_GetAmbient, 0},
    {"draw_light_get", F_Get, 1},
    {"draw_get_lighting", F_GetLighting, 0},
};

}  // namespace

BuiltinGroup Light_Builtins() { return BuiltinGroup_Of(kRows); }

void Light_ResetScriptLights() {
  s_lighting = false;
  s_ambient = 0;
  // A fresh ScriptLight takes the member defaults, so type, flag, vectors and colour are all back
  // to zero at once.
  for (ScriptLight& light : s_lights) light = ScriptLight();
}
