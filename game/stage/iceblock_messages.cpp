// In-match message 61: the server breaks an ice block on every client (it
// hides, sounds and throws four pieces) or lets it form again. A number that
// no block has changes nothing; a repeated break repeats the pieces.
#include "game/stage/iceblock.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_ice_forming;
using game::sprite::spr_ice_broken;
using game::sound::snd_ice_break;
using game::sound::snd_ice_form;
constexpr double kPieceDepth = -20;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");

struct Piece : View {
  using View::View;
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"dir"> dir{*this};
};

// Two pieces off the block's right edge, one above the other, thrown up and
// pushed toward `dir`.
void Throw(const IceBlock& block, double dir) {
  for (int i = 0; i < 2; ++i) {
    const Value made = instance_create_depth(block.x + 20, block.y + i * 20, kPieceDepth,
                                             ObjectRef(object::obj_nap_iceblock_part));
    const Piece piece(Place::Of(made));
    piece.xspd = dir < 0 ? 1 - i : 1 + i;
    piece.yspd = -3;
    piece.dir = dir;
  }
}

void Break(const IceBlock& block) {
  block.visible = false;
  block.sprite_index = SpriteRef(spr_ice_broken);
  scr_audio_play_3d(block.emitter.value(), SoundRef(snd_ice_break), false, 0);
  Throw(block, -1);
  Throw(block, 1);
}

void Form(const IceBlock& block) {
  scr_audio_play_3d(block.emitter.value(), SoundRef(snd_ice_form), false, 0);
  block.sprite_index = SpriteRef(spr_ice_forming);
  block.image_index = 0;
  block.visible = true;
}

}  // namespace

MatchResult OnIceBlock(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  const Value nid = buffer_read_s(buffer, buf::kU8);
  if (!(kind == 0) && !(kind == 1)) return MatchResult::kFinished;
  With(ObjectRef(object::obj_nap_iceblock), [&](CInstance* instance) {
    const IceBlock block(instance);
    if (!Equal(block.nid.value(), nid)) return true;
    if (kind == 0) Break(block);
    else Form(block);
    return false;
  });
  return MatchResult::kFinished;
}

}  // namespace game::stage
