// scr_survivors: the survivor table. For each survivor number (1 to 6) the
// sprite of every animation state, in the normal form (player_anims) and the
// exe form (player_eanims), and player_get, which turns a character number into
// the object that plays it.
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

// A view onto the engine's global object: an assignment to one of these fields writes the global
// variable named in its template string. The struct keeps no tables of its own.
struct SurvivorGlobals : View {
  SurvivorGlobals() : View(Place::Global()) {}
  Field<"player_anims"> player_anims{*this};
  Field<"player_eanims"> player_eanims{*this};
  Field<"player_get"> player_get{*this};
};
// Const only fixes which object is viewed; the fields can still be assigned through it, as the
// top-level code below does.
const SurvivorGlobals globals;

// Sprites by state (rows) of survivors 1 to 6 (columns), normal / exe form;
// 0 past the end of a survivor's array.
struct Cell {
  // Sprite numbers in 16 bits. A constant too large for that stops the build, because brace
  // initialization refuses to narrow it.
  int16_t normal, exe;
};
// The row count has to cover the longest entry of kLength, which is 19 for survivor 2; a longer
// entry would make SpriteArray read past the table.
constexpr int kStates = 19;
// How many states each survivor has, by column, so survivor 3 is at index 2 and has 16 (states 0
// to 15). A new state needs both a new cell and a higher number here, or the cell is never read.
constexpr int kLength[6] = {17, 19, 16, 18, 17, 18};
// The row number is the state number used as array index, so rows can't be reordered or removed
// without shifting the later states. For example, row 5, column 0 gives tails' hurt sprites, which
// become element 5 under key 1 of the two maps. Rows 3 and 12 hold the same sprites but are
// separate states. In row 16, survivors 4 and 6 have spr_627 in both forms, which keeps their last
// sprite at index 17.
constexpr Cell kSprites[kStates][6] = {
    {{sprite::spr_844, sprite::spr_338},
     {sprite::spr_503, sprite::spr_303},
     {sprite::spr_284, sprite::spr_268},
     {sprite::spr_116, sprite::spr_237},
     {sprite::spr_195, sprite::spr_252},
     {sprite::spr_788, sprite::spr_321}},
    {{sprite::spr_852, sprite::spr_346},
     {sprite::spr_510, sprite::spr_310},
     {sprite::spr_289, sprite::spr_274},
     {sprite::spr_121, sprite::spr_243},
     {sprite::spr_201, sprite::spr_259},
     {sprite::spr_794, sprite::spr_328}},
    {{sprite::spr_849, sprite::spr_342},
     {sprite::spr_508, sprite::spr_307},
     {sprite::spr_288, sprite::spr_272},
     {sprite::spr_120, sprite::spr_241},
     {sprite::spr_199, sprite::spr_256},
     {sprite::spr_792, sprite::spr_325}},
    {{sprite::spr_845, sprite::spr_339},
     {sprite::spr_504, sprite::spr_304},
     {sprite::spr_285, sprite::spr_269},
     {sprite::spr_117, sprite::spr_238},
     {sprite::spr_196, sprite::spr_253},
     {sprite::spr_789, sprite::spr_322}},
    {{sprite::spr_841, sprite::spr_335},
     {sprite::spr_500, sprite::spr_300},
     {sprite::spr_282, sprite::spr_266},
     {sprite::spr_114, sprite::spr_235},
     {sprite::spr_192, sprite::spr_249},
     {sprite::spr_786, sprite::spr_319}},
    {{sprite::spr_tails_hurt, sprite::spr_tails_exe_hurt},
     {sprite::spr_502, sprite::spr_302},
     {sprite::spr_283, sprite::spr_267},
     {sprite::spr_115, sprite::spr_236},
     {sprite::spr_194, sprite::spr_251},
     {sprite::spr_787, sprite::spr_320}},
    {{sprite::spr_837, sprite::spr_343},
     {sprite::spr_496, sprite::spr_309},
     {sprite::spr_277, sprite::spr_273},
     {sprite::spr_110, sprite::spr_242},
     {sprite::spr_188, sprite::spr_258},
     {sprite::spr_782, sprite::spr_327}},
    {{sprite::spr_847, sprite::spr_341},
     {sprite::spr_506, sprite::spr_306},
     {sprite::spr_287, sprite::spr_271},
     {sprite::spr_119, sprite::spr_240},
     {sprite::spr_198, sprite::spr_255},
     {sprite::spr_791, sprite::spr_324}},
    {{sprite::spr_846, sprite::spr_340},
     {sprite::spr_505, sprite::spr_305},
     {sprite::spr_286, sprite::spr_270},
     {sprite::spr_118, sprite::spr_239},
     {sprite::spr_197, sprite::spr_254},
     {sprite::spr_790, sprite::spr_323}},
    {{sprite::spr_838, sprite::spr_332},
     {sprite::spr_497, sprite::spr_297},
     {sprite::spr_279, sprite::spr_263},
     {sprite::spr_111, sprite::spr_232},
     {sprite::spr_189, sprite::spr_246},
     {sprite::spr_783, sprite::spr_316}},
    {{sprite::spr_839, sprite::spr_333},
     {sprite::spr_498, sprite::spr_298},
     {sprite::spr_280, sprite::spr_264},
     {sprite::spr_112, sprite::spr_233},
     {sprite::spr_190, sprite::spr_247},
     {sprite::spr_784, sprite::spr_317}},
    {{sprite::spr_840, sprite::spr_334},
     {sprite::spr_499, sprite::spr_299},
     {sprite::spr_281, sprite::spr_265},
     {sprite::spr_113, sprite::spr_234},
     {sprite::spr_191, sprite::spr_248},
     {sprite::spr_785, sprite::spr_318}},
    {{sprite::spr_845, sprite::spr_339},
     {sprite::spr_504, sprite::spr_304},
     {sprite::spr_285, sprite::spr_269},
     {sprite::spr_117, sprite::spr_238},
     {sprite::spr_196, sprite::spr_253},
     {sprite::spr_789, sprite::spr_322}},
    {{sprite::spr_836, sprite::spr_331},
     {sprite::spr_495, sprite::spr_296},
     {sprite::spr_276, sprite::spr_261},
     {sprite::spr_109, sprite::spr_231},
     {sprite::spr_187, sprite::spr_245},
     {sprite::spr_781, sprite::spr_315}},
    {{sprite::spr_842, sprite::spr_336},
     {sprite::spr_knux_upper, sprite::spr_knux_exe_upper},
     {sprite::spr_278, sprite::spr_262},
     {sprite::spr_107, sprite::spr_229},
     {sprite::spr_193, sprite::spr_250},
     {sprite::spr_780, sprite::spr_314}},
    {{sprite::spr_835, sprite::spr_330},
     {sprite::spr_493, sprite::spr_294},
     {sprite::spr_290, sprite::spr_275},
     {sprite::spr_108, sprite::spr_230},
     {sprite::spr_200, sprite::spr_257},
     {sprite::spr_793, sprite::spr_326}},
    {{sprite::spr_853, sprite::spr_347},
     {sprite::spr_501, sprite::spr_301},
     {0, 0},
     {sprite::spr_627, sprite::spr_627},
     {sprite::spr_202, sprite::spr_260},
     {sprite::spr_627, sprite::spr_627}},
    {{0, 0},
     {sprite::spr_511, sprite::spr_311},
     {0, 0},
     {sprite::spr_122, sprite::spr_244},
     {0, 0},
     {sprite::spr_795, sprite::spr_329}},
    {{0, 0}, {sprite::spr_509, sprite::spr_308}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

// Builds one column of the table as a script array; survivor counts from 0 here, not from 1.
Value SpriteArray(int survivor, bool exe) {
  Value sprites = Call(kFn<"@@NewKwLArray@@">);
  // Stops at the survivor's own length, so the zero filler cells never become references to sprite
  // 0. Going upwards, each write extends the array by one element.
  for (int state = 0; state < kLength[survivor]; ++state) {
    const Cell& c = kSprites[state][survivor];
    array_set(sprites, state, SpriteRef(exe ? c.exe : c.normal));
  }
  return sprites;
}

// Builds the map of one form, from survivor number to sprite array. A ds_map is not garbage
// collected and is reached only through the returned id, so the caller has to keep it.
Value SpriteMap(bool exe) {
  const Value map = Call(kFn<"ds_map_create">);
  // Column 0 goes under key 1 and column 5 under key 6, the same numbers player_get takes. There
  // is no key 0, so the killer's number finds nothing in either map.
  for (int survivor = 0; survivor < 6; ++survivor) Call(kFn<"ds_map_set">, map, survivor + 1, SpriteArray(survivor, exe));
  return map;
}

}  // namespace

}  // namespace game

// Fills the three globals; code that reads the sprite maps or calls player_get has to run after
// this.
RValue* kwl_GlobalScript_scr_survivors(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  globals.player_anims = SpriteMap(false);
  globals.player_eanims = SpriteMap(true);
  // The method is bound to the instance running this code, but the lookup depends only on its
  // argument.
  globals.player_get = MethodOf(&kwl_Script_player_get, reinterpret_cast<QkObjectBase*>(self));
  return result;
}

// The object of a character number: the six survivors, 0 the killer object;
// undefined for anything else.
RValue* kwl_Script_player_get(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  // The position is the character number, so the order must match the map keys: 1 is tails here
  // and column 0 of the sprite table.
  static constexpr int32_t kObjects[] = {object::obj_exe,        game::object::obj_tails, game::object::obj_knux,
                                         game::object::obj_egg,  game::object::obj_amy,   game::object::obj_cream,
                                         game::object::obj_sally};
  // Without an argument the result stays as the caller passed it in.
  if (argc < 1) return result;
  // The bound is the last index of kObjects and has to change together with it.
  for (int32_t c = 0; c <= 6; ++c) {
    // Comparing script values avoids converting the argument to an index: 2.5 or 7 equals no c and
    // ends the loop without a match, where a cast would turn 2.5 into 2.
    if (IsEqual(Compare(*args[0], Num(c)))) {
      const Value object = ObjectRef(kObjects[c]);
      RValue_Assign(result, &object);
      return result;
    }
  }
  // No number matched, and the result has not been written.
  return result;
}
