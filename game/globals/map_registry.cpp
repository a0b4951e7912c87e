// The map registry: one row per map number (0 to 20) with the map's texture
// group, room, backdrop sprite, music and chase music, each row made by its own
// constructor through `new`, and the descriptions the lobby shows in the vote
// (maps 0 to 19; map 20 has none). Built once by the last two statements of
// scr_globals; nothing changes it afterwards.
#include "game/globals/globals.h"

using namespace kwl;

namespace game {

namespace {

// One map's constants. The indices are plain numbers here and become room, sprite and sound
// references only when MakeRow stores them.
struct MapRow {
  const char* group;
  int32_t room, backdrop, music, chaseMusic;
};

// Sizes four tables that are read with the same map number: kMaps, kConstructors, kConstructorFns
// and kConstructorNames. A new map needs an entry at the same position in each, and a constructor
// of its own. Raising the count alone still compiles and leaves the last row of kMaps with a null
// group and zero indices.
constexpr int kMapCount = 21;
// Rooms, sprites and sounds by their index in the game data file.
constexpr MapRow kMaps[kMapCount] = {
    {"HideAndSeek2", room::room_hideandseek2, sprite::spr_38, sound::snd_18, sound::snd_17},
    {"RavineMist", room::room_ravinemist, sprite::spr_64, sound::snd_42, sound::snd_41},
    {"DotDotDot", room::room_dotdotdot, sprite::spr_dotdotdot_floor1, sound::snd_dotdotdot_upper,
     sound::snd_dotdotdot_chase},
    {"DesertTown", room::room_deserttown, sprite::spr_22, sound::snd_8, sound::snd_7},
    {"YouCantRun", room::room_youcantrun, sprite::spr_77, sound::snd_53, sound::snd_52},
    {"LimpCity", room::room_limpcity, sprite::spr_46, sound::snd_24, sound::snd_23},
    {"NotPerfect", room::room_notperfect, sprite::spr_60, sound::snd_38, sound::snd_37},
    {"KindaFair", room::room_kindandfair, sprite::spr_40, sound::snd_22, sound::snd_21},
    {"Act9", room::room_act9, sprite::spr_2, sound::snd_act9_calm, sound::snd_act9_chase},
    {"NastyParadise", room::room_nastyparadise, sprite::spr_57, sound::snd_36, sound::snd_35},
    {"PricelessFreedom", room::room_pricelessfreedom, sprite::spr_63, sound::snd_40, sound::snd_39},
    {"VolcanoValley", room::room_volcanovalley, sprite::spr_68, sound::snd_48, sound::snd_47},
    {"Hill", room::room_greenhill, sprite::spr_28, sound::snd_20, sound::snd_19},
    {"MajinForest", room::room_majongforest, sprite::spr_49, sound::snd_29, sound::snd_28},
    {"HideAndSeek", room::room_angelisland, sprite::spr_10, sound::snd_3, sound::snd_2},
    {"TortureCave", room::room_torturecave, sprite::spr_15, sound::snd_46, sound::snd_45},
    {"DarkTower", room::room_dartower, sprite::spr_18, sound::snd_6, sound::snd_5},
    {"HauntDream", room::room_haundream, sprite::spr_18, sound::snd_16, sound::snd_15},
    {"WoodDream", room::room_weedzone, sprite::spr_73, sound::snd_51, sound::snd_50},
    {"Marijuna", room::room_marijuna, sprite::spr_73, sound::snd_31, sound::snd_30},
    {"Fart", room::room_fartzone, sprite::spr_67, sound::snd_14, sound::snd_13},
};

// Map i's row is made by the constructor ___struct___<5 + i>.
const Script kConstructors[kMapCount] = {
    Script("kwl_Script____struct___5"),  Script("kwl_Script____struct___6"),  Script("kwl_Script____struct___7"),
    Script("kwl_Script____struct___8"),  Script("kwl_Script____struct___9"),  Script("kwl_Script____struct___10"),
    Script("kwl_Script____struct___11"), Script("kwl_Script____struct___12"), Script("kwl_Script____struct___13"),
    Script("kwl_Script____struct___14"), Script("kwl_Script____struct___15"), Script("kwl_Script____struct___16"),
    Script("kwl_Script____struct___17"), Script("kwl_Script____struct___18"), Script("kwl_Script____struct___19"),
    Script("kwl_Script____struct___20"), Script("kwl_Script____struct___21"), Script("kwl_Script____struct___22"),
    Script("kwl_Script____struct___23"), Script("kwl_Script____struct___24"), Script("kwl_Script____struct___25"),
};

// The position is the map number. The line breaks and the padding spaces are part of the text, and
// some entries end in a part set off by '|', such as "|+25 sec." for map 0, while others, such as
// map 1, have none. The size is one less than kMapCount, and BuildMapRegistry repeats the 20 in
// its loop and its array call, so the three change together.
const char* const kDescriptions[20] = {
    // 0 HideAndSeek2
    "long and spacious map with no less spacious boxes to hide behind, using       \nsprings echoes all over the cave, revealing your location to exe |+25 sec.",
    // 1 RavineMist
    "6 shards have to be collected to access the exit on the last minute, collected\nshards will lead you to the exit. avoid slugs that feed on rings, kill them  \nto obtain the ring if they devour one",
    // 2 DotDotDot
    "long stairway with three floors, you can't run on stairs and the lower you go \n- the darker it gets |+25 sec.",
    // 3 DesertTown
    "high buildings will serve you a hideout, it's hard to break away here, but you\ncan hide almost everywhere",
    // 4 YouCantRun
    "constant gas leaks will fill the areas poisoning you and causing you to       \nhallucinate, revealing your location to exe ",
    // 5 LimpCity
    "the city is limp but not blind, you can be watched through eye cameras or use \nthem yourself, there are the circuits that periodically activate blocking the \npassages |-25 sec.",
    // 6 NotPerfect
    "map rotates every 30 seconds, the floor becomes walls and the walls become the\nfloor, the exit is available on only one turn |-25 sec.",
    // 7 KindaFair
    "avoid breaking speed monitors, as they will launch you right in the spikes    \nwithout letting you stop running until you meet a wall or get hurt",
    // 8 Act9
    "you can see only the silhouettes, the walls are slowly shrickening, avoid     \ngetting cornered if you don't want to be squished |-50 sec. +10 sec. for each\nsurvivor instead of 25",
    // 9 NastyParadise
    "giant snowballs roll down the slopes, damaging and slowing you down.\nsometimes springs and rings cover with ice |-25 sec.",
    // 10 PricelessFreedom
    "escape with elevators and avoid black rings that will drain your health upon  \ngetting them, damage from them can be avoided by having 5 rings |-25 sec. +10 \nsec. for each survivor instead of 25",
    // 11 VolcanoValley
    "long map filled with lava pits, some of which burst with lava pillars. break  \nthe pots to get more rings",
    // 12 Hill
    "long linear map filled with water that slows you down. when the lightning     \nstrikes, don't touch the water",
    // 13 MajinForest
    "wherever you run - you will never reach the end, there are no bounds, fun is   \ninfinite |-25 sec. +10 sec. for each survivor instead of 25",
    // 14 HideAndSeek
    "hide behind palm trees and bushes, moving along the ziplines",
    // 15 TortureCave
    "an abandoned mine illuminated only by searchlights, sometimes acid evaporates \nincreasing its area, stay away from it unless you're a fan of sulfuric acid  \nbaths |-25 sec.",
    // 16 DarkTower
    "don't stand under stalactites, they will fall if you walk under them. every 10 \nseconds it gets dark for a while, at this time try not to run into the owner  \nof this place |+25 sec.",
    // 17 HauntDream
    "you will be able to open the passages by activating the crystals. hold the jump  \nor up on special springs so that they throw you higher, and most importantly, \ndo not wake up |+25 sec.",
    // 18 WoodDream
    "be careful on conveyor belts and get to ignited lanterns to banish spirit that \nhaunts the forest, before things get even darker |-25 sec",
    // 19 Marijuna
    "you better not touch the crystals releasing the phantom energy, otherwise it \nwill be difficult for you to move and avoid traps of the ancient temple \n|+25 sec",
};

// The fields of a registry row, in the order the constructor makes them.
struct Row : View {
  using View::View;
  // The group's name, stored as text while the other four fields hold references. It can't be
  // derived from the room: map 14 has the group "HideAndSeek" but the room room_angelisland.
  Field<"group"> group{*this};
  Field<"rid"> rid{*this};
  // Not unique to a map: DarkTower and HauntDream share one backdrop sprite, WoodDream and
  // Marijuna another.
  Field<"bg"> bg{*this};
  Field<"music"> music{*this};
  Field<"chaseMusic"> chaseMusic{*this};
};

// The body of map `map`'s constructor, run by `new` with self the new struct.
RValue* MakeRow(int map, CInstance* self, RValue* result) {
  // The number is not checked against the table; the constructors below pass 0 to 20.
  const MapRow& m = kMaps[map];
  // Comes before the first field is stored, and names the script whose number is map + 5: map 8
  // gives ___struct___13. The entry has to match the function that is running.
  BeginConstructor(self, kConstructors[map]);
  Row row(self);
  // The new struct gets its fields through these assignments, so their order is the order in which
  // the fields come into being.
  row.group = m.group;
  row.rid = RoomRef(m.room);
  row.bg = SpriteRef(m.backdrop);
  row.music = SoundRef(m.music);
  row.chaseMusic = SoundRef(m.chaseMusic);
  // The row's data went into self; the result slot is handed back as it came in.
  return result;
}

}  // namespace

}  // namespace game

// Defines one constructor at global scope, outside namespace game, under its script name. The
// constructor is called without arguments, so it can't be told which map to build; the map number
// is therefore fixed in each function. The pasted number also ends up in __func__, which gives the
// frame the full function name, and the frame stays in place until MakeRow has returned.
#define GAME_MAP_CONSTRUCTOR(number, map)                                                                      \
  RValue* kwl_Script____struct___##number(CInstance* self, CInstance* other, RValue* result, int, RValue**) { \
    kwl::Frame frame(__func__, self, other);                                                                   \
    return game::MakeRow(map, self, result);                                                                   \
  }
// The first number picks the function's name, the second the row of kMaps, and the first is the
// second plus 5. The pair (13, 8) makes kwl_Script____struct___13 fill in the Act9 row.
GAME_MAP_CONSTRUCTOR(5, 0)
GAME_MAP_CONSTRUCTOR(6, 1)
GAME_MAP_CONSTRUCTOR(7, 2)
GAME_MAP_CONSTRUCTOR(8, 3)
GAME_MAP_CONSTRUCTOR(9, 4)
GAME_MAP_CONSTRUCTOR(10, 5)
GAME_MAP_CONSTRUCTOR(11, 6)
GAME_MAP_CONSTRUCTOR(12, 7)
GAME_MAP_CONSTRUCTOR(13, 8)
GAME_MAP_CONSTRUCTOR(14, 9)
GAME_MAP_CONSTRUCTOR(15, 10)
GAME_MAP_CONSTRUCTOR(16, 11)
GAME_MAP_CONSTRUCTOR(17, 12)
GAME_MAP_CONSTRUCTOR(18, 13)
GAME_MAP_CONSTRUCTOR(19, 14)
GAME_MAP_CONSTRUCTOR(20, 15)
GAME_MAP_CONSTRUCTOR(21, 16)
GAME_MAP_CONSTRUCTOR(22, 17)
GAME_MAP_CONSTRUCTOR(23, 18)
GAME_MAP_CONSTRUCTOR(24, 19)
GAME_MAP_CONSTRUCTOR(25, 20)
#undef GAME_MAP_CONSTRUCTOR

namespace game {

namespace {

using ConstructorFn = RValue* (*)(CInstance*, CInstance*, RValue*, int, RValue**);
// In map order, like kConstructorNames below. Two entries swapped here would put each map's row at
// the other's place in levels, while the descriptions stayed where they were.
const ConstructorFn kConstructorFns[kMapCount] = {
    kwl_Script____struct___5,  kwl_Script____struct___6,  kwl_Script____struct___7,  kwl_Script____struct___8,
    kwl_Script____struct___9,  kwl_Script____struct___10, kwl_Script____struct___11, kwl_Script____struct___12,
    kwl_Script____struct___13, kwl_Script____struct___14, kwl_Script____struct___15, kwl_Script____struct___16,
    kwl_Script____struct___17, kwl_Script____struct___18, kwl_Script____struct___19, kwl_Script____struct___20,
    kwl_Script____struct___21, kwl_Script____struct___22, kwl_Script____struct___23, kwl_Script____struct___24,
    kwl_Script____struct___25,
};

// The globals that hold the constructors' method values, named as the constructors.
const Var kConstructorNames[kMapCount] = {
    Var("___struct___5"),  Var("___struct___6"),  Var("___struct___7"),  Var("___struct___8"),
    Var("___struct___9"),  Var("___struct___10"), Var("___struct___11"), Var("___struct___12"),
    Var("___struct___13"), Var("___struct___14"), Var("___struct___15"), Var("___struct___16"),
    Var("___struct___17"), Var("___struct___18"), Var("___struct___19"), Var("___struct___20"),
    Var("___struct___21"), Var("___struct___22"), Var("___struct___23"), Var("___struct___24"),
    Var("___struct___25"),
};

}  // namespace

// Works in two passes: the first stores every constructor as a method in its global, the second
// reads each one back and makes a row with it. For map 8 the global ___struct___13 leads to the
// function of that number, which calls MakeRow with 8 and fills the new struct from kMaps[8], so
// the Act9 row lands in rows[8].
void BuildMapRegistry() {
  const Place globals = Place::Global();
  // Has to run before the rows are made, since the second loop takes the constructors from these
  // globals and not from kConstructorFns.
  for (int map = 0; map < kMapCount; ++map) {
    Value method = MethodOf(kConstructorFns[map], nullptr);
    globals.Set(kConstructorNames[map], &method);
  }
  // Collects the finished rows, so that global.levels is assigned once, with all of them, and not
  // filled map by map.
  Value rows[kMapCount];
  for (int map = 0; map < kMapCount; ++map) {
    // Room lent to Peek for its answer. It has to live past the next statement, which reads
    // through the pointer that Peek returns.
    KwlValue scratch;
    const Value constructor = Value::Of(*globals.Peek(kConstructorNames[map], &scratch));
    // The constructor is the only argument; the struct it has filled comes back as the row.
    rows[map] = Call(kFn<"@@NewKwLObject@@">, constructor);
  }
  // The array takes the rows in map order, so a map's number is its position in levels.
  global.levels = CallWith(kFn<"@@NewKwLArray@@">, rows, kMapCount);
  // One entry fewer than levels: code that walks levels to its end has no description to read for
  // map 20.
  Value descriptions[20];
  for (int map = 0; map < 20; ++map) descriptions[map] = Value(kDescriptions[map]);
  // Assigned after levels, and in the same order, so that one map number picks both the row and
  // its text for maps 0 to 19.
  global.levelDescriptions = CallWith(kFn<"@@NewKwLArray@@">, descriptions, 20);
}

}  // namespace game
