// obj_abyss: a bottomless pit. A local player who falls in is put at the
// respawn point nearest to the pit, stopped and hurt; a pit set to stun also
// stuns the killer and a demonised survivor. A RavineMist shard that falls in
// goes back to the respawn point too. obj_abyss_target: a numbered marker
// that the rooms place; nothing reads its number.
#include "game/globals/globals.h"
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_respawn, game::object::obj_ravintmist_shard;
constexpr int kSally = 6, kKiller = 0;
constexpr int kStunSteps = 30;

const Script scr_player_hurt("kwl_Script_scr_player_hurt");

struct Pit : View {
  using View::View;
  Field<"shouldStun"> shouldStun{*this};
  Field<"target_id"> target_id{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Faller : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"isSliding"> isSliding{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"shockedTimer"> shockedTimer{*this};
};

struct Item : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sprite_height"> sprite_height{*this};
};

struct Marker : View {
  using View::View;
  Field<"tid"> tid{*this};
};

Value NearestRespawn(const Pit& pit) { return instance_nearest(pit.x, pit.y, ObjectRef(obj_respawn)); }

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_abyss_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  Pit(selfInstance).shouldStun = false;
}

void kwl_Object_obj_abyss_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Pit(selfInstance).target_id = 0;
}

void kwl_Object_obj_abyss_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Pit self(selfInstance);
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  if (place_meeting(self.x, self.y, player)) {
    const Faller p(Place::Of(player));
    const Faller t(Place::Of(NearestRespawn(self)));
    p.x = t.x.value();
    p.y = t.y.value();
    p.xspd = 0;
    p.gspd = 0;
    p.yspd = 0;
    const Num c = global.character;
    if (c == kSally) p.isSliding = false;
    if (self.shouldStun && (c == kKiller || p.revivalTimes >= 2)) p.shockedTimer += kStunSteps;
    scr_player_hurt(20, 0, 0, Value(), Value(), Value());
  }
  if (!instance_exists(ObjectRef(obj_ravintmist_shard))) return;
  const Value fallen = Call(kFn<"instance_place">, self.x, self.y, ObjectRef(obj_ravintmist_shard));
  if (IsNoone(fallen)) return;
  const Item i(Place::Of(fallen));
  const Item t(Place::Of(NearestRespawn(self)));
  // Both coordinates use the item's height.
  i.x = t.x - i.sprite_height / 2;
  i.y = t.y - i.sprite_height / 2;
}

void kwl_Object_obj_abyss_target_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  Marker(selfInstance).tid = 0;
}
