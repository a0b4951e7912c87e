// obj_netclient End Step: polling, then (once the room's first frame is drawn)
// the control gate, the keep-alive once a second while the server runs the
// match, and the local player's state every step.
#include <cmath>

#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

// Counted in steps of sendTimeout below zero, not in seconds.
constexpr int kKeepAlivePeriod = 60;

// What message 106 reads from the local player.
struct LocalPlayer : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"state"> state{*this};
  Field<"angle"> angle{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"rings"> rings{*this};
  Field<"attackCharge"> attackCharge{*this};
  Field<"effectTime"> effectTime{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"redRingTimer"> redRingTimer{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"shieldTimer"> shieldTimer{*this};
  Field<"invisTimer"> invisTimer{*this};
  Field<"slimeTimer"> slimeTimer{*this};
};

// Packs the killer's timed states into one byte. Bits 8 and 32 are never set here; they belong to
// SurvivorFlags, so the two sets can share one numbering.
int KillerFlags(const LocalPlayer& p) {
  int flags = 0;
  if (p.effectTime > 0) flags |= 2;
  if (p.hurttime > 0) flags |= 4;
  if (p.isAttacking) {
    // The first killer's attack counts only once its swing has started.
    const bool swinging = (p.state == 14 && p.image_index > 0) || (p.state == 15 && p.image_index >= 3);
    // Killers other than 0 need only isAttacking; killer 0 must also be in state 14 past image 0,
    // or in state 15 from image 3 on.
    if (!(global.exeCharacter == 0) || swinging) flags |= 16;
  }
  if (global.exeCharacter == 0 && p.invisTimer > 0) flags |= 64;
  if (global.exeCharacter == 1 && p.slimeTimer > 0 && !(p.state == 23) && !(p.state == 24)) flags |= 128;
  return flags;
}

// Bits add up: character 6 attacking with its shield timer running gives 16 + 32 = 48. Characters
// 1 and 5 never set 16, even while isAttacking holds.
int SurvivorFlags(const LocalPlayer& p) {
  int flags = 0;
  if (p.effectTime > 0) flags |= 2;
  if (p.hurttime > 0) flags |= 4;
  if (p.redRingTimer > 0) flags |= 8;
  const Num c = global.character;
  if (p.isAttacking && (c == 2 || c == 3 || c == 4 || c == 6)) flags |= 16;
  if (c == 6 && p.shieldTimer > 0) flags |= 32;
  return flags;
}

// Message 106 from the local player (self of the frame).
void SendPlayerState(CInstance* instance) {
  const LocalPlayer p(instance);
  // The order and widths of these writes are the message's layout, so a change here needs the same
  // change in whatever reads 106. The shared fields take 13 bytes; a killer adds 1, a survivor 5,
  // and character 1 another 3.
  const Value b = cpacket_udp(106);
  BufferWrite(b, buf::kU16, p.x.value());
  BufferWrite(b, buf::kU16, p.y.value());
  BufferWrite(b, buf::kF16, p.xspd.value());
  BufferWrite(b, buf::kF16, p.yspd.value());
  BufferWrite(b, buf::kU8, p.state.value());
  BufferWrite(b, buf::kS16, Call(kFn<"radtodeg">, p.angle.value()));
  BufferWrite(b, buf::kU8, p.image_index.value());
  BufferWrite(b, buf::kS8, p.image_xscale.value());
  if (global.character == 0) {
    BufferWrite(b, buf::kU8, KillerFlags(p));
  } else {
    BufferWrite(b, buf::kS8, p.hp.value());
    BufferWrite(b, buf::kU8, p.revivalTimes.value());
    BufferWrite(b, buf::kS16, p.rings.value());
    BufferWrite(b, buf::kU8, SurvivorFlags(p));
    if (global.character == 1) {
      BufferWrite(b, buf::kU8, p.attackCharge.value());
      const LocalPlayer tails(Place::Target(object::obj_tails));
      const Value across = tails.isGrounded ? tails.gspd.value() : tails.xspd.value();
      // Room y grows downward, so the sign is flipped to make a rising tail positive: yspd -3 with
      // 3 across gives -45, sent as 45.
      BufferWrite(b, buf::kS16, Value(-Call(kFn<"darctan2">, tails.yspd.value(), across).num()));
    }
  }
  send_server_udp(b);
}

}  // namespace

}  // namespace game

void kwl_Object_obj_netclient_Step_2(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  // Polls even while unconnected, and before the flags are tested, so a change they undergo during
  // the poll counts in this same step.
  net_poll();
  if (!self.isConnected || !self.isInit) return;
  if (self.isServerReady) {
    // From 30 at Room Start, controls stay locked for 30 steps. The next step sees 0, unlocks them
    // and sends the first 109; the count then runs on below zero.
    if (self.sendTimeout > 0) {
      self.sendTimeout -= 1;
      global.playerControls = false;
    } else {
      // Unlocks at exactly 0 only, so a later lock made elsewhere is not undone every step.
      if (self.sendTimeout.num().real() == 0) global.playerControls = true;
      const Num t = self.sendTimeout;
      self.sendTimeout -= 1;
      // The remainder is zero at 0, -60, -120 and so on; t holds the count from before the
      // decrement.
      if (std::fmod(t.real(), double(kKeepAlivePeriod)) == 0) send_server_udp(cpacket_udp(109));
    }
  } else {
    global.playerControls = false;
  }
  const Value player = global.player.value();
  if (instance_exists(player)) {
    // Independent of sendTimeout, so the state also goes out during the countdown.
    With(player, [&](CInstance* instance) {
      if (obj_netclient.isReady) SendPlayerState(instance);
      return true;
    });
  }
}
