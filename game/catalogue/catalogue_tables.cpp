// Fixed game data the catalogue needs beside the tables: the map registry, the level
// split calls of the map rooms' creation code and the palette swap's pattern colours.
#include "game/catalogue/catalogue.h"

#include <map>

namespace orvgame {

// Rows run in map number order from 0 to 20, so a row's position equals its map number; append new
// maps at the end to keep that true. Group and room names cannot be derived from each other: map
// 14 pairs "HideAndSeek" with room_angelisland, while "HideAndSeek2" is map 0. The room indices
// follow the alphabetical order of the room names, so a room inserted among them would shift the
// later numbers here. Backdrops may be shared: maps 16 and 17 both use 18, and 18 and 19 both use
// 73. In each row the chase music sits one below the music.
const std::vector<MapEntry> kMaps = {
    {0, "HideAndSeek2", "room_hideandseek2", 9, 38, 18, 17},
    {1, "RavineMist", "room_ravinemist", 21, 64, 42, 41},
    {2, "DotDotDot", "room_dotdotdot", 5, 19, 10, 9},
    {3, "DesertTown", "room_deserttown", 4, 22, 8, 7},
    {4, "YouCantRun", "room_youcantrun", 29, 77, 53, 52},
    {5, "LimpCity", "room_limpcity", 11, 46, 24, 23},
    {6, "NotPerfect", "room_notperfect", 19, 60, 38, 37},
    {7, "KindaFair", "room_kindandfair", 10, 40, 22, 21},
    {8, "Act9", "room_act9", 0, 2, 1, 0},
    {9, "NastyParadise", "room_nastyparadise", 18, 57, 36, 35},
    {10, "PricelessFreedom", "room_pricelessfreedom", 20, 63, 40, 39},
    {11, "VolcanoValley", "room_volcanovalley", 25, 68, 48, 47},
    {12, "Hill", "room_greenhill", 7, 28, 20, 19},
    {13, "MajinForest", "room_majongforest", 14, 49, 29, 28},
    {14, "HideAndSeek", "room_angelisland", 1, 10, 3, 2},
    {15, "TortureCave", "room_torturecave", 24, 15, 46, 45},
    {16, "DarkTower", "room_dartower", 3, 18, 6, 5},
    {17, "HauntDream", "room_haundream", 8, 18, 16, 15},
    {18, "WoodDream", "room_weedzone", 27, 73, 51, 50},
    {19, "Marijuna", "room_marijuna", 15, 73, 31, 30},
    {20, "Fart", "room_fartzone", 6, 67, 14, 13},
};

// The header's extern declaration gives this const table external linkage; without it the table
// would be private to this file. Rows that leave out the last field get mirrored = false. In
// room_notperfect keeper 3 starts at (2904, 1368) and ends at (5808, 2736), the map's far corner.
// In room_act9 a side wall spans y from -64 to 1024, the room's bottom, and its width of 2240
// exceeds the room's 2048 by 192. The upper wall covers x from -2240 to 2048 and ends at y 0; its
// n of -1 selects the instance without code.
const std::vector<PlacedArea> kPlacedAreas = {
    // NotPerfect's zone keepers: each quadrant of the 2 by 2 map is one keeper's zone.
    {"room_notperfect", "obj_np_teleporn", 0, 0, 0, 2904, 1368},
    {"room_notperfect", "obj_np_teleporn", 1, 2904, 0, 2904, 1368},
    {"room_notperfect", "obj_np_teleporn", 2, 0, 1368, 2904, 1368},
    {"room_notperfect", "obj_np_teleporn", 3, 2904, 1368, 2904, 1368},
    // Act9's walls, just outside the room (2048 x 1024) on the side each closes
    // from, each wide and tall enough to reach the room's far edge behind it
    // whatever the server moves it to: the left wall (nid 1), the right one
    // (nid 2) and the one above (nid 0), both turned so that their boxes run
    // from the x the server's message gives them.
    {"room_act9", "obj_act9_wall", 0, -2240, -64, 2240, 1088},
    {"room_act9", "obj_act9_wall", 1, 2048, -64, 2240, 1088, true},
    {"room_act9", "obj_act9_wall", -1, -2240, -1088, 4288, 1088, true},
};

// A row with a layer name ignores its depth, so the 0 there is only a filler. A non-zero offset
// puts a second image lower in the same room: sprite 761 starts at y 0 and 762 at 1247. The sprite
// numbers do not tell which half is upper, since in room_notperfect 629 is above 628. That room's
// 1368 is also the height of its keeper areas in kPlacedAreas, so the two must change together.
// Map 20's room_fartzone has no row, so a lookup by room must accept finding none.
const std::vector<LevelSplit> kLevelSplits = {
    {"room_act9", 89, 90, nullptr, 0},
    {"room_angelisland", 96, 0, "Tiles", 0},
    {"room_angelisland", 97, 0, "TilesFore", 0},
    {"room_dartower", 211, 100, nullptr, 0},
    {"room_deserttown", 219, 90, nullptr, 0},
    {"room_deserttown", 220, -400, nullptr, 0},
    {"room_deserttown", 221, -300, nullptr, 0},
    {"room_dotdotdot", 227, -50, nullptr, 0},
    {"room_dotdotdot", 226, 50, nullptr, 0},
    {"room_greenhill", 437, -10, nullptr, 0},
    {"room_greenhill", 436, 100, nullptr, 0},
    {"room_haundream", 475, -10, nullptr, 0},
    {"room_haundream", 476, 200, nullptr, 0},
    {"room_hideandseek2", 485, 90, nullptr, 0},
    {"room_kindandfair", 492, 92, nullptr, 0},
    {"room_limpcity", 521, 90, nullptr, 0},
    {"room_majongforest", 539, 200, nullptr, 0},
    {"room_marijuna", 555, 100, nullptr, 0},
    {"room_marijuna", 556, 220, nullptr, 0},
    {"room_nastyparadise", 624, -10, nullptr, 0},
    {"room_nastyparadise", 625, 101, nullptr, 0},
    {"room_notperfect", 631, 0, "ShadowTiles", 0},
    {"room_notperfect", 629, 0, "Tiles", 0},
    {"room_notperfect", 630, 0, "ShadowTiles", 1368},
    {"room_notperfect", 628, 0, "Tiles", 1368},
    {"room_pricelessfreedom", 667, 100, nullptr, 0},
    {"room_ravinemist", 761, 90, nullptr, 0},
    {"room_ravinemist", 762, 90, nullptr, 1247},
    {"room_torturecave", 105, -200, nullptr, 0},
    {"room_torturecave", 104, -199, nullptr, 0},
    {"room_torturecave", 106, 102, nullptr, 0},
    {"room_volcanovalley", 866, 0, "Tiles", 0},
    {"room_volcanovalley", 867, 0, "Tiles2", 0},
    {"room_volcanovalley", 868, 0, "TilesFore", 0},
    {"room_weedzone", 886, 90, nullptr, 0},
    {"room_weedzone", 887, 100, nullptr, 0},
    {"room_weedzone", 888, -100, nullptr, 0},
    {"room_youcantrun", 893, 90, nullptr, 0},
    {"room_youcantrun", 894, 90, nullptr, 1152},
};

// Colours have blue in the high byte, unlike ParticleEntry's: 0x00A0E0 is red E0, green A0, blue
// 00. Lists differ in length, from 2 colours to 18, and survivor 1 has 10 where its demon form 21
// has 8, so callers must use size() and cannot pair the two forms by position.
const std::vector<uint32_t>& PaletteColours(int owner) {
  // Built on the first call and never changed afterwards, so returned references stay valid while
  // the program runs. Owner ranges must not overlap: a survivor numbered 21 would collide with the
  // demon form of survivor 1. A repeated key still compiles, but only one of its lists is kept.
  static const std::map<int, std::vector<uint32_t>> kColours = {
      {1, {0x00A0E0, 0x0080E0, 0x4060A0, 0xE0C0C0, 0xC0A0A0, 0x806060, 0x202020, 0xE0E0E0, 0x000080, 0x0000E0}},
      {21, {0x3B272D, 0x211418, 0xB3B3B3, 0x828282, 0x424242, 0xD6D6D6, 0x000080, 0x0000E0}},
      {2, {0x6844F8, 0x2000D0, 0x200068, 0xF8F8F8, 0xF8D4D0, 0xD0B0B0, 0x886868, 0x0000F8, 0x000088, 0x202020}},
      {22, {0x151577, 0x130047, 0x0B001F, 0xD6D6D6, 0xB3B3B3, 0x828282, 0x424242, 0x6E8FD5, 0x3D4B94, 0x000084, 0x0000E7}},
      {3, {0x000080, 0x00A0E0, 0xE0E0E0, 0xE0C0C0, 0xC0A0A0, 0x806060, 0x202020, 0x0000E0, 0x80A0E0, 0x4060A0}},
      {23, {0x130047, 0x0B001F, 0x2B6E97, 0x2B3764, 0xD6D6D6, 0xB3B3B3, 0x828282, 0x424242, 0x363636, 0x636363,
            0x000047, 0x383838, 0x616161}},
      {4, {0xBB9DF1, 0x8C5BE6, 0x5935A9, 0x5576BB, 0x37B0FC, 0x0576DC, 0x7575FF, 0xE0E0E0, 0xE0C0C0, 0xC0A0A0,
           0x806060, 0x202020, 0x000080, 0x0000E0}},
      {24, {0x404488, 0x282C58, 0x181830, 0xD6D6D6, 0xB3B3B3, 0x828282, 0x424242, 0x27419E, 0x6E8FD5, 0x201A43,
            0x0F0A26, 0x332D63}},
      {5, {0xA8CBEE, 0x799CE3, 0x536BC1, 0x048CFC, 0x0B56D5, 0x0000E0, 0x000080, 0xE4E0E4, 0xE0C0C0, 0xC0A0A0,
           0x806060, 0x202020, 0x0E33A3, 0x10BBF3, 0x096AC4}},
      {25, {0x793379, 0x4B214B, 0x341634, 0x151577, 0x130047, 0x0B001F, 0x201A43, 0x0F0A26, 0xE4E0E4, 0xB3B3B3,
            0x828282, 0x424242, 0x000000}},
      {6, {0x227FDF, 0x1B63AF, 0x12477F, 0x5FBEF1, 0x4C99C3, 0x346C8B, 0xE06060, 0xFF0036, 0x8F002D, 0x1323C2,
           0x0B1AA2, 0x071372, 0x8A5125}},
      {26, {0x2A2368, 0x161242, 0x060026, 0x799CE4, 0x4E6DBB, 0x1D2866, 0x844747, 0x862820, 0x42131B, 0x000074,
            0x000040, 0x00001C, 0x000047, 0x000091, 0x233496, 0x000000}},
      {40, {0xFF696B, 0xD64521, 0x8C2021, 0xFFFBFF, 0xFFD7D6, 0xD6B2B5, 0x8C696B, 0x000080, 0x0000E0, 0x8CB2FF,
            0x4269B5, 0x0000FF, 0x000094}},
      {41, {0x74392C, 0x603025, 0x3C1F17, 0x2E1B00, 0x180E00, 0xF98C05, 0x8E602F, 0x8E3E46, 0xFF9400, 0xFFFBFF,
            0xFFD7D6, 0xC0A0A0, 0x806060, 0xD6B2B5, 0x8C696B, 0x000094, 0x0000FF}},
      {42, {0x993F00, 0x6A3101, 0x351501, 0xB5C4F2, 0x6C7699, 0x8C696B, 0x090930, 0x010094, 0x0000FF, 0x0500CC,
            0x0100FF, 0xD8B8B8, 0xF8D8D8, 0xFCFCFC, 0x222222, 0x3833FF, 0x000094, 0x394260}},
      {43, {0xFF7A17, 0xC0470F, 0x762610, 0x72A5F2, 0x2D62B2, 0x0000C4}},
      // The shop pets, 100 + pet number: the colours the pet registry lists
      // as each pet's own.
      {100, {0xE78484, 0xA54242, 0x842121}},
      {101, {0xF8DEAD, 0xE9BE2E, 0x896D0E, 0x2FDEEC, 0x36B9DC, 0x005098}},
      {102, {0x0000E0, 0x000080}},
      {103, {0x0000E0, 0x000080}},
      {104, {0x220000, 0x900000, 0x902448, 0xB4486C}},
      {105, {0x0000FF, 0x000070, 0x0000BA}},
      {106, {0x0000FC, 0x000090}},
  };
  // Static because the function returns a reference; an ordinary local would be destroyed on
  // return and leave the caller with a dangling one.
  static const std::vector<uint32_t> kNone;
  // The map is const, so operator[] is not available, and at() would throw for an unlisted owner.
  auto found = kColours.find(owner);
  // Owner 101 yields its six colours, while 7 yields the empty list. No listed owner has an empty
  // list, so an empty result means the owner is unknown.
  return found == kColours.end() ? kNone : found->second;
}

}  // namespace orvgame
