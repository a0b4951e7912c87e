// net_udpprocess: the reader of unreliable messages during a match. Every one
// restarts the silence limit; the other players' states drive their puppets,
// pings and revival progress are stored, and of the stage objects Act9's walls,
// the dark tower's balls, sisis and doll, the Fart map's dummy, the snowballs,
// the lifts, the lava columns, the ring-eating creatures and Marijuna's lava
// platforms are placed. The spring echo's unreliable copy is read and let be:
// its reliable twin is the one acted on.
#include <cmath>

#include "game/net/net.h"
#include "game/net/net_match.h"
#include "game/stage/fart.h"
#include "game/stage/lift.h"
#include "game/stage/marijuna.h"
#include "game/stage/rmzvorpo.h"
#include "game/stage/sisi.h"
#include "game/stage/snowball.h"
#include "game/stage/stage.h"
#include "game/stage/tailsdoll.h"
#include "game/stage/volcano.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kPeerPing = 34, kOwnPing = 40, kTailsProjectile = 44, kSnowball = 60, kPlayerState = 106,
              kRevivalProgress = 113, kDummyPosition = 75, kBallPhase = 71, kLift = 62,
              kSisi = 72, kDoll = 70, kLavaColumn = 65, kRingEater = 47,
              kLavaPlatform = 76, kAct9Walls = 59, kSpringEcho = 96;
using game::object::obj_revival_puppet;
constexpr int kUdpSilenceSteps = 300;

struct Puppet : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"isInactive"> isInactive{*this};
  Field<"alarm"> alarm{*this};
  // pX and pY hold where the puppet stood before its newest state message.
  Field<"pX"> pX{*this};
  Field<"pY"> pY{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"state"> state{*this};
  Field<"angle"> angle{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"effect"> effect{*this};
  Field<"visible"> visible{*this};
  Field<"slimeMode"> slimeMode{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"rings"> rings{*this};
  Field<"tailsCharge"> tailsCharge{*this};
  Field<"hasRedRing"> hasRedRing{*this};
  Field<"sallyShield"> sallyShield{*this};
};

struct Tail : View {
  using View::View;
  Field<"image_angle"> image_angle{*this};
};

struct Revival : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"progress"> progress{*this};
};

const Script net_unwrap_coord("kwl_Script_net_unwrap_coord");
const Script net_sanitize_speed("kwl_Script_net_sanitize_speed");

Value Read(const Value& buffer, int type) { return buffer_read_s(buffer, type); }

// Keeps the bit's own value and does not turn it into 1: flags 20 with bit 16 gives 16. Such a
// field can be tested for zero or truth, but not compared with 1.
Value Masked(int flags, int bit) { return Value(flags & bit); }

// Applies one player's state to that player's puppet. The values carry no tags, so they must be
// read in the sender's order. The puppet's own character decides what follows the shared part: for
// character 0 a single flags byte, for the others health, revivals, rings and flags.
void PlayerState(const NetClient& client, const Value& buffer) {
  if (!(client.state == client_state::kMatch)) return;
  const Value nid = Read(buffer, buf::kU16);
  if (!instance_exists(ObjectRef(object::obj_player_puppet))) return;
  CInstance* instance = FirstOfPlayer(object::obj_player_puppet, nid);
  if (instance == nullptr) return;
  const Puppet p(instance);
  p.isInactive = false;
  // Both countdowns start over with each message, so a steady stream keeps them from running out:
  // alarm 2 has 5 steps, alarm 1 has 60.
  p.alarm[1] = Value(60);
  p.alarm[2] = Value(5);
  // Saved before x and y are overwritten below; afterwards the old place would be gone.
  p.pX = p.x.value();
  p.pY = p.y.value();
  p.x = net_unwrap_coord(Read(buffer, buf::kU16));
  p.y = net_unwrap_coord(Read(buffer, buf::kU16));
  // A half float can carry infinity or NaN, so both speeds pass through net_sanitize_speed before
  // the puppet gets them.
  p.xspd = net_sanitize_speed(Read(buffer, buf::kF16));
  p.yspd = net_sanitize_speed(Read(buffer, buf::kF16));
  p.state = Read(buffer, buf::kU8);
  p.angle = Read(buffer, buf::kS16);
  p.image_index = Read(buffer, buf::kU8);
  p.image_xscale = Read(buffer, buf::kS8);
  // The signed byte can hold -128 to 127 and is held to -1 to 1: 5 becomes 1, -7 becomes -1, and 0
  // stays 0.
  if (p.image_xscale > 1) {
    p.image_xscale = 1;
  } else if (p.image_xscale < -1) {
    p.image_xscale = -1;
  }
  if (p.character == 0) {
    const int flags = Read(buffer, buf::kU8).integer();
    p.isAttacking = Masked(flags, 16);
    p.isHurt = Masked(flags, 4);
    p.effect = Masked(flags, 2);
    // Bits 64 and 128 count for one killer each. For exeCharacter 0, flags 80 (64 + 16) means
    // attacking and hidden; for exeCharacter 1, bit 128 sets slimeMode to 25, and without it the
    // mode goes back to 0.
    if (p.exeCharacter == 0) {
      p.visible = (flags & 64) == 0;
    } else if (p.exeCharacter == 1) {
      p.slimeMode = (flags & 128) != 0 ? 25 : 0;
    }
    return;
  }
  p.hp = Read(buffer, buf::kS8);
  p.revivalTimes = Read(buffer, buf::kU8);
  p.rings = Read(buffer, buf::kS16);
  const int flags = Read(buffer, buf::kU8).integer();
  const Num c = p.character;
  if (c == 1) {
    p.tailsCharge = Read(buffer, buf::kU8);
    if (instance_exists(ObjectRef(object::obj_puppet_tail))) {
      // The last value of the message, so leaving it unread when there is no tail shifts no other
      // field.
      const Value angle = Read(buffer, buf::kS16);
      With(ObjectRef(object::obj_puppet_tail), [&](CInstance* tail) {
        Tail(tail).image_angle = angle;
        return true;
      });
    }
  }
  // Characters 1 and 5 keep isAttacking as it was. For character 6, flags 56 (32 + 16 + 8) means
  // shielded, attacking and holding a red ring.
  if (c == 2 || c == 3 || c == 4 || c == 6) p.isAttacking = Masked(flags, 16);
  p.isHurt = Masked(flags, 4);
  p.hasRedRing = Masked(flags, 8);
  p.effect = Masked(flags, 2);
  if (c == 6) p.sallyShield = Masked(flags, 32);
}

}  // namespace

}  // namespace game

RValue* kwl_Script_net_udpprocess(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value buffer = argc > 0 ? Value::Of(*args[0]) : Value();
  // Done before the id is read, so a message with an unknown id counts as a sign of life too.
  With(ObjectRef(object::obj_netclient), [&](CInstance* instance) {
    NetClient(instance).udp_timeout = kUdpSilenceSteps;
    return true;
  });
  // The header is the same as in net_tcpprocess: flag, then id. The flag is tested by the function
  // it is passed to, as in MoveTailsProjectile, or below for revival progress; player states and
  // pings are taken whatever it is.
  const Value flag = Read(buffer, buf::kU8);
  const Num id = Read(buffer, buf::kU8).num();
  const NetClient client(Place::Target(object::obj_netclient));
  if (id == kPlayerState) {
    PlayerState(client, buffer);
  } else if (id == kPeerPing) {
    const Value nid = Read(buffer, buf::kU16);
    const Value ping = Read(buffer, buf::kU16);
    // Stored in any client state, while the client's own ping below is taken only during a match.
    Call(kFn<"ds_map_set">, client.pings.value(), nid, ping);
  } else if (id == kOwnPing) {
    if (client.state == client_state::kMatch) client.ping = BufferRead(buffer, buf::kU16);
  } else if (id == kTailsProjectile) {
    if (client.state == client_state::kMatch) MoveTailsProjectile(buffer, flag);
  } else if (id == kAct9Walls) {
    if (client.state == client_state::kMatch) stage::MoveAct9Wall(buffer, flag);
  } else if (id == kSpringEcho) {
    if (client.state == client_state::kMatch) {
      Read(buffer, buf::kU8);
      Read(buffer, buf::kU8);
      Read(buffer, buf::kU16);
    }
  } else if (id == kSnowball) {
    // Handed on in any client state, unlike the lift or Act9's walls, which are dropped here
    // outside a match.
    stage::MoveSnowball(buffer, flag);
  } else if (id == kLift) {
    if (client.state == client_state::kMatch) stage::MoveLift(buffer, flag);
  } else if (id == kLavaColumn) {
    stage::MoveLavaColumn(buffer, flag);
  } else if (id == kRingEater) {
    stage::MoveRingEater(buffer, flag);
  } else if (id == kLavaPlatform) {
    stage::MoveLavaPlatforms(buffer, flag);
  } else if (id == kDoll) {
    stage::MoveDoll(buffer, flag);
  } else if (id == kSisi) {
    stage::MoveSisi(buffer, flag);
  } else if (id == kBallPhase) {
    stage::SwingBalls(buffer, flag);
  } else if (id == kDummyPosition) {
    stage::MoveDummy(buffer);
  } else if (id == kRevivalProgress) {
    if (flag == 0) {
      const Value nid = Read(buffer, buf::kU16);
      const Value progress = Read(buffer, buf::kF64);
      // The progress picks the revival picture's frame: one that is no number
      // (a damaged message) is not shown.
      CInstance* r = FirstOfPlayer(obj_revival_puppet, nid);
      // A player without a revival puppet is passed over, and infinity is refused along with NaN.
      if (r != nullptr && std::isfinite(progress.num().real())) Revival(r).progress = progress;
    }
  }
  // The result is handed back unwritten: this reader gives no stop signal as net_tcpprocess does.
  return result;
}

// The script file's top-level code: the reader as a global function.
RValue* kwl_GlobalScript_net_udpprocess(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"net_udpprocess">, kwl_Script_net_udpprocess}});
  return result;
}
