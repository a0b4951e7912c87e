// obj_revival_puppet: the revival indicator every player carries 40 pixels
// above it. Its owner tags it with the player's network id each step; the
// local player's prompt (`over`) and the server's reports (`show`, `progress`)
// decide what it shows.
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

using game::sprite::spr_revival_progress;
using game::sprite::spr_too_few_rings;

struct Indicator : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"progress"> progress{*this};
  Field<"over"> over{*this};
  Field<"show"> show{*this};
  Field<"depth"> depth{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"visible"> visible{*this};
};

}  // namespace

}  // namespace game

void kwl_Object_obj_revival_puppet_Create_0(CInstance* self, CInstance* other) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Indicator indicator(self);
  indicator.master_id = -1;
  indicator.progress = 0;
  indicator.over = -1;
  indicator.show = false;
  indicator.depth = -144;
}

void kwl_Object_obj_revival_puppet_Step_2(CInstance* self, CInstance* other) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Indicator indicator(self);
  if (indicator.over >= 0) {
    indicator.sprite_index = indicator.over == 1 ? SpriteRef(spr_revival_progress) : SpriteRef(spr_too_few_rings);
    indicator.image_index = 0;
  }
  if (indicator.show) {
    indicator.sprite_index = SpriteRef(spr_revival_progress);
    indicator.image_index = indicator.progress * indicator.image_number;
  }
  indicator.visible = indicator.show || indicator.over >= 0;
}
