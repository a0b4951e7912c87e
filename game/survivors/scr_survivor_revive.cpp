// scr_survivor_revive: run by every remote player's puppet at the end of each
// step. When that player is down and still revivable and the local survivor
// stands on the body, it shows the local player's prompt and, while the player
// holds down with enough rings, asks the match server to revive them; the
// server runs the revival and reports its progress.
#include "game/net/net.h"
#include "game/puppets/puppet.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kRingsToRevive = 3;
constexpr int kRevivalRequest = 110;

struct Indicator : View {
  using View::View;
  Field<"over"> over{*this};
  Field<"show"> show{*this};
};

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_survivor_revive(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Puppet puppet(self);
  const Value player = global.player.value();
  if (!instance_exists(player)) return result;
  const Value indicatorRef = puppet.reviveObj.value();
  // Writes to a missing indicator change nothing.
  if (IsNoone(indicatorRef)) return result;
  const Indicator indicator(Place::Of(indicatorRef));
  const Survivor local(Place::Of(player));
  if (puppet.hp > 0) {
    indicator.over = -1;
    indicator.show = false;
    return result;
  }
  if (puppet.revivalTimes != 0 || puppet.isDemonized) {
    indicator.over = -1;
    indicator.show = false;
    return result;
  }
  if (global.character == 0 || local.revivalTimes >= 2) {
    indicator.over = -1;
    return result;
  }
  if (local.hp <= 0) {
    indicator.over = -1;
    return result;
  }
  if (!place_meeting(puppet.x, puppet.y, player)) {
    indicator.over = -1;
    return result;
  }
  indicator.over = local.rings >= kRingsToRevive ? 1 : 0;
  if (global.playerControls && local.isLookingDown && local.rings >= kRingsToRevive) {
    const Value buffer = cpacket_tcp(kRevivalRequest, false);
    BufferWrite(buffer, buf::kU16, puppet.master_id.value());
    BufferWrite(buffer, buf::kU8, Value(local.rings - kRingsToRevive));
    send_server_tcp(buffer);
  }
  return result;
}

// The script file's top-level code: the script as a method of the global object.
RValue* kwl_GlobalScript_scr_survivor_revive(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_survivor_revive">, kwl_Script_scr_survivor_revive}});
  return result;
}
