// The map rooms' creation code, run once per fresh entry into the room after its
// placed instances exist: the map's music, its parallax table, its level images
// cut into level pieces in the order given (the order in which the pieces are
// made), and on three maps one more step.
#include "game/globals/globals.h"
#include "game/stage/rooms.h"
#include "runtime/value/instance.h"

using namespace kwl;
using namespace game::rooms;

namespace {

constexpr int32_t obj_limpcity_extra = 242, obj_tile = 273;

// A level image cut at a depth (split) or onto a room layer (splitl); the two
// optional arguments undefined unless given.
void Split(int32_t sprite, double depth) { scr_level_split(SpriteRef(sprite), depth, Value(), Value()); }
void Split(int32_t sprite, double depth, double offset) { scr_level_split(SpriteRef(sprite), depth, true, offset); }
void SplitL(int32_t sprite, const char* layer) { scr_level_splitl(SpriteRef(sprite), layer, Value(), Value()); }
void SplitL(int32_t sprite, const char* layer, double offset) {
  scr_level_splitl(SpriteRef(sprite), layer, true, offset);
}

void Music(int32_t sound) { scr_play_music(SoundRef(sound)); }
void Parallax(const char* room) { PublishParallax(ParallaxTableOf(room)); }

struct Piece : View {
  explicit Piece(CInstance* i) : View(i) {}
  Field<"depth"> depth{*this};
  Field<"isVis"> isVis{*this};
  Field<"image_alpha"> image_alpha{*this};
};

}  // namespace

// Act9 starts both of its tracks at once, the chase track silent; the match
// switches between them by gain. `music` is left as it was.
void kwl_Room_room_act9_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  audio_play_sound(SoundRef(1), 0, true);
  Call(kFn<"audio_sound_gain">, SoundRef(1), 1, 0);
  audio_play_sound(SoundRef(0), 0, true);
  Call(kFn<"audio_sound_gain">, SoundRef(0), 0, 0);
  Split(89, 90);
}

void kwl_Room_room_angelisland_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(3);
  Parallax("room_angelisland");
  SplitL(96, "Tiles");
  SplitL(97, "TilesFore");
}

void kwl_Room_room_dartower_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(6);
  Parallax("room_dartower");
  Split(211, 100);
}

void kwl_Room_room_deserttown_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(8);
  Parallax("room_deserttown");
  Split(219, 90);
  Split(220, -400);
  Split(221, -300);
}

// The only map that neither starts nor stops a track.
void kwl_Room_room_dotdotdot_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Parallax("room_dotdotdot");
  Split(227, -50);
  Split(226, 50);
}

void kwl_Room_room_fartzone_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(14);
}

void kwl_Room_room_greenhill_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(20);
  Parallax("room_greenhill");
  Split(437, -10);
  Split(436, 100);
}

void kwl_Room_room_haundream_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(16);
  Parallax("room_haundream");
  Split(475, -10);
  Split(476, 200);
}

void kwl_Room_room_hideandseek2_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(18);
  Parallax("room_hideandseek2");
  Split(485, 90);
}

void kwl_Room_room_kindandfair_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(22);
  Parallax("room_kindandfair");
  Split(492, 92);
}

void kwl_Room_room_limpcity_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(24);
  Parallax("room_limpcity");
  Split(521, 90);
  instance_create_depth(0, 0, -500, ObjectRef(obj_limpcity_extra));
}

void kwl_Room_room_majongforest_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(29);
  Parallax("room_majongforest");
  Split(539, 200);
}

void kwl_Room_room_marijuna_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(31);
  Parallax("room_marijuna");
  Split(555, 100);
  Split(556, 220);
}

void kwl_Room_room_nastyparadise_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(36);
  Parallax("room_nastyparadise");
  Split(624, -10);
  Split(625, 101);
}

// The shadow layer's pieces (depth 90, the map's decoration) start hidden: the
// map's turn shows them.
void kwl_Room_room_notperfect_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(38);
  SplitL(631, "ShadowTiles");
  SplitL(629, "Tiles");
  SplitL(630, "ShadowTiles", 1368);
  SplitL(628, "Tiles", 1368);
  With(ObjectRef(obj_tile), [](CInstance* i) {
    const Piece piece(i);
    if (piece.depth == 90) {
      piece.isVis = false;
      piece.image_alpha = 0;
    }
    return true;
  });
}

void kwl_Room_room_pricelessfreedom_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(40);
  Parallax("room_pricelessfreedom");
  Split(667, 100);
}

void kwl_Room_room_ravinemist_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(42);
  Parallax("room_ravinemist");
  Split(761, 90);
  Split(762, 90, 1247);
}

// The front pieces of the cave are seen through.
void kwl_Room_room_torturecave_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(46);
  Parallax("room_torturecave");
  Split(105, -200);
  Split(104, -199);
  Split(106, 102);
  With(ObjectRef(obj_tile), [](CInstance* i) {
    const Piece piece(i);
    if (piece.depth == -200) piece.image_alpha = 0.8;
    return true;
  });
}

void kwl_Room_room_volcanovalley_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(48);
  Parallax("room_volcanovalley");
  SplitL(866, "Tiles");
  SplitL(867, "Tiles2");
  SplitL(868, "TilesFore");
}

void kwl_Room_room_weedzone_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(51);
  Parallax("room_weedzone");
  Split(886, 90);
  Split(887, 100);
  Split(888, -100);
}

void kwl_Room_room_youcantrun_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(53);
  Parallax("room_youcantrun");
  Split(893, 90);
  Split(894, 90, 1152);
}
