#include "game/catalogue/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "game/catalogue/achievement_sheet.h"
#include "game/catalogue/effect_debris.h"
#include "game/catalogue/effect_pictures.h"
#include "game/catalogue/figures.h"
#include "game/catalogue/glyph_sheets.h"
#include "game/catalogue/hud_badges.h"
#include "game/catalogue/hud_survivors.h"
#include "game/catalogue/layer_filters.h"
#include "game/catalogue/lobby_pictures.h"
#include "game/catalogue/mark_pictures.h"
#include "game/catalogue/menu_pictures.h"
#include "game/catalogue/message_pictures.h"
#include "game/catalogue/overlay_pictures.h"
#include "game/catalogue/screen_pictures.h"
#include "game/catalogue/shield_picture.h"
#include "game/catalogue/stage_pictures.h"
#include "game/catalogue/terrain.h"
#include "game/catalogue/tile_frame.h"
#include "runtime/platform/gamedata/layout.h"
#include "tools/builder/audio.h"

namespace orvgame {

namespace {

std::string Join(const std::string& dir, const char* file) { return dir + "/" + file; }

// A placeholder look with " still" after its shape: the shape, whose frames the
// game chooses (they do not play).
std::string StillShape(const std::string& look) {
  constexpr std::string_view kStill = " still";
  return look.ends_with(kStill) ? look.substr(0, look.size() - kStill.size()) : look;
}

bool Flag(const TsvTable& t, const TsvRow& r, const char* column) {
  int v = t.GetInt(r, column);
  if (v != 0 && v != 1) t.Fail(r, std::string("column ") + column + " must be 0 or 1");
  return v == 1;
}

std::string Optional(const TsvTable& t, const TsvRow& r, const char* column) {
  const std::string& v = t.Get(r, column);
  return v == "-" ? std::string() : v;
}

// The built-in particle shapes by name, in their numbering; -1 for another name.
int ParticleShape(const std::string& name) {
  static const char* const kShapes[] = {"pixel", "disk",  "square", "line",      "star",  "circle", "ring",
                                        "sphere", "flare", "spark", "explosion", "cloud", "smoke",  "snow"};
  for (int i = 0; i < int(std::size(kShapes)); ++i) {
    if (name == kShapes[i]) return i;
  }
  return -1;
}

template <typename Entry>
void CheckDense(const std::vector<Entry>& entries, const std::string& what, size_t at_least) {
  std::set<std::string> names;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].index != int(i))
      throw CatalogueError(what + ": index " + std::to_string(entries[i].index) + " where " + std::to_string(i) +
                           " is due (indices run 0, 1, 2, ... in order)");
    if (!names.insert(entries[i].name).second) throw CatalogueError(what + ": \"" + entries[i].name + "\" is named twice");
  }
  if (entries.size() < at_least)
    throw CatalogueError(what + ": " + std::to_string(entries.size()) + " entries, the game needs " + std::to_string(at_least));
}

uint32_t EngineToRgba(uint32_t bgr, uint8_t alpha = 255) {
  uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  return r << 24 | g << 16 | b << 8 | alpha;
}

// A character placeholder: an ellipse of horizontal bands, one per pattern colour of
// its palette owner, shifted by one band per frame so the animation shows. Every band
// holds its colour exactly, so the palette swap has something to replace.
orvbuild::Image PaletteFrame(int w, int h, const std::vector<uint32_t>& colours, int frame) {
  orvbuild::Image img(w, h);
  const int n = int(colours.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
      if (dx * dx + dy * dy >= 1.0) continue;
      int band = (y * n / h + frame) % n;
      img.set(x, y, EngineToRgba(colours[size_t(band)]));
    }
  }
  return img;
}

const char* const kVertex =
    "attribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
    "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\nuniform mat4 kw_Matrices[5];\n"
    "void main() {\n  gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0);\n  v_vColour = in_Colour;\n"
    "  v_vTexcoord = in_TextureCoord;\n}\n";
const char* const kPassFragment =
    "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\nuniform sampler2D kw_BaseTexture;\n"
    "void main() {\n  gl_FragColor = v_vColour * texture2D(kw_BaseTexture, v_vTexcoord);\n}\n";
const char* const kBlackWhiteFragment =
    "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\nuniform sampler2D kw_BaseTexture;\n"
    "void main() {\n  vec4 c = v_vColour * texture2D(kw_BaseTexture, v_vTexcoord);\n"
    "  float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n  gl_FragColor = vec4(l, l, l, c.a);\n}\n";
// Palette swap: a texel equal (within half a colour step) to pattern colour k, for k
// below u_ColourCount, is drawn in replacement colour k; 32 colours at most.
const char* const kPaletteFragment =
    "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\nuniform sampler2D kw_BaseTexture;\n"
    "uniform vec4 u_Pattern[32];\nuniform vec4 u_Replacements[32];\nuniform int u_ColourCount;\n"
    "void main() {\n  vec4 c = texture2D(kw_BaseTexture, v_vTexcoord);\n"
    "  for (int k = 0; k < 32; ++k) {\n    if (k >= u_ColourCount) break;\n"
    "    vec4 d = abs(c - u_Pattern[k]);\n"
    "    if (max(max(d.r, d.g), max(d.b, d.a)) < 0.002) { c = u_Replacements[k]; break; }\n  }\n"
    "  gl_FragColor = v_vColour * c;\n}\n";
// Distortion of the application surface around u_point (in view pixels).
const char* const kDistortionFragment =
    "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\nuniform sampler2D kw_BaseTexture;\n"
    "uniform vec2 u_point;\nuniform vec2 u_scale;\nuniform float u_radius;\n"
    "void main() {\n  vec2 p = u_point * u_scale / vec2(480.0 * u_scale.x, 270.0 * u_scale.y);\n"
    "  vec2 d = v_vTexcoord - p;\n  float r = length(d * vec2(480.0, 270.0));\n"
    "  vec2 uv = v_vTexcoord;\n  if (u_radius > 0.0 && r < u_radius) uv = p + d * (0.5 + 0.5 * r / u_radius);\n"
    "  gl_FragColor = v_vColour * texture2D(kw_BaseTexture, uv);\n}\n";

}  // namespace

const std::vector<std::string>& FontNames() {
  static const std::vector<std::string> names = {"fnt_main"};
  return names;
}

const std::vector<std::string>& ShaderNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"sh_plain_0",    "sh_plain_1",      "sh_plain_2",   "sh_plain_3",
                                  "sh_blackwhite", "sh_palette_swap", "sh_distortion"};
    for (const std::string& filter : LayerFilterShaderNames()) n.push_back(filter);
    return n;
  }();
  return names;
}

int Catalogue::ObjectIndex(const std::string& name) const {
  for (const ObjectEntry& o : objects)
    if (o.name == name) return o.index;
  return -1;
}

int Catalogue::RoomIndex(const std::string& name) const {
  for (const RoomEntry& r : rooms)
    if (r.name == name) return r.index;
  return -1;
}

Catalogue LoadCatalogue(const std::string& dir) {
  Catalogue c;
  c.data_dir = dir;
  c.code = LoadCodeTable(ReadTsv(Join(dir, "code.tsv")));

  TsvTable t = ReadTsv(Join(dir, "objects.tsv"));
  for (const TsvRow& r : t.rows)
    c.objects.push_back(ObjectEntry{t.GetInt(r, "index"), t.Get(r, "name"), Optional(t, r, "parent"), t.GetInt(r, "sprite"),
                                    Flag(t, r, "visible"), Flag(t, r, "solid"), Flag(t, r, "persistent"), t.GetInt(r, "depth")});
  CheckDense(c.objects, t.path, 299);

  t = ReadTsv(Join(dir, "rooms.tsv"));
  for (const TsvRow& r : t.rows)
    c.rooms.push_back(RoomEntry{t.GetInt(r, "index"), t.Get(r, "name"), t.Get(r, "kind"), Optional(t, r, "creation_code"),
                                t.GetInt(r, "width"), t.GetInt(r, "height")});
  CheckDense(c.rooms, t.path, 30);
  for (size_t i = 1; i < c.rooms.size(); ++i)
    if (!(c.rooms[i - 1].name < c.rooms[i].name))
      throw CatalogueError(t.path + ": \"" + c.rooms[i].name + "\" does not sort after \"" + c.rooms[i - 1].name +
                           "\" (room indices follow the alphabetical order of the names)");

  t = ReadTsv(Join(dir, "sprites.tsv"));
  for (const TsvRow& r : t.rows)
    c.sprites.push_back(SpriteEntry{t.GetInt(r, "index"), t.Get(r, "name"), t.GetInt(r, "width"), t.GetInt(r, "height"),
                                    t.GetInt(r, "frames"), t.GetInt(r, "origin_x"), t.GetInt(r, "origin_y"), t.Get(r, "look"),
                                    t.Get(r, "collision"), t.Get(r, "group")});
  CheckDense(c.sprites, t.path, 896);

  t = ReadTsv(Join(dir, "sounds.tsv"));
  for (const TsvRow& r : t.rows)
    c.sounds.push_back(SoundEntry{t.GetInt(r, "index"), t.Get(r, "name"), t.GetReal(r, "frequency"), t.GetReal(r, "seconds")});
  CheckDense(c.sounds, t.path, 215);

  t = ReadTsv(Join(dir, "particles.tsv"));
  for (const TsvRow& r : t.rows) {
    const std::string colour = t.Get(r, "colour");
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(colour.c_str(), &end, 16);
    if (colour.size() != 6 || *end != '\0') t.Fail(r, "colour \"" + colour + "\" is not six hex digits");
    c.particles.push_back(ParticleEntry{t.GetInt(r, "index"), t.Get(r, "name"), t.Get(r, "mode"), t.GetReal(r, "number"),
                                        t.Get(r, "shape"), uint32_t(rgb), t.GetReal(r, "life"), t.GetReal(r, "speed_min"),
                                        t.GetReal(r, "speed_max"), t.GetReal(r, "size")});
    if (c.particles.back().mode != "burst" && c.particles.back().mode != "stream") {
      t.Fail(r, "mode \"" + c.particles.back().mode + "\" is neither burst nor stream");
    }
    if (ParticleShape(c.particles.back().shape) < 0) t.Fail(r, "unknown shape \"" + c.particles.back().shape + "\"");
  }
  CheckDense(c.particles, t.path, 1);

  t = ReadTsv(Join(dir, "layers.tsv"));
  for (const TsvRow& r : t.rows) {
    c.layers.push_back(LayerEntry{t.Get(r, "room"), t.Get(r, "name"), t.Get(r, "kind"), t.GetInt(r, "depth"),
                                  Flag(t, r, "visible"), t.GetInt(r, "sprite"), t.Get(r, "colour")});
    if (c.RoomIndex(c.layers.back().room) < 0) t.Fail(r, "no room \"" + c.layers.back().room + "\"");
    const std::string& kind = c.layers.back().kind;
    if (kind != "instances" && kind != "background" && kind != "tilemap")
      t.Fail(r, "layer kind \"" + kind + "\" is not instances, background or tilemap");
    const std::string& colour = c.layers.back().colour;
    if (colour != "-" && (colour.size() != 7 || colour[0] != '#' ||
                          colour.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos))
      t.Fail(r, "colour \"" + colour + "\" is not #RRGGBB");
  }

  t = ReadTsv(Join(dir, "instances.tsv"));
  std::set<std::pair<std::string, int>> numbered;
  std::map<std::pair<std::string, std::string>, int> uncoded;  // (room, object): instances without code so far
  for (const TsvRow& r : t.rows) {
    InstanceEntry e{t.Get(r, "room"), -1, t.Get(r, "object"), t.Get(r, "layer")};
    if (t.Get(r, "n") != "-") e.n = t.GetInt(r, "n");
    e.flipped = t.Get(r, "note").rfind("flipped", 0) == 0;
    if (t.Get(r, "note").rfind("frame ", 0) == 0) e.frame = std::atoi(t.Get(r, "note").c_str() + 6);
    if (e.n < 0) e.nth = uncoded[{e.room, e.object}]++;
    if (c.RoomIndex(e.room) < 0) t.Fail(r, "no room \"" + e.room + "\"");
    if (c.ObjectIndex(e.object) < 0) t.Fail(r, "no object \"" + e.object + "\"");
    if (e.n >= 0 && !numbered.insert({e.room, e.n}).second)
      t.Fail(r, "instance code number " + std::to_string(e.n) + " of " + e.room + " is given twice");
    bool layer_found = e.layer == "Instances";
    for (const LayerEntry& l : c.layers)
      if (l.room == e.room && l.name == e.layer && l.kind == "instances") layer_found = true;
    if (!layer_found) t.Fail(r, "room " + e.room + " has no instance layer \"" + e.layer + "\"");
    c.instances.push_back(std::move(e));
  }

  LoadCaptions(c, dir);

  // Every object event names an object (and a collision partner); every instance code
  // row belongs to a numbered instance of its room, and the other way round.
  for (const CodeRow& row : c.code.rows) {
    auto fail = [&](const std::string& why) {
      throw CatalogueError(Join(dir, "code.tsv") + ": row " + std::to_string(row.row) + " \"" + row.name + "\": " + why);
    };
    switch (row.kind) {
      case CodeKind::ObjectEvent:
        if (c.ObjectIndex(row.owner) < 0) fail("no object \"" + row.owner + "\"");
        if (!row.other.empty() && c.ObjectIndex(row.other) < 0) fail("no object \"" + row.other + "\"");
        break;
      case CodeKind::RoomCreate: {
        int room = c.RoomIndex(row.owner);
        if (room < 0) fail("no room \"" + row.owner + "\"");
        if (c.rooms[size_t(room)].creation_code != row.name) fail("rooms.tsv does not give it to " + row.owner);
        break;
      }
      case CodeKind::InstancePreCreate:
      case CodeKind::InstanceCreate:
        if (c.RoomIndex(row.owner) < 0) fail("no room \"" + row.owner + "\"");
        if (!numbered.count({row.owner, row.instance})) fail("instances.tsv places no instance with that number");
        break;
      default:
        break;
    }
  }
  for (const RoomEntry& r : c.rooms)
    if (!r.creation_code.empty() && c.code.Find(r.creation_code) < 0)
      throw CatalogueError(Join(dir, "rooms.tsv") + ": " + r.name + ": no code row \"" + r.creation_code + "\"");
  for (const auto& [room, n] : numbered) {
    std::string base = "kwl_RoomCC_" + room + "_" + std::to_string(n);
    if (c.code.Find(base + "_PreCreate") < 0 && c.code.Find(base + "_Create") < 0)
      throw CatalogueError(Join(dir, "instances.tsv") + ": instance " + std::to_string(n) + " of " + room +
                           " has no code row " + base + "_PreCreate or _Create");
  }
  for (const ObjectEntry& o : c.objects) {
    if (!o.parent.empty() && c.ObjectIndex(o.parent) < 0)
      throw CatalogueError(Join(dir, "objects.tsv") + ": " + o.name + ": no parent object \"" + o.parent + "\"");
    if (o.sprite < -1 || o.sprite >= int(c.sprites.size()))
      throw CatalogueError(Join(dir, "objects.tsv") + ": " + o.name + ": no sprite " + std::to_string(o.sprite));
  }
  return c;
}

void FillBuilder(const Catalogue& c, orvbuild::GameFileBuilder& b) {
  using namespace orvbuild;
  Header& h = b.header();
  h.project = "Orvolith";
  h.display_name = "Orvolith";
  h.game_id = 0x4F52564F;  // "ORVO"
  h.window_width = 480;
  h.window_height = 270;
  h.window_flags = gamedata::WINDOW_RESIZABLE | gamedata::WINDOW_F11_TOGGLES;
  h.fps = 60.0f;
  // The maps' level images: a room of 2304 rows draws from one offset.
  h.page_size = 4096;
  // The game begins in the start room, which holds the logo and the run-long objects.
  int start = c.RoomIndex("room_logo");
  std::vector<int> order;
  if (start >= 0) order.push_back(start);
  for (const RoomEntry& r : c.rooms)
    if (r.index != start) order.push_back(r.index);
  h.room_order = order;
  b.options().window_colour = 0x000000;
  b.options().constants = {{"@@VersionMajor", "1"}, {"@@VersionMinor", "1"}, {"@@VersionBuild", "0"}, {"@@VersionRevision", "1"}};

  // Code: every row of the table, scripts in row order, global scripts in row order.
  int script_index = 0;
  for (const CodeRow& row : c.code.rows) {
    b.add_code(row.row, row.name);
    if (row.kind == CodeKind::Script) b.add_script(script_index++, row.name, row.row, row.constructor);
    if (row.kind == CodeKind::GlobalScript) b.add_global_script(row.row);
  }

  // Texture groups: the default, "Game", one per map, "Menu": the logo's and the
  // main menu's own pictures, so that neither draws from the default group;
  // "Message" and "MenuPages": the error room's picture and the achievements' and
  // credits' sheets. No lobby or match draws those, so they stay off the default
  // group's first page, which is resident through every lobby and match.
  // "Glyphs": the sprite font, which every screen writes with, on a small page;
  // "Joining": the connecting and waiting rooms' screens, drawn before a lobby;
  // "Unused": the slots no game code refers to.
  b.add_texture_group(0, "Default");
  b.add_texture_group(1, "Game");
  for (const MapEntry& m : kMaps) b.add_texture_group(2 + m.map, m.group);
  b.add_texture_group(2 + int(kMaps.size()), "Menu");
  b.add_texture_group(3 + int(kMaps.size()), "Message");
  b.add_texture_group(4 + int(kMaps.size()), "MenuPages");
  b.add_texture_group(5 + int(kMaps.size()), "Glyphs");
  b.add_texture_group(6 + int(kMaps.size()), "Joining");
  b.add_texture_group(7 + int(kMaps.size()), "Unused");

  // Sprites.
  std::map<int, const LevelSplit*> splits;
  for (const LevelSplit& s : kLevelSplits) splits[s.sprite] = &s;
  std::map<std::string, Terrain> terrains;
  for (const RoomEntry& r : c.rooms)
    if (r.kind == "map") terrains.emplace(r.name, MakeTerrain(c, r));
  std::set<std::pair<std::string, int>> drawn;  // (room, offset) already given a terrain picture
  for (const SpriteEntry& s : c.sprites) {
    Sprite* sp = nullptr;
    if (s.look.rfind("palette ", 0) == 0) {
      const int owner = std::stoi(s.look.substr(8));
      const std::vector<uint32_t>& colours = PaletteColours(owner);
      if (colours.empty()) throw CatalogueError("sprites.tsv: " + s.name + ": palette owner without colours");
      const size_t space = s.look.find(' ', 8);
      const std::string pose = space == std::string::npos ? "stand" : s.look.substr(space + 1);
      const bool tail = pose == "tail" || pose == "tail trailing";
      if (!IsPose(pose) && pose != "bands" && !tail)
        throw CatalogueError("sprites.tsv: " + s.name + ": unknown pose \"" + pose + "\"");
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      // Pieces that are no whole character (a water drop, a pet) keep their bands;
      // the characters get figures, the two-tailed survivor's tails their own.
      const bool figure = pose != "bands" && !tail && s.width >= 24 && s.height >= 24;
      for (int f = 0; f < s.frames; ++f)
        sp->frames.push_back(tail     ? TailFrame(colours, pose == "tail trailing", s.width, s.height, s.origin_x,
                                                  s.origin_y)
                             : figure ? FigureFrame(owner, colours, pose, f, s.frames, s.width, s.height)
                                      : PaletteFrame(s.width, s.height, colours, f));
    } else if (s.look.rfind("survivors ", 0) == 0) {
      // Frame k: survivor k + 1 in the pose, a still the game picks.
      const std::string pose = s.look.substr(10);
      if (!IsPose(pose)) throw CatalogueError("sprites.tsv: " + s.name + ": unknown pose \"" + pose + "\"");
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f)
        sp->frames.push_back(FigureFrame(f + 1, PaletteColours(f + 1), pose, 0, 1, s.width, s.height));
    } else if (s.look.rfind("glyphs ", 0) == 0) {
      const std::string set = s.look.substr(7);
      if (!IsGlyphSheet(set)) throw CatalogueError("sprites.tsv: " + s.name + ": unknown glyph set \"" + set + "\"");
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(GlyphSheetFrame(set, f, s.width, s.height));
    } else if (s.look == "achievements") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(AchievementSheet(s.width, s.height));
    } else if (s.look == "backdrop") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      // Every frame the game counts on, each the map's picture.
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(BackdropPicture(s.group, s.width, s.height));
    } else if (s.look == "ring" || s.look == "red_ring") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f)
        sp->frames.push_back(RingFrame(s.width, s.height, f, s.frames, s.look == "ring" ? 0xF8C828FFu : 0xE83030FFu));
    } else if (s.look == "title_card_vertical" || s.look == "title_card_horizontal") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) {
        std::string name;
        for (const MapEntry& m : kMaps)
          if (m.map == f) name = m.group;
        sp->frames.push_back(TitleCardPicture(s.look == "title_card_vertical", name, f, s.width, s.height));
      }
    } else if (s.look.rfind("ending ", 0) == 0) {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(EndingPicture(s.look.substr(7), s.width, s.height));
    } else if (IsSurvivorIconLook(s.look)) {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(SurvivorIconFrame(s.look, f, s.width, s.height, s.name));
    } else if (IsHealthMarkerLook(s.look)) {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(HealthMarkerFrame(s.look, f, s.width, s.height));
    } else if (s.look == "heads") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(HeadsFrame(f, s.width, s.height));
    } else if (s.look == "signal") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(SignalFrame(f, s.frames, s.width, s.height));
    } else if (s.look == "revived") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(RevivedBadge(s.width, s.height));
    } else if (IsShieldLook(s.look)) {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(ShieldFrame(s.look, f, s.frames, s.width, s.height));
    } else if (IsEyeLook(s.look)) {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(EyeFrame(s.look, f, s.frames, s.width, s.height));
    } else if (s.look == "handle") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(HandlePicture(s.width, s.height));
    } else if (s.look == "door") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(DoorPicture(s.width, s.height));
    } else if (s.look == "spiked_ball") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(SpikedBallPicture(s.width, s.height));
    } else if (s.look == "pit") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(PitPicture(s.width, s.height));
    } else if (s.look == "shot" || s.look == "sparks") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f)
        sp->frames.push_back(s.look == "shot" ? ShotFrame(f, s.frames, s.width, s.height)
                                              : SparksFrame(f, s.frames, s.width, s.height));
    } else if (s.look == "crusher_wall") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(CrusherWallPicture(s.width, s.height));
    } else if (StillShape(s.look) == "speed_monitor") {
      // Frame 0 whole, every later frame broken.
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(SpeedMonitorFrame(f > 0, s.width, s.height));
    } else if (s.look == "black_ring") {
      // A dark violet ring, turning with the ordinary rings.
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(RingFrame(s.width, s.height, f, s.frames, 0x4A3070FFu));
    } else if (s.look == "slow_mark" || s.look == "taken_mark") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f)
        sp->frames.push_back(s.look == "slow_mark" ? SlowMark(s.width, s.height) : TakenMark(s.width, s.height));
    } else if (s.look == "fire" || s.look == "splash" || s.look == "burst") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f)
        sp->frames.push_back(s.look == "fire"     ? FireFrame(f, s.frames, s.width, s.height)
                             : s.look == "splash" ? SplashFrame(f, s.frames, s.width, s.height)
                                                  : BurstFrame(f, s.frames, s.width, s.height));
    } else if (s.look == "dust") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(DustFrame(f, s.frames, s.width, s.height));
    } else if (s.look.rfind("ring_piece ", 0) == 0) {
      const int piece = std::atoi(s.look.c_str() + 11);
      if (piece < 1 || piece > 4) throw CatalogueError("sprites.tsv: " + s.name + ": a ring piece is 1 to 4");
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(RingPieceFrame(piece, s.width, s.height, 0xF8C828FFu));
    } else if (s.look.rfind("splash ", 0) == 0 || s.look.rfind("shock ", 0) == 0 || s.look.rfind("sparkle ", 0) == 0) {
      const std::string hex = s.look.substr(s.look.find(' ') + 1);
      char* end = nullptr;
      const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
      if (hex.size() != 6 || *end != '\0')
        throw CatalogueError("sprites.tsv: " + s.name + ": the colour \"" + hex + "\" is not six hex digits");
      const uint32_t rgba = uint32_t(rgb) << 8 | 0xFFu;
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f)
        sp->frames.push_back(s.look.rfind("splash ", 0) == 0  ? SplashFrame(f, s.frames, s.width, s.height, rgba)
                             : s.look.rfind("shock ", 0) == 0 ? ShockFrame(f, s.frames, s.width, s.height, rgba)
                                                              : SparkleFrame(f, s.frames, s.width, s.height, rgba));
    } else if (s.look == "ground_tile") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(GroundTile(s.width, s.height));
    } else if (s.look == "black" || s.look == "white") {
      // The fades' and flashes' picture: drawn at an alpha, it darkens or
      // lightens what is under it.
      Placeholder fill(Shape::Rect);
      fill.colour = s.look == "black" ? 0x000000FFu : 0xFFFFFFFFu;
      fill.marker = false;
      sp = &b.add_sprite(s.index, s.name, s.width, s.height, s.frames, fill);
    } else if (s.look.rfind("screen ", 0) == 0) {
      const std::string kind = s.look.substr(7);
      if (!IsLobbyScreen(kind)) throw CatalogueError("sprites.tsv: " + s.name + ": unknown screen \"" + kind + "\"");
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(LobbyScreenPicture(kind, f, s.width, s.height));
    } else if (s.look == "label" || s.look.rfind("label ", 0) == 0) {
      // "label A;B;C": frame f shows text f, the texts taken in turn when fewer.
      std::vector<std::string> texts{""};
      if (s.look.size() > 6) {
        texts.clear();
        std::string t;
        for (char ch : s.look.substr(6)) {
          if (ch == ';') texts.push_back(t), t.clear();
          else t += ch;
        }
        texts.push_back(t);
      }
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(LabelPanel(texts[size_t(f) % texts.size()], s.width, s.height));
    } else if (IsBadgeLook(s.look)) {
      const BadgeLook badge = ParseBadgeLook(s.look, s.name);
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f)
        sp->frames.push_back(BadgeFrame(badge, f, s.origin_y, s.width, s.height, s.name));
    } else if (s.look == "thumbnails") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) {
        std::string group;
        for (const MapEntry& m : kMaps)
          if (m.map == f) group = m.group;
        sp->frames.push_back(group.empty() ? LabelPanel("?", s.width, s.height) : MapThumbnail(group, s.width, s.height));
      }
    } else if (s.look.rfind("arrow ", 0) == 0) {
      const uint32_t rgb = uint32_t(std::strtoul(s.look.c_str() + 6, nullptr, 16));
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(ArrowPicture(rgb << 8 | 0xFF, s.width, s.height));
    } else if (s.look.rfind("meter ", 0) == 0) {
      const uint32_t rgb = uint32_t(std::strtoul(s.look.c_str() + 6, nullptr, 16));
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(MeterFrame(rgb << 8 | 0xFF, f, s.frames, s.width, s.height));
    } else if (IsOverlayLook(s.look)) {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(OverlayFrame(s.look, s.name, f, s.frames, s.width, s.height));
    } else if (s.look == "icons") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(PlayerIcon(f, s.width, s.height));
    } else if (s.look == "portraits" || s.look.rfind("portrait ", 0) == 0) {
      // The survivors' sheet: frame = character + 1, the figure of its palette owner
      // (the frames before the first character show no one); "portrait N": owner N's.
      const int owner = s.look == "portraits" ? -1 : std::atoi(s.look.c_str() + 9);
      if (owner >= 0 && PaletteColours(owner).empty())
        throw CatalogueError("sprites.tsv: " + s.name + ": palette owner without colours");
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) {
        const int shown = owner >= 0 ? owner : f < 2 ? 0 : f - 1;
        const std::vector<uint32_t>& colours = PaletteColours(shown);
        sp->frames.push_back(colours.empty() ? LabelPanel("?", s.width, s.height)
                                             : FigureFrame(shown, colours, "stand", 0, 1, s.width, s.height));
      }
    } else if (s.look == "logo") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      sp->frames.push_back(LogoPicture(s.width, s.height));
    } else if (s.look.rfind("heading ", 0) == 0) {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(MenuHeading(s.look.substr(8), f > 0, s.width, s.height));
    } else if (s.look.rfind("menu_portrait ", 0) == 0) {
      // "menu_portrait N NAME": owner N's figure on a card with the name.
      const size_t space = s.look.find(' ', 14);
      if (space == std::string::npos) throw CatalogueError("sprites.tsv: " + s.name + ": menu_portrait needs an owner and a name");
      const int owner = std::atoi(s.look.c_str() + 14);
      if (PaletteColours(owner).empty()) throw CatalogueError("sprites.tsv: " + s.name + ": no palette owner " + std::to_string(owner));
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      sp->frames.push_back(MenuPortrait(owner, s.look.substr(space + 1), s.width, s.height));
    } else if (s.look == "results_card") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(ResultsCard(f, s.width, s.height));
    } else if (s.look == "connecting") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      sp->frames.push_back(ConnectingPicture(s.width, s.height));
    } else if (s.look == "credits") {
      if (s.height < CreditsHeight())
        throw CatalogueError("sprites.tsv: " + s.name + ": the credits need " + std::to_string(CreditsHeight()) + " rows");
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      sp->frames.push_back(CreditsPicture(s.width, s.height));
    } else if (s.look == "menu_pages") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int f = 0; f < s.frames; ++f) sp->frames.push_back(MenuPagePicture(f, s.width, s.height));
    } else if (s.look == "menu_backdrop") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      sp->frames.push_back(MenuBackdropPicture(s.width, s.height));
    } else if (s.look == "menu_main_hints") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      sp->frames.push_back(MenuMainHints(s.width, s.height));
    } else if (s.look == "captions") {
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      auto sheet = c.caption_sheets.find(s.index);
      const std::vector<std::string> blank{""};
      for (const std::string& text : sheet == c.caption_sheets.end() ? blank : sheet->second)
        sp->frames.push_back(CaptionFrame(s.name, text, s.width, s.height));
    } else if (s.look == "message") {
      if (s.frames != kMessageCount || s.width < kOkRight + 1 || s.height < kOkBottom + 1)
        throw CatalogueError("sprites.tsv: " + s.name + ": the message pictures need " + std::to_string(kMessageCount) +
                             " frames of at least " + std::to_string(kOkRight + 1) + " x " +
                             std::to_string(kOkBottom + 1));
      sp = &b.add_sprite(s.index, s.name, s.width, s.height);
      for (int code = 0; code < s.frames; ++code) sp->frames.push_back(MessagePicture(code, s.width, s.height));
    } else if (s.look == "level") {
      auto split = splits.find(s.index);
      if (split == splits.end()) throw CatalogueError("sprites.tsv: " + s.name + ": no level split cuts this sprite");
      const LevelSplit& ls = *split->second;
      // Pictures of the terrain for the room's first image behind the players at
      // each offset; the other images (foreground, shadows) stay small placeholders.
      bool behind = ls.layer ? std::string(ls.layer) == "Tiles" : ls.depth > 0;
      if (behind && drawn.insert({ls.room, ls.offset}).second) {
        // The level split lays a sprite's frames side by side, each at its own
        // multiple of the frame's width: a room wider than a texture page gets
        // as many frames as it takes. The picture runs down to the next offset
        // of the room's split (or the room's bottom).
        const Terrain& tr = terrains.at(ls.room);
        const int page = int(h.page_size);
        int bottom = tr.height;
        for (const LevelSplit& other : kLevelSplits)
          if (ls.room == std::string(other.room) && other.offset > ls.offset) bottom = std::min(bottom, other.offset);
        const int height = std::min(page, bottom - ls.offset), frames = (tr.width + page - 1) / page;
        const int width = (tr.width + frames - 1) / frames;
        sp = &b.add_sprite(s.index, s.name, width, height);
        for (int f = 0; f < frames; ++f) sp->frames.push_back(DrawTerrain(tr, f * width, ls.offset, width, height));
      } else {
        sp = &b.add_sprite(s.index, s.name, s.width, s.height, s.frames, Placeholder(Shape::Outline));
      }
    } else {
      Shape shape = Shape::Rect;
      if (!ParseShape(StillShape(s.look), shape))
        throw CatalogueError("sprites.tsv: " + s.name + ": unknown look \"" + s.look + "\"");
      // No index label: a player would read the number as what the picture means.
      Placeholder look(shape);
      sp = &b.add_sprite(s.index, s.name, s.width, s.height, s.frames, look);
    }
    sp->origin(s.origin_x, s.origin_y);
    // The lobby's and the HUD's pictures and the overlays keep the whole frame as
    // their box, as the placeholders before them did, whatever of it the picture
    // leaves clear.
    for (const char* look :
         {"screen ", "label", "badge ", "thumbnails", "icons", "portrait", "arrow ", "meter ", "vignette ", "veil ",
          "survivor_icon ", "health_marker", "revived", "heads", "signal", "eye ", "handle", "shield ",
          // The shots and the black ring take their hits with the box their frames fill,
          // the monitor its touches, the walls their pushes.
          "shot", "sparks", "black_ring", "speed_monitor", "crusher_wall"})
      if (s.look.rfind(look, 0) == 0) sp->bbox_mode = gamedata::BBOX_FULL_IMAGE;
    if (s.collision == "precise") sp->precise();
    else if (s.collision != "box") throw CatalogueError("sprites.tsv: " + s.name + ": unknown collision \"" + s.collision + "\"");
    sp->group = s.group;
    // The game's animation rates (image_speed) are images per game frame; the
    // message pictures are stills, the frame chosen by the error code, and so are
    // the caption sheets, the frame chosen by the placed widget, and the shapes
    // marked "still", whose frame is a state the game sets (a broken monitor),
    // the survivors' sheets, a survivor a frame, and the headings, which the
    // page turns back to their first frame.
    const bool still = StillShape(s.look) != s.look;
    const bool picked = s.look == "message" || s.look == "captions" || s.look == "menu_pages" ||
                        s.look.rfind("survivors ", 0) == 0 || s.look.rfind("heading ", 0) == 0;
    sp->speed = picked || still ? 0.0f : 1.0f;
    sp->speed_type = 1;
  }

  // Sounds (audio group 0), font 0, shaders 0 to 6 and the layer filters' shaders.
  // Music tracks (the long tones) are kept as Ogg Vorbis and decoded while they play;
  // the short effects stay WAV.
  // Music tracks are a looping phrase of 16 notes, each a quarter of the track's
  // seconds, their melody seeded by the slot, so each map and screen has its own.
  for (const SoundEntry& s : c.sounds) {
    if (s.seconds >= 1.0) {
      Sound& sound = b.add_sound(s.index, s.name, MakePhraseWav(s.frequency, s.seconds / 4, 0.3, uint32_t(s.index)));
      sound.kind = gamedata::SOUND_KIND_OGG_MEMORY;
    } else {
      b.add_tone(s.index, s.name, s.frequency, s.seconds, 0.3);
    }
  }
  for (const ParticleEntry& p : c.particles) {
    orvbuild::ParticleEmitterAsset& e = b.add_particle_emitter(p.index, "pem_" + p.name);
    e.mode = p.mode == "burst" ? 1 : 0;
    e.number = float(p.number);
    e.shape = ParticleShape(p.shape);
    // 0xAABBGGRR: the colour opaque at the start, clear at the end.
    const uint32_t bgr = (p.colour >> 16 & 0xFFu) | (p.colour & 0xFF00u) | (p.colour & 0xFFu) << 16;
    e.colours[0] = e.colours[1] = 0xFF000000u | bgr;
    e.colours[2] = bgr;
    e.life_min = e.life_max = float(p.life);
    e.speed[0] = float(p.speed_min);
    e.speed[1] = float(p.speed_max);
    e.direction[1] = 360;
    e.size[0] = e.size[1] = e.size[2] = e.size[3] = float(p.size);
    b.add_particle_system(p.index, p.name).emitters = {p.index};
  }
  b.add_font(0, FontNames()[0], kLabelFontPath, 12);
  const std::vector<std::string> shaders = ShaderNames();
  const char* const fragments[] = {kPassFragment,       kPassFragment,    kPassFragment,      kPassFragment,
                                   kBlackWhiteFragment, kPaletteFragment, kDistortionFragment};
  for (int i = 0; i < int(std::size(fragments)); ++i) b.add_shader(i, shaders[size_t(i)], kVertex, fragments[i]);
  AddLayerFilters(b, int(std::size(fragments)), kVertex);

  // The network extension: its library is built separately and ships beside the data file.
  ExtensionPackage& net = b.add_extension(0, "quelnet", "quelnet");
  ExtensionFile file;
  file.name = "quelnet.so";
  const int S = gamedata::EXTN_KIND_STRING, R = gamedata::EXTN_KIND_REAL;
  file.functions = {
      {"quelnet_connect", "", 1, gamedata::EXTN_CALL_KIND_CDECL, R, {S, R}},
      {"quelnet_send", "", 2, gamedata::EXTN_CALL_KIND_CDECL, R, {S, R, R}},
      {"quelnet_poll", "", 3, gamedata::EXTN_CALL_KIND_CDECL, R, {S}},
      {"quelnet_reset", "", 4, gamedata::EXTN_CALL_KIND_CDECL, R, {}},
  };
  net.files.push_back(std::move(file));

  // Objects and their events.
  for (const ObjectEntry& o : c.objects) {
    Object& obj = b.add_object(o.index, o.name);
    obj.sprite = o.sprite;
    obj.visible = o.visible;
    obj.solid = o.solid;
    obj.persistent = o.persistent;
    obj.depth = o.depth;
    obj.parent = o.parent.empty() ? -1 : c.ObjectIndex(o.parent);
  }
  for (const CodeRow& row : c.code.rows) {
    if (row.kind != CodeKind::ObjectEvent) continue;
    int number = row.other.empty() ? row.event_number : c.ObjectIndex(row.other);
    b.object(c.ObjectIndex(row.owner)).on(row.event_type, number, row.row);
  }

  // The frame tileset, when a room has a tile frame; with the logo in "Menu" when
  // only the start room has one.
  bool framed = false, onlyStart = true;
  for (const LayerEntry& l : c.layers) {
    if (l.kind != "tilemap") continue;
    framed = true;
    onlyStart = onlyStart && l.room == "room_logo";
  }
  if (framed) {
    Tileset& frame = b.add_tileset(0, "ts_frame", kFrameTile, kFrameTile, kFrameTileCount, kFrameTileCount);
    frame.image = FrameTilesetImage();
    if (onlyStart) frame.group = "Menu";
  }

  // Rooms: layers, the listed instances, and the generated terrain of the maps.
  for (const RoomEntry& r : c.rooms) {
    Room& room = b.add_room(r.index, r.name, r.width, r.height);
    room.caption = "Orvolith";
    room.creation_code = r.creation_code.empty() ? -1 : c.code.Find(r.creation_code);
    View& v = room.add_view();
    v.port_width = 480;
    v.port_height = 270;
    int layer_id = 1;
    room.add_layer("Instances", layer_id++, gamedata::LAYER_INSTANCES, 0);
    for (const LayerEntry& l : c.layers) {
      if (l.room != r.name) continue;
      const int kind = l.kind == "background" ? gamedata::LAYER_BACKGROUND
                       : l.kind == "tilemap"  ? gamedata::LAYER_TILEMAP
                                              : gamedata::LAYER_INSTANCES;
      Layer& layer = room.add_layer(l.name, layer_id++, kind, l.depth);
      layer.visible = l.visible;
      AttachLayerFilter(r.name, layer);
      if (l.kind == "background") {
        layer.bg_sprite = l.sprite;
        layer.bg_htiled = true;
        // A map's backdrop fills the view whichever way its parallax moves it.
        layer.bg_vtiled = r.kind == "map" && l.sprite >= 0;
        // A sprite is drawn untinted; without one the layer fills the view with
        // its colour, or with nothing.
        if (l.sprite >= 0) {
          layer.bg_colour = 0xFFFFFFFF;
          // A still picture per page: the page sets its frame.
          if (l.sprite < int(c.sprites.size()) && c.sprites[size_t(l.sprite)].look == "menu_pages") layer.bg_speed = 0;
        } else if (l.colour == "-") {
          layer.bg_colour = 0;
        } else {
          const uint32_t rgb = uint32_t(std::stoul(l.colour.substr(1), nullptr, 16));
          layer.bg_colour = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
        }
      } else if (l.kind == "tilemap") {
        layer.tileset = 0;
        layer.map_width = (r.width + kFrameTile - 1) / kFrameTile;
        layer.map_height = (r.height + kFrameTile - 1) / kFrameTile;
        layer.cells = FrameCells(layer.map_width, layer.map_height);
      }
    }
    PlaceRoomInstances(c, r, terrains.count(r.name) ? &terrains.at(r.name) : nullptr, room);
  }
}

std::string LinkTableSource(const CodeTable& code) {
  std::string out;
  out += "// Generated from game/data/code.tsv by orvolith-catalogue: do not edit.\n";
  out += "// One row per code unit; a row is bound to its compiled function once the game\n";
  out += "// defines it (weak reference), otherwise the runtime's not-built stub runs it.\n";
  out += "#include \"game/link/game_script_table.h\"\n\n";
  out += "#include \"runtime/script/code_link.h\"\n\nclass CInstance;\n\n";
  for (const CodeRow& row : code.rows) {
    std::string id = CodeRowIdentifier(row.name);
    if (row.kind == CodeKind::Script || row.kind == CodeKind::GlobalScript)
      out += "RValue* " + id + "(CInstance*, CInstance*, RValue*, int, RValue**) __attribute__((weak));\n";
    else
      out += "void " + id + "(CInstance*, CInstance*) __attribute__((weak));\n";
  }
  out += "\nnamespace {\nScriptRef s_refs[" + std::to_string(code.rows.size()) + "] = {\n";
  for (const CodeRow& row : code.rows)
    out += "    {\"" + CodeRowIdentifier(row.name) + "\", " + std::to_string(100000 + row.row) + "},\n";
  out += "};\n}  // namespace\n\n";
  out += "const int32_t g_GameScriptCount = " + std::to_string(code.rows.size()) + ";\n";
  out += "ScriptTableRow g_GameScriptTable[" + std::to_string(code.rows.size()) + "] = {\n";
  for (const CodeRow& row : code.rows)
    out += "    KwlRow(\"" + row.name + "\", &" + CodeRowIdentifier(row.name) + ", &s_refs[" + std::to_string(row.row) + "]),\n";
  out += "};\n";
  return out;
}

}  // namespace orvgame
