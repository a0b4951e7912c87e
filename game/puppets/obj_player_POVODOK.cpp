// obj_player_POVODOK: the tether the server's cheat flag on the local player
// leaves, a line from where the flag was raised to the local player, red at
// its own end and white at the player's, drawn over everything else.
#include "game/puppets/puppet.h"

using namespace kwl;

namespace {

struct Tether : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
};

struct Position : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

}  // namespace

void kwl_Object_obj_player_POVODOK_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Tether(self).depth = -90000;
}

void kwl_Object_obj_player_POVODOK_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Value player = game::global.player.value();
  if (!instance_exists(player)) return;
  const Tether tether(self);
  const Position local(Place::Of(player));
  Call(kFn<"draw_line_color">, tether.x, tether.y, local.x, local.y, 255, 16777215);
}
