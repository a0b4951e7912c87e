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
  audio_play_sound(SoundRef(game::sound::snd_act9_calm), 0, true);
  Call(kFn<"audio_sound_gain">, SoundRef(game::sound::snd_act9_calm), 1, 0);
  audio_play_sound(SoundRef(game::sound::snd_act9_chase), 0, true);
  Call(kFn<"audio_sound_gain">, SoundRef(game::sound::snd_act9_chase), 0, 0);
  Split(game::sprite::spr_89, 90);
}

void kwl_Room_room_angelisland_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_3);
  Parallax("room_angelisland");
  SplitL(game::sprite::spr_96, "Tiles");
  SplitL(game::sprite::spr_97, "TilesFore");
}

void kwl_Room_room_dartower_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_6);
  Parallax("room_dartower");
  Split(game::sprite::spr_211, 100);
}

void kwl_Room_room_deserttown_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_8);
  Parallax("room_deserttown");
  Split(game::sprite::spr_219, 90);
  Split(game::sprite::spr_220, -400);
  Split(game::sprite::spr_221, -300);
}

// The only map that neither starts nor stops a track.
void kwl_Room_room_dotdotdot_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Parallax("room_dotdotdot");
  Split(game::sprite::spr_227, -50);
  Split(game::sprite::spr_226, 50);
}

void kwl_Room_room_fartzone_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_14);
}

void kwl_Room_room_greenhill_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_20);
  Parallax("room_greenhill");
  Split(game::sprite::spr_437, -10);
  Split(game::sprite::spr_436, 100);
}

void kwl_Room_room_haundream_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_16);
  Parallax("room_haundream");
  Split(game::sprite::spr_475, -10);
  Split(game::sprite::spr_476, 200);
}

void kwl_Room_room_hideandseek2_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_18);
  Parallax("room_hideandseek2");
  Split(game::sprite::spr_485, 90);
}

void kwl_Room_room_kindandfair_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_22);
  Parallax("room_kindandfair");
  Split(game::sprite::spr_492, 92);
}

void kwl_Room_room_limpcity_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_24);
  Parallax("room_limpcity");
  Split(game::sprite::spr_521, 90);
  instance_create_depth(0, 0, -500, ObjectRef(obj_redring_screen2));
}

void kwl_Room_room_majongforest_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_29);
  Parallax("room_majongforest");
  Split(game::sprite::spr_539, 200);
}

void kwl_Room_room_marijuna_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_31);
  Parallax("room_marijuna");
  Split(game::sprite::spr_555, 100);
  Split(game::sprite::spr_556, 220);
}

void kwl_Room_room_nastyparadise_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_36);
  Parallax("room_nastyparadise");
  Split(game::sprite::spr_624, -10);
  Split(game::sprite::spr_625, 101);
}

// The shadow layer's pieces (depth 90, the map's decoration) start hidden: the
// map's turn shows them.
void kwl_Room_room_notperfect_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_38);
  SplitL(game::sprite::spr_631, "ShadowTiles");
  SplitL(game::sprite::spr_629, "Tiles");
  SplitL(game::sprite::spr_630, "ShadowTiles", 1368);
  SplitL(game::sprite::spr_628, "Tiles", 1368);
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
  Music(game::sound::snd_40);
  Parallax("room_pricelessfreedom");
  Split(game::sprite::spr_667, 100);
}

void kwl_Room_room_ravinemist_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_42);
  Parallax("room_ravinemist");
  Split(game::sprite::spr_761, 90);
  Split(game::sprite::spr_762, 90, 1247);
}

// The front pieces of the cave are seen through.
void kwl_Room_room_torturecave_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_46);
  Parallax("room_torturecave");
  Split(game::sprite::spr_105, -200);
  Split(game::sprite::spr_104, -199);
  Split(game::sprite::spr_106, 102);
  With(ObjectRef(obj_tile), [](CInstance* i) {
    const Piece piece(i);
    if (piece.depth == -200) piece.image_alpha = 0.8;
    return true;
  });
}

void kwl_Room_room_volcanovalley_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_48);
  Parallax("room_volcanovalley");
  SplitL(game::sprite::spr_866, "Tiles");
  SplitL(game::sprite::spr_867, "Tiles2");
  SplitL(game::sprite::spr_868, "TilesFore");
}

void kwl_Room_room_weedzone_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_51);
  Parallax("room_weedzone");
  Split(game::sprite::spr_886, 90);
  Split(game::sprite::spr_887, 100);
  Split(game::sprite::spr_888, -100);
}

void kwl_Room_room_youcantrun_Create(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Music(game::sound::snd_53);
  Parallax("room_youcantrun");
  Split(game::sprite::spr_893, 90);
  Split(game::sprite::spr_894, 90, 1152);
}
