// obj_deathtp: a zone that moves the local player's dead body, once it
// touches the zone, to the nearest fall-recovery point and stops it there.
#include "game/level/level.h"

using namespace kwl;

namespace {

struct Body : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"state"> state{*this};
  Field<"hp"> hp{*this};
  Field<"gspd"> gspd{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
};

}  // namespace

void kwl_Object_obj_deathtp_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Body body(Place::Of(player));
  if (!(body.state == 6) || body.hp > 0) return;
  const Body zone(selfInstance);
  if (!place_meeting(zone.x, zone.y, ObjectRef(object::obj_player_sensorBL))) return;
  const Value point = instance_nearest(body.x, body.y, ObjectRef(object::obj_respawn_fallback));
  if (IsNoone(point)) return;
  const Body recovery(Place::Of(point));
  body.x = recovery.x;
  body.y = recovery.y - 2;
  body.gspd = 0;
  body.xspd = 0;
  body.yspd = 0;
}
