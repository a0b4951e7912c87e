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

// The position is the state index, so entries can't be moved or inserted on their own. Entries 0
// to 19 are the normal row and 20 to 39 the invisible one in the same order: state 3 is spr_368 at
// 3 and spr_362 at 3 + 20 = 23.
constexpr int16_t kExe[40] = {
    sprite::spr_356, sprite::spr_374, sprite::spr_372, sprite::spr_368, sprite::spr_354,
    sprite::spr_355, sprite::spr_368, sprite::spr_370, sprite::spr_369, sprite::spr_352,
    sprite::spr_353, sprite::spr_351, sprite::spr_368, sprite::spr_350, sprite::spr_348,
    sprite::spr_349, sprite::spr_373, sprite::spr_351, sprite::spr_371, sprite::spr_376,  // invisible from here
    sprite::spr_361, sprite::spr_366, sprite::spr_365, sprite::spr_362, sprite::spr_359,
    sprite::spr_366, sprite::spr_362, sprite::spr_364, sprite::spr_363, sprite::spr_358,
    sprite::spr_358, sprite::spr_358, sprite::spr_362, sprite::spr_357, sprite::spr_366,
    sprite::spr_366, sprite::spr_363, sprite::spr_366, sprite::spr_366, sprite::spr_367};
// The normal row is 25 long here, not 20, so the slime form of a state sits 25 further on: state 0
// is spr_154 at 0 and spr_163 at 25. Exe's offset of 20 would still land in the normal row, on
// spr_173.
constexpr int16_t kChaos[50] = {
    sprite::spr_154,        sprite::spr_171, sprite::spr_161, sprite::spr_155, sprite::spr_152,
    sprite::spr_153,        sprite::spr_155, sprite::spr_158, sprite::spr_157, sprite::spr_149,
    sprite::spr_150,        sprite::spr_151, sprite::spr_155, sprite::spr_148, sprite::spr_146,
    sprite::spr_chaos_dash, sprite::spr_169, sprite::spr_172, sprite::spr_159, sprite::spr_160,
    sprite::spr_173,        sprite::spr_167, sprite::spr_168, sprite::spr_165, sprite::spr_166,  // slime from here
    sprite::spr_163,        sprite::spr_170, sprite::spr_170, sprite::spr_164, sprite::spr_162,
    sprite::spr_170,        sprite::spr_164, sprite::spr_163, sprite::spr_163, sprite::spr_163,
    sprite::spr_163,        sprite::spr_163, sprite::spr_163, sprite::spr_163, sprite::spr_163,
    sprite::spr_163,        sprite::spr_163, sprite::spr_163, sprite::spr_163, sprite::spr_163,
    sprite::spr_163,        sprite::spr_163, sprite::spr_163, sprite::spr_163, sprite::spr_163};
// One form only, so no offset applies. Positions 3, 6 and 12 share one sprite, here spr_411, just
// as they do in the normal rows of the other three tables; keep that alignment when editing.
constexpr int16_t kExetior[22] = {sprite::spr_410, sprite::spr_420, sprite::spr_415, sprite::spr_411, sprite::spr_408,
                                  sprite::spr_409, sprite::spr_411, sprite::spr_413, sprite::spr_412, sprite::spr_407,
                                  sprite::spr_406, sprite::spr_405, sprite::spr_411, sprite::spr_404, sprite::spr_402,
                                  sprite::spr_403, sprite::spr_416, sprite::spr_421, sprite::spr_414, sprite::spr_422,
                                  sprite::spr_417, sprite::spr_419};
// One form with 21 entries, one fewer than exetior, so the last valid index is 20.
constexpr int16_t kExeller[21] = {
    sprite::spr_exeller_idle, sprite::spr_398, sprite::spr_396, sprite::spr_391, sprite::spr_388, sprite::spr_389,
    sprite::spr_391,          sprite::spr_393, sprite::spr_392, sprite::spr_387, sprite::spr_386, sprite::spr_385,
    sprite::spr_391,          sprite::spr_379, sprite::spr_377, sprite::spr_378, sprite::spr_397, sprite::spr_399,
    sprite::spr_394,          sprite::spr_400, sprite::spr_395};

// N is deduced from the table, so the array gets exactly the table's length and a longer table
// needs no change here.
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
  // The map is a handle, so the rows added below are seen through the global too.
  globals.player_exesanims = map;
  // The keys are the killer indexes, the same 0 to 3 that player_getexe accepts; a new killer
  // needs a row here and a wider loop there.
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
  // Guards the read of args[0]; result stays as the caller passed it.
  if (argc < 1) return result;
  for (int32_t k = 0; k < 4; ++k) {
    // Compares the value instead of truncating it to an integer: 2 matches on the third pass,
    // while 1.5 matches none and falls through to the end.
    if (IsEqual(Compare(*args[0], Num(k)))) {
      const Value object = ObjectRef(killer::kObjects[k]);
      RValue_Assign(result, &object);
      return result;
    }
  }
  return result;
}
