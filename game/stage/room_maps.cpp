// The map rooms' creation code, run once per fresh entry into the room after its
// placed instances exist: the map's music, its parallax table, its level images
// cut into level pieces in the order given (the order in which the pieces are
// made), and on three maps one more step. Each statement records the line it
// stands on in the room's code before it runs, so that an error in a call it
// makes is reported at that line.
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

// The source line of the statement about to run, which the call-stack record
// holds for error reports (the lines of the room code, not of this file).
void Line(int line) { Frame::At(line); }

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
  Frame frame(__func__, self, other, 3);
  audio_play_sound(SoundRef(1), 0, true, 3);
  Line(4);
  Call(kFn<"audio_sound_gain">, SoundRef(1), 1, 0);
  audio_play_sound(SoundRef(0), 0, true, 5);
  Line(6);
  Call(kFn<"audio_sound_gain">, SoundRef(0), 0, 0);
  Line(8);
  Split(89, 90);
}

void kwl_Room_room_angelisland_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(3);
  Line(4);
  Parallax("room_angelisland");
  Line(18);
  SplitL(96, "Tiles");
  Line(19);
  SplitL(97, "TilesFore");
}

void kwl_Room_room_dartower_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(6);
  Line(4);
  Parallax("room_dartower");
  Line(8);
  Split(211, 100);
}

void kwl_Room_room_deserttown_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(8);
  Line(4);
  Parallax("room_deserttown");
  Line(13);
  Split(219, 90);
  Line(14);
  Split(220, -400);
  Line(15);
  Split(221, -300);
}

// The only map that neither starts nor stops a track.
void kwl_Room_room_dotdotdot_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 1);
  Parallax("room_dotdotdot");
  Line(7);
  Split(227, -50);
  Line(8);
  Split(226, 50);
}

void kwl_Room_room_fartzone_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(14);
}

void kwl_Room_room_greenhill_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(20);
  Line(4);
  Parallax("room_greenhill");
  Line(12);
  Split(437, -10);
  Line(13);
  Split(436, 100);
}

void kwl_Room_room_haundream_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(16);
  Line(4);
  Parallax("room_haundream");
  Line(11);
  Split(475, -10);
  Line(12);
  Split(476, 200);
}

void kwl_Room_room_hideandseek2_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(18);
  Line(4);
  Parallax("room_hideandseek2");
  Line(9);
  Split(485, 90);
}

void kwl_Room_room_kindandfair_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(22);
  Line(4);
  Parallax("room_kindandfair");
  Line(13);
  Split(492, 92);
}

void kwl_Room_room_limpcity_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(24);
  Line(4);
  Parallax("room_limpcity");
  Line(10);
  Split(521, 90);
  instance_create_depth(0, 0, -500, ObjectRef(obj_limpcity_extra), 11);
}

void kwl_Room_room_majongforest_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(29);
  Line(4);
  Parallax("room_majongforest");
  Line(10);
  Split(539, 200);
}

void kwl_Room_room_marijuna_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(31);
  Line(4);
  Parallax("room_marijuna");
  Line(12);
  Split(555, 100);
  Line(13);
  Split(556, 220);
}

void kwl_Room_room_nastyparadise_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(36);
  Line(4);
  Parallax("room_nastyparadise");
  Line(10);
  Split(624, -10);
  Line(11);
  Split(625, 101);
}

// The shadow layer's pieces (depth 90, the map's decoration) start hidden: the
// map's turn shows them.
void kwl_Room_room_notperfect_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(38);
  Line(4);
  SplitL(631, "ShadowTiles");
  Line(5);
  SplitL(629, "Tiles");
  Line(7);
  SplitL(630, "ShadowTiles", 1368);
  Line(8);
  SplitL(628, "Tiles", 1368);
  Line(10);
  With(ObjectRef(obj_tile), [](CInstance* i) {
    const Piece piece(i);
    Line(12);
    if (piece.depth == 90) {
      Line(14);
      piece.isVis = false;
      Line(15);
      piece.image_alpha = 0;
    }
    return true;
  });
}

void kwl_Room_room_pricelessfreedom_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(40);
  Line(4);
  Parallax("room_pricelessfreedom");
  Line(8);
  Split(667, 100);
}

void kwl_Room_room_ravinemist_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(42);
  Line(4);
  Parallax("room_ravinemist");
  Line(10);
  Split(761, 90);
  Line(11);
  Split(762, 90, 1247);
}

// The front pieces of the cave are seen through.
void kwl_Room_room_torturecave_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(46);
  Line(4);
  Parallax("room_torturecave");
  Line(10);
  Split(105, -200);
  Line(11);
  Split(104, -199);
  Line(12);
  Split(106, 102);
  Line(14);
  With(ObjectRef(obj_tile), [](CInstance* i) {
    const Piece piece(i);
    Line(16);
    if (piece.depth == -200) {
      Line(19);
      piece.image_alpha = 0.8;
    }
    return true;
  });
}

void kwl_Room_room_volcanovalley_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(48);
  Line(4);
  Parallax("room_volcanovalley");
  Line(12);
  SplitL(866, "Tiles");
  Line(13);
  SplitL(867, "Tiles2");
  Line(14);
  SplitL(868, "TilesFore");
}

void kwl_Room_room_weedzone_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(51);
  Line(4);
  Parallax("room_weedzone");
  Line(10);
  Split(886, 90);
  Line(11);
  Split(887, 100);
  Line(12);
  Split(888, -100);
}

void kwl_Room_room_youcantrun_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(53);
  Line(4);
  Parallax("room_youcantrun");
  Line(11);
  Split(893, 90);
  Line(12);
  Split(894, 90, 1152);
}
