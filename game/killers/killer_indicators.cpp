// The killer's hints on its own GUI layer: three arrows drawn at the killer and
// turned toward a survivor (exe's while unseen or slimed, exetior's while its
// timer runs, exeller's toward red-ring holders only, all three at once toward
// a red-ring holder), and three markers placed 32 pixels from the killer toward
// a position others supply (a survivor's spring, the survivors near exeller's
// clones).
#include "game/globals/globals.h"
#include "game/hud/camera.h"
#include "game/killers/killer.h"

using namespace kwl;

namespace {

using game::object::obj_camera, game::object::obj_player_puppet;
using game::sprite::spr_arrow, game::sprite::spr_spring_marker, game::sprite::spr_clone_marker_up,
    game::sprite::spr_clone_marker_down;
constexpr int kNoInstance = -4;
constexpr int kChaos = 1;

struct Indicator : View {
  using View::View;
  Field<"target"> target{*this};
  Field<"depth"> depth{*this};
  Field<"redRings"> redRings{*this};
  Field<"spring"> spring{*this};
  Field<"show"> show{*this};
  Field<"sprX"> sprX{*this};
  Field<"sprY"> sprY{*this};
  Field<"showTimer"> showTimer{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"visible"> visible{*this};
  Field<"alarm"> alarm{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Killer : View {
  Killer() : View(Place::Of(game::global.player.value())) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"invisTimer"> invisTimer{*this};
  Field<"slimeTimer"> slimeTimer{*this};
};

struct Survivor : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"hasRedRing"> hasRedRing{*this};
};

bool PlayerExists() { return instance_exists(game::global.player.value()); }

// A red ring gives its holder away, except to a killer who is unseen.
bool RedRingCounts(const Survivor& s) {
  return s.hasRedRing && (!(game::global.character == 0) || Killer().invisTimer <= 0);
}

// The survivor the arrow points at: a red-ring holder first, else (with
// `nearest`) the nearest living survivor; the angle is kept without one.
void Search(const Indicator& self, bool nearest) {
  self.target = kNoInstance;
  self.redRings = false;
  if (instance_exists(ObjectRef(obj_player_puppet))) {
    const Killer killer;
    Num best = 999999999;
    for (int i = 0; i < Call(kFn<"instance_number">, ObjectRef(obj_player_puppet)).integer(); ++i) {
      const Value inst = Call(kFn<"instance_find">, ObjectRef(obj_player_puppet), i);
      const Survivor s(Place::Of(inst));
      if (s.hp <= 0 || s.revivalTimes >= 2) continue;
      if (RedRingCounts(s)) {
        self.redRings = true;
        self.target = inst;
        break;
      }
      if (!nearest) continue;
      const Num d = Call(kFn<"point_distance">, killer.x, killer.y, s.x, s.y).num();
      if (d < best) {
        best = d;
        self.target = inst;
      }
    }
  }
  if (self.target == kNoInstance) return;
  const Killer killer;
  const Survivor target(Place::Of(self.target.value()));
  self.image_angle = Call(kFn<"point_direction">, killer.x, killer.y, target.x, target.y);
}

void DrawArrow(const Indicator& self) {
  if (!self.visible || !PlayerExists()) return;
  // Without a camera there is no view to place it in.
  if (!instance_exists(ObjectRef(obj_camera))) return;
  const Killer killer;
  const game::Camera camera(Place::Target(obj_camera));
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_arrow), 0, Call(kFn<"ceil">, killer.x - camera.x),
       Call(kFn<"ceil">, killer.y - camera.y), 1, 1, self.image_angle.value(), 16777215, 1);
}

// A marker 32 pixels from the killer toward (sprX, sprY) while its flag is on.
void PlaceMarker(const Indicator& self, bool flag) {
  if (!flag) return;
  const Killer killer;
  const Num dir = Call(kFn<"degtorad">, Call(kFn<"point_direction">, killer.x, killer.y, self.sprX, self.sprY)).num();
  self.x = Call(kFn<"ceil">, killer.x.value()).num() + Call(kFn<"cos">, dir).num() * 32;
  self.y = Call(kFn<"ceil">, killer.y.value()).num() + Call(kFn<"sin">, dir).num() * -32;
}

void DrawMarker(const Indicator& self, int32_t sprite) {
  if (!self.visible || !PlayerExists()) return;
  if (!instance_exists(ObjectRef(obj_camera))) return;
  const game::Camera camera(Place::Target(obj_camera));
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite), 0, Call(kFn<"ceil">, self.x - camera.x),
       Call(kFn<"ceil">, self.y - camera.y), 1, 1, self.image_angle.value(), 16777215, self.image_alpha.value());
}

void MarkerEndStep(CInstance* selfInstance) {
  const Indicator self(selfInstance);
  if (!PlayerExists()) return;
  PlaceMarker(self, bool(self.show));
  self.visible = game::global.character == 0 && bool(self.show);
  // Shown again only if a clone finds a survivor in the next step.
  self.show = false;
}

void MarkerCreate(CInstance* selfInstance) {
  const Indicator self(selfInstance);
  self.depth = -202;
  self.show = false;
  self.sprX = 0;
  self.sprY = 0;
}

void ArrowCreate(const Indicator& self) {
  self.target = kNoInstance;
  self.depth = -200;
  self.redRings = false;
  self.spring = false;
  self.sprX = 0;
  self.sprY = 0;
}

}  // namespace

// Exe's (and chaos's) arrow: shown while the killer is unseen or slimed, or
// toward a red-ring holder; to a survivor's screen it always shows.
void kwl_Object_obj_exe_indicator_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Indicator self(selfInstance);
  ArrowCreate(self);
  self.image_alpha = 0.7;
}

void kwl_Object_obj_exe_indicator_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Indicator(selfInstance).spring = false;
}

void kwl_Object_obj_exe_indicator_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Indicator self(selfInstance);
  if (!PlayerExists()) return;
  Search(self, true);
  const Killer killer;
  self.visible = !(game::global.character == 0) || killer.invisTimer > 0 ||
                 (game::global.exeCharacter == kChaos && killer.slimeTimer > 0) || bool(self.redRings);
}

void kwl_Object_obj_exe_indicator_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_exe_indicator_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawArrow(Indicator(selfInstance));
}

// Exetior's (and exeller's) arrow: shown while its timer runs (the ring summon,
// a clone swap) or toward a red-ring holder.
void kwl_Object_obj_exetior_indicator_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Indicator(selfInstance).spring = false;
}

void kwl_Object_obj_exetior_indicator_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Indicator self(selfInstance);
  if (!PlayerExists()) return;
  Search(self, true);
  self.visible = self.showTimer > 0 || bool(self.redRings);
  if (self.showTimer > 0) self.showTimer -= 1;
}

void kwl_Object_obj_exetior_indicator_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_exetior_indicator_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawArrow(Indicator(selfInstance));
}

// Exeller's own arrow: toward red-ring holders only, one End Step late.
void kwl_Object_obj_exeller_indicator_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  ArrowCreate(Indicator(selfInstance));
}

void kwl_Object_obj_exeller_indicator_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Indicator(selfInstance).spring = false;
}

void kwl_Object_obj_exeller_indicator_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Indicator self(selfInstance);
  if (!PlayerExists()) return;
  self.visible = self.redRings.value();
  Search(self, false);
}

void kwl_Object_obj_exeller_indicator_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_exeller_indicator_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawArrow(Indicator(selfInstance));
}

// The spring marker: toward a survivor's last spring for 120 steps, fading.
void kwl_Object_obj_exe_sprindicator_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Indicator self(selfInstance);
  self.depth = -200;
  self.spring = false;
  self.sprX = 0;
  self.sprY = 0;
}

void kwl_Object_obj_exe_sprindicator_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Indicator(selfInstance).spring = false;
}

void kwl_Object_obj_exe_sprindicator_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Indicator self(selfInstance);
  if (!PlayerExists()) return;
  PlaceMarker(self, bool(self.spring));
  self.image_alpha = 0.7 * (Value(self.alarm[0].value()).num() / 120);
  self.visible = game::global.character == 0 && bool(self.spring);
}

void kwl_Object_obj_exe_sprindicator_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_exe_sprindicator_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawMarker(Indicator(selfInstance), spr_spring_marker);
}

// The clone markers: each shown in the steps its clone finds a survivor near it.
void kwl_Object_obj_exeller_indicator_up_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  MarkerCreate(selfInstance);
}

void kwl_Object_obj_exeller_indicator_up_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  MarkerEndStep(selfInstance);
}

void kwl_Object_obj_exeller_indicator_up_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_exeller_indicator_up_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawMarker(Indicator(selfInstance), spr_clone_marker_up);
}

void kwl_Object_obj_exeller_indicator_down_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  MarkerCreate(selfInstance);
}

void kwl_Object_obj_exeller_indicator_down_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  MarkerEndStep(selfInstance);
}

void kwl_Object_obj_exeller_indicator_down_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_exeller_indicator_down_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawMarker(Indicator(selfInstance), spr_clone_marker_down);
}
