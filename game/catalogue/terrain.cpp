#include "game/catalogue/terrain.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace orvgame {

namespace {

// A death zone reaches this far above its platform, over a body lying on it;
// platforms of the ground floor lie within this height of it.
constexpr int kZoneAbove = 40, kGroundReach = 320;

int Need(const Catalogue& c, const char* name) {
  int index = c.ObjectIndex(name);
  if (index < 0) throw CatalogueError(std::string("objects.tsv: the catalogue needs an object \"") + name + "\"");
  return index;
}

// The rooms whose ground is made of tiles that draw themselves (the room cuts no
// level image to draw it), and the tiles' object.
struct TiledRoom {
  const char* room;
  const char* tile;
};
constexpr TiledRoom kTiledRooms[] = {{"room_fartzone", "obj_fart_tile"}};

// Two floors in rooms taller than 1536 pixels, one otherwise. Every map gets the same
// pattern, shifted a little by its room index so the maps are told apart.
void AddStorey(Terrain& t, int floor_y, int shift, bool with_gap) {
  const int w = t.width;
  auto block = [&](int x, int y, int bw, int bh) { t.pieces.push_back({PieceKind::Block, x, y, bw, bh}); };
  if (with_gap) {
    // A floor with a drop to the storey below near the right wall.
    block(32, floor_y, w - 32 - 320, 32);
  } else {
    block(0, floor_y, w, t.height - floor_y);
  }
  if (!t.tile_object.empty()) {
    // Tiles are blocks: the hill climbs in steps of a tile, the bump is a
    // ledge, and no one-way platform floats where nothing would draw it.
    const int hx = w / 4 + shift, bx = w / 2 + 160 + shift;
    block(hx, floor_y - 32, 64, 32);
    block(hx + 64, floor_y - 64, 384, 64);
    block(hx + 448, floor_y - 32, 64, 32);
    block(bx, floor_y - 32, 128, 32);
    block(w * 7 / 8 - 160 + shift / 2, floor_y - 96, 32, 96);
    return;
  }
  // A hill: slope up, plateau, slope down (128 x 64 slopes).
  int hx = w / 4 + shift;
  t.pieces.push_back({PieceKind::SlopeUp, hx, floor_y - 64, 128, 64});
  block(hx + 128, floor_y - 64, 256, 64);
  t.pieces.push_back({PieceKind::SlopeDown, hx + 384, floor_y - 64, 128, 64});
  // A gentle bump (64 x 32 slopes) and a low wall to jump over.
  int bx = w / 2 + 160 + shift;
  t.pieces.push_back({PieceKind::SlopeUp, bx, floor_y - 32, 64, 32});
  t.pieces.push_back({PieceKind::SlopeDown, bx + 64, floor_y - 32, 64, 32});
  block(w * 7 / 8 - 160 + shift / 2, floor_y - 96, 32, 96);
  // One-way platforms, reachable from the floor and from one another.
  t.pieces.push_back({PieceKind::Platform, w / 8 + shift, floor_y - 112, 192, 8});
  t.pieces.push_back({PieceKind::Platform, w / 8 + 224 + shift, floor_y - 208, 160, 8});
  t.pieces.push_back({PieceKind::Platform, w / 2 - 96 + shift, floor_y - 160, 192, 8});
  t.pieces.push_back({PieceKind::Platform, w * 3 / 4 + shift, floor_y - 128, 160, 8});
}


// Whether the object draws a picture of the whole room from its top-left corner
// (the error room's message), which then stands at the room's origin.
bool CoversTheRoom(const Catalogue& c, const std::string& object, const RoomEntry& r) {
  const int sprite = c.objects[size_t(c.ObjectIndex(object))].sprite;
  if (sprite < 0) return false;
  const SpriteEntry& s = c.sprites[size_t(sprite)];
  return s.width == r.width && s.height == r.height && s.origin_x == 0 && s.origin_y == 0;
}

// The area a listed instance covers, when it is one with a sprite.
const PlacedArea* AreaOf(const Catalogue& c, const InstanceEntry& e) {
  if (c.objects[size_t(c.ObjectIndex(e.object))].sprite < 0) return nullptr;
  for (const PlacedArea& a : kPlacedAreas)
    if (e.room == a.room && e.object == a.object && e.n == a.n) return &a;
  return nullptr;
}

}  // namespace

Terrain MakeTerrain(const Catalogue&, const RoomEntry& room) {
  Terrain t;
  t.width = room.width;
  t.height = room.height;
  for (const TiledRoom& tiled : kTiledRooms)
    if (room.name == tiled.room) t.tile_object = tiled.tile;
  const int shift = (room.index * 37) % 96;
  auto block = [&](int x, int y, int bw, int bh) { t.pieces.push_back({PieceKind::Block, x, y, bw, bh}); };
  block(0, 0, t.width, 32);                        // ceiling
  block(0, 32, 32, t.height - 32);                 // left wall
  block(t.width - 32, 32, 32, t.height - 32);      // right wall
  t.floor_y = t.height - 64;
  AddStorey(t, t.floor_y, shift, false);
  for (int upper = t.floor_y - 768; upper >= 512; upper -= 768) AddStorey(t, upper, shift + 48, true);
  return t;
}

orvbuild::Image GroundTile(int width, int height) {
  orvbuild::Image img(width, height);
  img.fill(0, 0, width, height, 0x8A8A96FFu);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int near = std::min(x, y), far = std::min(width - 1 - x, height - 1 - y);
      if (far < 2) img.set(x, y, 0x3E3E48FFu);
      else if (near < 2) img.set(x, y, 0xC4C4CEFFu);
    }
  return img;
}

orvbuild::Image DrawTerrain(const Terrain& t, int left, int top, int width, int height) {
  const int w = std::max(1, width), h = std::max(1, height);
  orvbuild::Image img(w, h);
  img.fill(0, 0, w, h, 0x18203080);  // dim sky, half transparent
  // Ground: soil in a checker of 16-pixel tiles under a grass band with a light
  // top line; slopes carry the band along their surface; one-way platforms are
  // planks, light on top and dark below, so they read apart from solid ground.
  auto soil = [](int x, int y) { return ((x >> 4) + (y >> 4)) % 2 ? 0x5A4632FFu : 0x4C3A28FFu; };
  auto grass = [](int depth) { return depth == 0 ? 0x8CE070FFu : depth < 5 ? 0x3CA03CFFu : 0x2A6A2AFFu; };
  auto put = [&](int x, int y, uint32_t c) {
    x -= left;
    if (x >= 0 && y >= 0 && x < w && y < h) img.set(x, y, c);
  };
  for (const TerrainPiece& p : t.pieces) {
    const int y0 = p.y - top;
    switch (p.kind) {
      case PieceKind::Block:
        for (int yy = 0; yy < p.height; ++yy)
          for (int xx = 0; xx < p.width; ++xx) {
            const int x = p.x + xx, y = y0 + yy;
            const bool side = xx < 2 || xx >= p.width - 2;
            put(x, y, yy < 6 ? grass(yy) : side ? 0x3A2A1CFFu : soil(x, p.y + yy));
          }
        break;
      case PieceKind::Platform:
        for (int yy = 0; yy < p.height; ++yy)
          for (int xx = 0; xx < p.width; ++xx) {
            const bool seam = xx % 16 == 15;
            const uint32_t c = yy < 3 ? 0xE8D488FFu : yy >= p.height - 2 ? 0x6A5A28FFu : seam ? 0x8A7A40FFu : 0xC8B45AFFu;
            put(p.x + xx, y0 + yy, c);
          }
        break;
      case PieceKind::SlopeUp:
      case PieceKind::SlopeDown:
        for (int yy = 0; yy < p.height; ++yy)
          for (int xx = 0; xx < p.width; ++xx) {
            // The surface's height at this column; depth below it picks the colour.
            const double surface = p.kind == PieceKind::SlopeUp ? (p.width - (xx + 0.5)) * p.height / p.width
                                                                : (xx + 0.5) * p.height / p.width;
            const double depth = yy + 0.5 - surface;
            if (depth < 0) continue;
            put(p.x + xx, y0 + yy, depth < 8 ? grass(int(depth * 6 / 8)) : soil(p.x + xx, p.y + yy));
          }
        break;
    }
  }
  return img;
}

// Where the players enter a map and come back to it (start positions, the
// killer's starts, respawn points), by the room's width.
struct EntryPoints {
  std::vector<int> starts, killer_starts, respawns;
  int fallback;
  explicit EntryPoints(int w) : killer_starts{w / 2 + 32, w - 160}, respawns{96, w - 96}, fallback(w / 2) {
    for (int k = 0; k < 6; ++k) starts.push_back(w * (k + 1) / 8);
  }
  // A column laid out along the floor moved clear of every entry point, so that
  // no one enters a map inside an ice block or onto an object's edge.
  int Clear(int x) const {
    constexpr int kClearance = 48;
    for (bool moved = true; moved;) {
      moved = false;
      for (const std::vector<int>* points : {&starts, &killer_starts, &respawns})
        for (int p : *points)
          if (std::abs(x - p) < kClearance) x = p + kClearance, moved = true;
      if (std::abs(x - fallback) < kClearance) x = fallback + kClearance, moved = true;
    }
    return x;
  }
};

void PlaceRoomInstances(const Catalogue& c, const RoomEntry& r, const Terrain* t, orvbuild::Room& out) {
  using orvbuild::Instance;
  auto code_of = [&](int n, const char* kind) {
    return n < 0 ? -1 : c.code.Find("kwl_RoomCC_" + r.name + "_" + std::to_string(n) + kind);
  };
  // Listed instances: in a map room spread along the main floor, elsewhere in a grid
  // per layer (the menu's widgets of one page together).
  std::map<std::string, int> per_layer;
  int along = 0;
  const EntryPoints entries(t != nullptr ? t->width : 0);
  for (const InstanceEntry& e : c.instances) {
    if (e.room != r.name) continue;
    int x, y;
    if (t != nullptr) {
      x = entries.Clear(96 + (along * 72) % std::max(1, t->width - 192));
      y = t->floor_y - 32 - 48 * ((along * 72) / std::max(1, t->width - 192));
      ++along;
    } else if (CoversTheRoom(c, e.object, r)) {
      x = 0;
      y = 0;
    } else {
      int k = per_layer[e.layer]++;
      x = 24 + (k % 9) * 48;
      y = 24 + (k / 9) * 40;
    }
    const CaptionEntry* caption = FindCaption(c, e);
    if (caption != nullptr && caption->x != kOwnLayout) x = caption->x;
    if (caption != nullptr && caption->y != kOwnLayout) y = caption->y;
    Instance& i = out.place(c.ObjectIndex(e.object), x, y);
    i.layer = e.layer;
    if (const PlacedArea* area = AreaOf(c, e)) {
      const SpriteEntry& s = c.sprites[size_t(c.objects[size_t(c.ObjectIndex(e.object))].sprite)];
      const int origin_x = area->mirrored ? s.width - s.origin_x : s.origin_x;
      i.x = area->x + origin_x * area->width / s.width;
      i.y = area->y + s.origin_y * area->height / s.height;
      i.scale_x = float(area->width) / float(s.width) * (area->mirrored ? -1.0f : 1.0f);
      i.scale_y = float(area->height) / float(s.height);
    }
    if (e.flipped) i.scale_y = -1;
    if (e.frame >= 0) i.frame = e.frame;
    if (caption != nullptr && !caption->frames.empty()) i.frame = caption->first_frame;
    i.pre_creation_code = code_of(e.n, "_PreCreate");
    i.creation_code = code_of(e.n, "_Create");
  }
  if (t == nullptr) return;

  // Map furniture: start positions, ring spawners, respawn points, exit-ring spawn
  // points and the parallax mover (the ability HUD comes with the level controller).
  const int w = t->width, fy = t->floor_y;
  for (int x : entries.starts) out.place(Need(c, "obj_spawnpoint"), x, fy - 40).layer = "Instances";
  for (int x : entries.killer_starts) out.place(Need(c, "obj_exespawn"), x, fy - 40).layer = "Instances";
  for (int k = 0; k < 8; ++k) out.place(Need(c, "obj_ring_spawner"), 80 + k * (w - 160) / 8, fy - 24).layer = "Instances";
  for (int x : entries.respawns) out.place(Need(c, "obj_respawn"), x, fy - 40).layer = "Instances";
  out.place(Need(c, "obj_respawn_fallback"), entries.fallback, fy - 40).layer = "Instances";
  out.place(Need(c, "obj_bigring_spawn"), w / 3, fy - 48).layer = "Instances";
  out.place(Need(c, "obj_bigring_spawn"), w * 2 / 3, fy - 48).layer = "Instances";
  // A death zone over the ground floor's highest one-way platform: a body left
  // up there is moved down to the fall-recovery point, where the others reach it.
  const TerrainPiece* highest = nullptr;
  for (const TerrainPiece& p : t->pieces)
    if (p.kind == PieceKind::Platform && p.y > fy - kGroundReach && (highest == nullptr || p.y < highest->y)) highest = &p;
  if (highest != nullptr) {
    const int object = Need(c, "obj_deathtp");
    const SpriteEntry& marker = c.sprites[size_t(c.objects[size_t(object)].sprite)];
    Instance& zone = out.place(object, highest->x, highest->y - kZoneAbove);
    zone.scale_x = float(highest->width) / float(marker.width);
    zone.scale_y = float(kZoneAbove + highest->height) / float(marker.height);
    zone.layer = "Instances";
  }
  bool parallax = false;
  for (const LayerEntry& l : c.layers)
    // A plain colour fill (the sky under everything) is no parallax row.
    if (l.room == r.name && l.kind == "background" && !(l.sprite < 0 && l.colour != "-")) parallax = true;
  if (parallax) out.place(Need(c, "obj_parallax"), 0, 0).layer = "Instances";

  // Terrain: sprites are scaled to their piece.
  const int block = Need(c, "obj_solid_block2"), up = Need(c, "obj_ghz_slope"), down = Need(c, "obj_ghz_slope2"),
            platform = Need(c, "obj_platform");
  if (!t->tile_object.empty()) {
    // Blocks of tiles, each drawn by itself at its own size.
    const int tile = Need(c, t->tile_object.c_str());
    for (const TerrainPiece& p : t->pieces)
      for (int y = p.y; y < p.y + p.height; y += kBlockSprite)
        for (int x = p.x; x < p.x + p.width; x += kBlockSprite) out.place(tile, x, y).layer = "Instances";
    return;
  }
  for (const TerrainPiece& p : t->pieces) {
    Instance* i = nullptr;
    switch (p.kind) {
      case PieceKind::Block:
        i = &out.place(block, p.x, p.y);
        i->scale_x = float(p.width) / kBlockSprite;
        i->scale_y = float(p.height) / kBlockSprite;
        break;
      case PieceKind::SlopeUp:
      case PieceKind::SlopeDown:
        i = &out.place(p.kind == PieceKind::SlopeUp ? up : down, p.x, p.y);
        i->scale_x = float(p.width) / kSlopeSpriteW;
        i->scale_y = float(p.height) / kSlopeSpriteH;
        break;
      case PieceKind::Platform:
        i = &out.place(platform, p.x, p.y);
        i->scale_x = float(p.width) / kPlatformSpriteW;
        i->scale_y = float(p.height) / kPlatformSpriteH;
        break;
    }
    i->layer = "Instances";
  }
}

}  // namespace orvgame
