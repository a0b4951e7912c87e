// scr_exe: the killer animation table (global.player_exesanims: the sprite of
// every state of each killer, with exe's invisible and chaos's slime forms
// after the normal rows) and player_getexe, the object of a killer index.
#include "game/killers/killer.h"

using namespace kwl;

namespace game {

namespace {

struct KillerGlobals : View {
  KillerGlobals() : View(Place::Global()) {}
  Field<"player_exesanims"> player_exesanims{*this};
  Field<"player_getexe"> player_getexe{*this};
};
const KillerGlobals globals;

constexpr int16_t kExe[40] = {356, 374, 372, 368, 354, 355, 368, 370, 369, 352, 353, 351, 368, 350,
                              348, 349, 373, 351, 371, 376,  // invisible from here
                              361, 366, 365, 362, 359, 366, 362, 364, 363, 358, 358, 358, 362, 357,
                              366, 366, 363, 366, 366, 367};
constexpr int16_t kChaos[50] = {154, 171, 161, 155, 152, 153, 155, 158, 157, 149, 150, 151, 155,
                                148, 146, 147, 169, 172, 159, 160, 173, 167, 168, 165, 166,  // slime from here
                                163, 170, 170, 164, 162, 170, 164, 163, 163, 163, 163, 163, 163,
                                163, 163, 163, 163, 163, 163, 163, 163, 163, 163, 163, 163};
constexpr int16_t kExetior[22] = {410, 420, 415, 411, 408, 409, 411, 413, 412, 407, 406,
                                  405, 411, 404, 402, 403, 416, 421, 414, 422, 417, 419};
constexpr int16_t kExeller[21] = {390, 398, 396, 391, 388, 389, 391, 393, 392, 387, 386,
                                  385, 391, 379, 377, 378, 397, 399, 394, 400, 395};

template <size_t N>
Value SpriteArray(const int16_t (&sprites)[N]) {
  Value array = Call(kFn<"@@NewKwLArray@@">);
  for (size_t i = 0; i < N; ++i) array_set(array, int32_t(i), SpriteRef(sprites[i]));
  return array;
}

}  // namespace

}  // namespace game

RValue* kwl_GlobalScript_scr_exe(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value map = Call(kFn<"ds_map_create">);
  globals.player_exesanims = map;
  Call(kFn<"ds_map_set">, map, 0, SpriteArray(kExe));
  Call(kFn<"ds_map_set">, map, 1, SpriteArray(kChaos));
  Call(kFn<"ds_map_set">, map, 2, SpriteArray(kExetior));
  Call(kFn<"ds_map_set">, map, 3, SpriteArray(kExeller));
  globals.player_getexe = MethodOf(&kwl_Script_player_getexe, reinterpret_cast<QkObjectBase*>(self));
  return result;
}

// The object of a killer index; undefined for anything else.
RValue* kwl_Script_player_getexe(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  if (argc < 1) return result;
  for (int32_t k = 0; k < 4; ++k) {
    if (IsEqual(Compare(*args[0], Num(k)))) {
      const Value object = ObjectRef(killer::kObjects[k]);
      RValue_Assign(result, &object);
      return result;
    }
  }
  return result;
}
