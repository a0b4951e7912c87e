// scr_survivors: the survivor table. For each survivor number (1 to 6) the
// sprite of every animation state, in the normal form (player_anims) and the
// exe form (player_eanims), and player_get, which turns a character number into
// the object that plays it.
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

struct SurvivorGlobals : View {
  SurvivorGlobals() : View(Place::Global()) {}
  Field<"player_anims"> player_anims{*this};
  Field<"player_eanims"> player_eanims{*this};
  Field<"player_get"> player_get{*this};
};
const SurvivorGlobals globals;

// Sprites by state (rows) of survivors 1 to 6 (columns), normal / exe form;
// 0 past the end of a survivor's array.
struct Cell {
  int16_t normal, exe;
};
constexpr int kStates = 19;
constexpr int kLength[6] = {17, 19, 16, 18, 17, 18};
constexpr Cell kSprites[kStates][6] = {
    {{844, 338}, {503, 303}, {284, 268}, {116, 237}, {195, 252}, {788, 321}},
    {{852, 346}, {510, 310}, {289, 274}, {121, 243}, {201, 259}, {794, 328}},
    {{849, 342}, {508, 307}, {288, 272}, {120, 241}, {199, 256}, {792, 325}},
    {{845, 339}, {504, 304}, {285, 269}, {117, 238}, {196, 253}, {789, 322}},
    {{841, 335}, {500, 300}, {282, 266}, {114, 235}, {192, 249}, {786, 319}},
    {{843, 337}, {502, 302}, {283, 267}, {115, 236}, {194, 251}, {787, 320}},
    {{837, 343}, {496, 309}, {277, 273}, {110, 242}, {188, 258}, {782, 327}},
    {{847, 341}, {506, 306}, {287, 271}, {119, 240}, {198, 255}, {791, 324}},
    {{846, 340}, {505, 305}, {286, 270}, {118, 239}, {197, 254}, {790, 323}},
    {{838, 332}, {497, 297}, {279, 263}, {111, 232}, {189, 246}, {783, 316}},
    {{839, 333}, {498, 298}, {280, 264}, {112, 233}, {190, 247}, {784, 317}},
    {{840, 334}, {499, 299}, {281, 265}, {113, 234}, {191, 248}, {785, 318}},
    {{845, 339}, {504, 304}, {285, 269}, {117, 238}, {196, 253}, {789, 322}},
    {{836, 331}, {495, 296}, {276, 261}, {109, 231}, {187, 245}, {781, 315}},
    {{842, 336}, {494, 295}, {278, 262}, {107, 229}, {193, 250}, {780, 314}},
    {{835, 330}, {493, 294}, {290, 275}, {108, 230}, {200, 257}, {793, 326}},
    {{853, 347}, {501, 301}, {0, 0}, {627, 627}, {202, 260}, {627, 627}},
    {{0, 0}, {511, 311}, {0, 0}, {122, 244}, {0, 0}, {795, 329}},
    {{0, 0}, {509, 308}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

Value SpriteArray(int survivor, bool exe) {
  Value sprites = Call(kFn<"@@NewKwLArray@@">);
  for (int state = 0; state < kLength[survivor]; ++state) {
    const Cell& c = kSprites[state][survivor];
    array_set(sprites, state, SpriteRef(exe ? c.exe : c.normal));
  }
  return sprites;
}

Value SpriteMap(bool exe) {
  const Value map = Call(kFn<"ds_map_create">);
  for (int survivor = 0; survivor < 6; ++survivor) Call(kFn<"ds_map_set">, map, survivor + 1, SpriteArray(survivor, exe));
  return map;
}

}  // namespace

}  // namespace game

RValue* kwl_GlobalScript_scr_survivors(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  globals.player_anims = SpriteMap(false);
  globals.player_eanims = SpriteMap(true);
  globals.player_get = MethodOf(&kwl_Script_player_get, reinterpret_cast<QkObjectBase*>(self));
  return result;
}

// The object of a character number: the six survivors, 0 the killer object;
// undefined for anything else.
RValue* kwl_Script_player_get(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  static constexpr int32_t kObjects[] = {object::obj_exe, 272, 121, 72, 17, 47, 253};
  if (argc < 1) return result;
  for (int32_t c = 0; c <= 6; ++c) {
    if (IsEqual(Compare(*args[0], Num(c)))) {
      const Value object = ObjectRef(kObjects[c]);
      RValue_Assign(result, &object);
      return result;
    }
  }
  return result;
}
