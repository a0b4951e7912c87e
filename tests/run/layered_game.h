// The trace game with room0 dressed: a sprite and a tile set, three views (the
// second following an object), and layers of every kind
// the room data carries: instances, a background, assets (a sprite and a
// legacy tile) and a tilemap of 3 by 2 cells.
#pragma once

#include "run/run_fixture.h"

namespace runtest {

enum : int { SPR_DECO = 0, TS_GROUND = 0 };
enum : int { LAYER_INSTANCES_ID = 0, LAYER_BACKDROP_ID = 1, LAYER_PROPS_ID = 2, LAYER_GROUND_ID = 3 };

inline orvbuild::GameFileBuilder LayeredGame() {
  orvbuild::GameFileBuilder b = DefaultGame();
  b.add_sprite(SPR_DECO, "spr_deco", 16, 16, 2, {orvbuild::Shape::Rect});
  b.add_tileset(TS_GROUND, "ts_ground", 8, 8, 2, 4);
  orvbuild::Room& r = b.room(0);
  orvbuild::View& v0 = r.add_view();
  v0.x = 10, v0.y = 20, v0.width = 160, v0.height = 120;
  v0.port_x = 1, v0.port_y = 2, v0.port_width = 320, v0.port_height = 240;
  v0.border_x = 5, v0.border_y = 6, v0.speed_x = 7, v0.speed_y = 8;
  r.add_view().follow = OBJ_A;
  r.add_view();

  r.add_layer("Instances", LAYER_INSTANCES_ID, gamedata::LAYER_INSTANCES, 0).instances = {100001, 100002, 100003};
  orvbuild::Layer& bg = r.add_layer("Backdrop", LAYER_BACKDROP_ID, gamedata::LAYER_BACKGROUND, 100);
  bg.bg_sprite = SPR_DECO;
  bg.bg_htiled = true;
  bg.bg_colour = 0x80FF8040;
  bg.bg_speed = 0.5f;
  orvbuild::Layer& props = r.add_layer("Props", LAYER_PROPS_ID, gamedata::LAYER_ASSETS, 50);
  props.x = 3;
  orvbuild::LayerSprite deco;
  deco.name = "deco";
  deco.sprite = SPR_DECO;
  deco.x = 12, deco.y = 34;
  deco.scale_x = 2;
  deco.angle = 45;
  deco.colour = 0xFF0000FF;
  props.sprites.push_back(deco);
  orvbuild::LayerTile tile;
  tile.x = 5, tile.y = 6, tile.sprite = SPR_DECO, tile.left = 1, tile.top = 2, tile.width = 8, tile.height = 8;
  props.tiles.push_back(tile);
  orvbuild::Layer& ground = r.add_layer("Ground", LAYER_GROUND_ID, gamedata::LAYER_TILEMAP, 20);
  ground.tileset = TS_GROUND;
  ground.map_width = 3;
  ground.map_height = 2;
  ground.cells = {1, 2, 3, 0, 1, 2};
  return b;
}

}  // namespace runtest
