// The puppet: one other player of the match as this client shows it, written
// by the network client from that player's state updates and messages, and
// kept moving, tinted and touching the local player by its own events.
#pragma once

#include "game/survivors/survivor.h"

namespace game {

namespace puppet {
// The objects the puppet's events name (the puppet itself is
// object::obj_remote_player, its revive prompt object::obj_revival_puppet).
using game::object::obj_camera;
using game::object::obj_heal_progress;
using game::object::obj_hiding_parent;
using game::object::obj_spawnpoint;
}  // namespace puppet

// The puppet's record.
struct Puppet : kwl::View {
  using View::View;
  // Identity of the player shown.
  Field<"master_id"> master_id{*this};
  Field<"nickname"> nickname{*this};
  Field<"nicknameWidth"> nicknameWidth{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"is_cheating"> is_cheating{*this};
  // Placement and motion.
  Field<"depth"> depth{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"pX"> pX{*this};
  Field<"pY"> pY{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"visible"> visible{*this};
  Field<"angle"> angle{*this};
  Field<"state"> state{*this};
  Field<"isInactive"> isInactive{*this};
  Field<"alarm"> alarm{*this};
  // Health and match status.
  Field<"hp"> hp{*this};
  Field<"rings"> rings{*this};
  Field<"shards"> shards{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"isDemonized"> isDemonized{*this};
  Field<"deadTimer"> deadTimer{*this};
  Field<"deadColor"> deadColor{*this};
  Field<"hasRedRing"> hasRedRing{*this};
  Field<"isHiding"> isHiding{*this};
  // Action flags.
  Field<"isAttacking"> isAttacking{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"effect"> effect{*this};
  Field<"effectTimer"> effectTimer{*this};
  Field<"tailsCharge"> tailsCharge{*this};
  Field<"sallyShield"> sallyShield{*this};
  Field<"slimeMode"> slimeMode{*this};
  Field<"potater"> potater{*this};
  Field<"potatoTimer"> potatoTimer{*this};
  // Palettes.
  Field<"fromPallete"> fromPallete{*this};
  Field<"toPallete"> toPallete{*this};
  Field<"petFromPallete"> petFromPallete{*this};
  Field<"petToPallete"> petToPallete{*this};
  Field<"palleteName"> palleteName{*this};
  // What the puppet owns.
  Field<"emitter"> emitter{*this};
  Field<"reviveObj"> reviveObj{*this};
  Field<"healObj"> healObj{*this};
};

namespace puppet {

// The killer-side hit: this demonized puppet, attacking, touches the local
// survivor. The last thing of the puppet's step.
void HitLocalSurvivor(const Puppet& self);
// The survivor stun: this survivor puppet, attacking, touches the local
// killer-side player. The last thing of the puppet's step.
void StunLocalKiller(const Puppet& self);
// Message 88: an achievement event for the player the puppet shows.
void Achievement(const Puppet& self, int code);

}  // namespace puppet

}  // namespace game
