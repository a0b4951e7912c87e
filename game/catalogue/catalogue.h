// The game's data catalogue: the tables of game/data read into memory and turned into
// the default game data file ("assets/game.unx") through the data-file builder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/catalogue/captions.h"
#include "game/catalogue/code_table.h"
#include "tools/builder/builder.h"

namespace orvgame {

struct ObjectEntry {
  int index;
  std::string name, parent;
  int sprite;
  bool visible, solid, persistent;
  int depth;
};

struct RoomEntry {
  int index;
  std::string name, kind, creation_code;
  int width, height;
};

struct SpriteEntry {
  int index;
  std::string name;
  int width, height, frames, origin_x, origin_y;
  std::string look, collision, group;
};

struct SoundEntry {
  int index;
  std::string name;
  double frequency, seconds;
};

// A particle-system asset with one emitter of its own (particles.tsv).
struct ParticleEntry {
  int index;
  std::string name, mode;  // "burst" or "stream"
  double number;
  std::string shape;
  uint32_t colour;  // 0xRRGGBB
  double life, speed_min, speed_max, size;
};

struct LayerEntry {
  std::string room, name, kind;
  int depth;
  bool visible;
  int sprite;
  std::string colour;  // "#RRGGBB" fill of a background without sprite, "-" none
};

struct InstanceEntry {
  std::string room;
  int n;  // instance code number, -1 for none
  std::string object, layer;
  bool flipped = false;  // note "flipped...": placed with a vertical scale of -1
  int frame = -1;         // note "frame N...": starts on frame N
  int nth = 0;  // without code: how many instances of the object without code the room lists before it
};

// One level split call of a map room's creation code: the level image, and whether
// the pieces go to a depth or a named layer, with the vertical offset.
struct LevelSplit {
  const char* room;
  int sprite;
  int depth;           // when layer is null
  const char* layer;   // splitl
  int offset;
};
extern const std::vector<LevelSplit> kLevelSplits;

// A listed instance that covers an area of its room (a zone keeper): placed at the
// area's corner and scaled from its sprite to the area.
struct PlacedArea {
  const char* room;
  const char* object;
  int n;  // the instance's code number, -1 for the room's one instance of the object without code
  int x, y, width, height;
  bool mirrored = false;  // turned left to right: the sprite's right side at the area's left
};
extern const std::vector<PlacedArea> kPlacedAreas;

// The map registry: map number -> texture group, room, backdrop sprite, music, chase music.
struct MapEntry {
  int map;
  const char* group;
  const char* room;
  int room_index, bg, music, chase_music;
};
extern const std::vector<MapEntry> kMaps;

// Pattern colours (engine colour 0xBBGGRR) per palette owner: survivor c = c, its
// demon form c + 20, killer k = 40 + k.
const std::vector<uint32_t>& PaletteColours(int owner);

struct Catalogue {
  std::string data_dir;
  CodeTable code;
  std::vector<ObjectEntry> objects;
  std::vector<RoomEntry> rooms;
  std::vector<SpriteEntry> sprites;
  std::vector<SoundEntry> sounds;
  std::vector<ParticleEntry> particles;
  std::vector<LayerEntry> layers;
  std::vector<InstanceEntry> instances;
  std::vector<CaptionEntry> captions;
  // Captioned sprites: the text of every frame (frame 0 blank).
  std::map<int, std::vector<std::string>> caption_sheets;

  int ObjectIndex(const std::string& name) const;  // -1 when absent
  int RoomIndex(const std::string& name) const;
};

// Reads every table of the directory and checks that they agree with one another
// (names unique, indices dense, references resolvable). Throws CatalogueError.
Catalogue LoadCatalogue(const std::string& data_dir);

// Puts the whole catalogue into the builder.
void FillBuilder(const Catalogue& catalogue, orvbuild::GameFileBuilder& builder);

// The fonts' and the shaders' names by index: the assets the data file holds
// beside the tables (font 0, shaders 0 to 6 and the layer filters').
const std::vector<std::string>& FontNames();
const std::vector<std::string>& ShaderNames();

// C++ header of every asset's index under its catalogue name, one namespace per
// kind (game::object, game::sprite, game::sound, game::room, game::font,
// game::shader, game::particle, game::script): the indices the game's code uses.
std::string AssetHeaderSource(const Catalogue& catalogue);

// C++ source of the executable's link table: one ScriptTableRow per code row, each
// bound to the row's compiled function when the game defines it (weak reference).
std::string LinkTableSource(const CodeTable& code);

}  // namespace orvgame
