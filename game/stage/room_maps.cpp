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

using game::object::obj_redring_screen2, game::object::obj_tile;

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
  audio_play_sound(SoundRef(game::sound::snd_act9_calm), 0, true, 3);
  Line(4);
  Call(kFn<"audio_sound_gain">, SoundRef(game::sound::snd_act9_calm), 1, 0);
  audio_play_sound(SoundRef(game::sound::snd_act9_chase), 0, true, 5);
  Line(6);
  Call(kFn<"audio_sound_gain">, SoundRef(game::sound::snd_act9_chase), 0, 0);
  Line(8);
  Split(game::sprite::spr_89, 90);
}

void kwl_Room_room_angelisland_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_3);
  Line(4);
  Parallax("room_angelisland");
  Line(18);
  SplitL(game::sprite::spr_96, "Tiles");
  Line(19);
  SplitL(game::sprite::spr_97, "TilesFore");
}

void kwl_Room_room_dartower_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_6);
  Line(4);
  Parallax("room_dartower");
  Line(8);
  Split(game::sprite::spr_211, 100);
}

void kwl_Room_room_deserttown_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_8);
  Line(4);
  Parallax("room_deserttown");
  Line(13);
  Split(game::sprite::spr_219, 90);
  Line(14);
  Split(game::sprite::spr_220, -400);
  Line(15);
  Split(game::sprite::spr_221, -300);
}

// The only map that neither starts nor stops a track.
void kwl_Room_room_dotdotdot_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 1);
  Parallax("room_dotdotdot");
  Line(7);
  Split(game::sprite::spr_227, -50);
  Line(8);
  Split(game::sprite::spr_226, 50);
}

void kwl_Room_room_fartzone_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_14);
}

void kwl_Room_room_greenhill_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_20);
  Line(4);
  Parallax("room_greenhill");
  Line(12);
  Split(game::sprite::spr_437, -10);
  Line(13);
  Split(game::sprite::spr_436, 100);
}

void kwl_Room_room_haundream_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_16);
  Line(4);
  Parallax("room_haundream");
  Line(11);
  Split(game::sprite::spr_475, -10);
  Line(12);
  Split(game::sprite::spr_476, 200);
}

void kwl_Room_room_hideandseek2_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_18);
  Line(4);
  Parallax("room_hideandseek2");
  Line(9);
  Split(game::sprite::spr_485, 90);
}

void kwl_Room_room_kindandfair_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_22);
  Line(4);
  Parallax("room_kindandfair");
  Line(13);
  Split(game::sprite::spr_492, 92);
}

void kwl_Room_room_limpcity_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_24);
  Line(4);
  Parallax("room_limpcity");
  Line(10);
  Split(game::sprite::spr_521, 90);
  instance_create_depth(0, 0, -500, ObjectRef(obj_redring_screen2), 11);
}

void kwl_Room_room_majongforest_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_29);
  Line(4);
  Parallax("room_majongforest");
  Line(10);
  Split(game::sprite::spr_539, 200);
}

void kwl_Room_room_marijuna_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_31);
  Line(4);
  Parallax("room_marijuna");
  Line(12);
  Split(game::sprite::spr_555, 100);
  Line(13);
  Split(game::sprite::spr_556, 220);
}

void kwl_Room_room_nastyparadise_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_36);
  Line(4);
  Parallax("room_nastyparadise");
  Line(10);
  Split(game::sprite::spr_624, -10);
  Line(11);
  Split(game::sprite::spr_625, 101);
}

// The shadow layer's pieces (depth 90, the map's decoration) start hidden: the
// map's turn shows them.
void kwl_Room_room_notperfect_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_38);
  Line(4);
  SplitL(game::sprite::spr_631, "ShadowTiles");
  Line(5);
  SplitL(game::sprite::spr_629, "Tiles");
  Line(7);
  SplitL(game::sprite::spr_630, "ShadowTiles", 1368);
  Line(8);
  SplitL(game::sprite::spr_628, "Tiles", 1368);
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
  Music(game::sound::snd_40);
  Line(4);
  Parallax("room_pricelessfreedom");
  Line(8);
  Split(game::sprite::spr_667, 100);
}

void kwl_Room_room_ravinemist_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_42);
  Line(4);
  Parallax("room_ravinemist");
  Line(10);
  Split(game::sprite::spr_761, 90);
  Line(11);
  Split(game::sprite::spr_762, 90, 1247);
}

// The front pieces of the cave are seen through.
void kwl_Room_room_torturecave_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_46);
  Line(4);
  Parallax("room_torturecave");
  Line(10);
  Split(game::sprite::spr_105, -200);
  Line(11);
  Split(game::sprite::spr_104, -199);
  Line(12);
  Split(game::sprite::spr_106, 102);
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
  Music(game::sound::snd_48);
  Line(4);
  Parallax("room_volcanovalley");
  Line(12);
  SplitL(game::sprite::spr_866, "Tiles");
  Line(13);
  SplitL(game::sprite::spr_867, "Tiles2");
  Line(14);
  SplitL(game::sprite::spr_868, "TilesFore");
}

void kwl_Room_room_weedzone_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_51);
  Line(4);
  Parallax("room_weedzone");
  Line(10);
  Split(game::sprite::spr_886, 90);
  Line(11);
  Split(game::sprite::spr_887, 100);
  Line(12);
  Split(game::sprite::spr_888, -100);
}

void kwl_Room_room_youcantrun_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other, 2);
  Music(game::sound::snd_53);
  Line(4);
  Parallax("room_youcantrun");
  Line(11);
  Split(game::sprite::spr_893, 90);
  Line(12);
  Split(game::sprite::spr_894, 90, 1152);
}
