// Game data-file builder: assembles the runtime's game data file (a FORM container)
// from assets described in memory. Tests build their fixtures through this API; the
// orvolith-build command maps a JSON description onto the same calls.
//
//   orvbuild::GameFileBuilder b;
//   int step = b.add_code("kwl_Object_obj_a_Step_0");
//   b.add_sprite(0, "spr_a", 16, 16, 2, {orvbuild::Shape::Rect});
//   b.add_object(0, "obj_a").sprite = 0;
//   b.object(0).on(gamedata::EV_STEP, 0, step);
//   b.add_room(0, "room_a", 320, 240).place(0, 16, 16);
//   std::vector<uint8_t> bytes = b.build();   // throws orvbuild::BuildError
//
// Every asset carries an explicit index and name; gaps become empty slots. Nothing is
// checked while adding: build() validates everything and names the entry at fault.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/platform/gamedata/layout.h"
#include "tools/builder/image.h"
#include "tools/builder/particle_desc.h"
#include "tools/builder/sequence_desc.h"
#include "tools/builder/uilr_desc.h"

namespace orvbuild {

class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- game header and options ----------------------------------------------------

struct Header {
  bool debug = false;                  // clears GEN8 flag bit 0
  std::string config = "Default";
  std::string project = "Orvolith";
  std::string display_name;            // empty: the project name
  uint32_t game_id = 0;
  uint32_t second_id_counter = 0;
  uint32_t window_width = 960;
  uint32_t window_height = 540;
  uint32_t window_flags = 0;           // gamedata::WINDOW_*
  uint64_t option_flags = 0;           // GEN8 +112
  uint32_t debugger_port = 0;
  float fps = 60.0f;
  std::optional<std::vector<int>> room_order;  // default: every room, by index
  uint32_t page_size = gamedata::PAGE_MAX_SIZE;  // texture page edge limit
};

struct OptionConstant {
  std::string name, value;
};

struct Options {
  uint64_t bits = gamedata::OPTION_DEFAULT_BITS;
  uint32_t window_colour = gamedata::OPTION_DEFAULT_WINDOW_COLOUR;  // engine colour 0xBBGGRR
  std::vector<OptionConstant> constants;
};

// ---- code -----------------------------------------------------------------------

struct CodeEntry {
  int index;
  std::string name;      // row name of the compiled script table
  std::string bytecode;  // assembly text (bytecode_assembler.h); empty: a names-only entry
};

struct Script {
  int index;
  std::string name;
  int code;
  bool constructor = false;
};

struct NamedEntry {  // strings, variables, functions
  int index;
  std::string text;
};

// ---- textures -------------------------------------------------------------------

struct TextureGroup {
  int index;
  std::string name;
  int load_type = gamedata::TEXGROUP_DEFAULT;  // 1/2: pages become side files
  std::string directory;
  std::string extension = ".png";
  std::string format = "png";  // page encoding: png, qoif, qoz2, jpeg, gif
};

// A named image the engine looks up by name (EMBI chunk), e.g. "fallbacktexture",
// placed uncropped on a page of group 0.
struct EmbeddedImage {
  std::string name;
  Image image;
};

// Nine-slice settings of a bitmap sprite: insets in frame pixels and the tile
// modes of the left, top, right and bottom edges and the centre (0 stretch,
// 1 repeat, 2 mirror, 3 single, 4 hide).
struct NineSlice {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool enabled = true;
  int modes[5] = {0, 0, 0, 0, 0};
};

// Vector artwork (the shape-list form, in pixels): triangles filled with a
// solid colour, optional line triangles, and outline edges with outward
// normals for the anti-alias fringe.
struct VectorPart {
  int fill = -1;  // index into the shape's fills; -1 none
  int line = -1;  // index into the shape's line colours; -1 none
  std::vector<float> vertices;  // x, y pairs
  std::vector<uint16_t> triangles;
  std::vector<float> line_vertices;
  std::vector<uint16_t> line_triangles;
  std::vector<uint16_t> edges;   // outline: vertex index pairs
  std::vector<float> normals;    // one (x, y) per vertex
};
struct VectorArt {
  float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  std::vector<uint32_t> fills;         // solid colours, 0xRRGGBBAA
  std::vector<uint32_t> line_colours;  // 0xRRGGBBAA
  std::vector<VectorPart> parts;
};
// A convex polygon filled with one colour (a triangle fan), its outline
// carrying outward normals.
VectorArt VectorPolygon(const std::vector<std::pair<float, float>>& points, uint32_t rgba);

struct Sprite {
  int index;
  std::string name;
  int width = 0, height = 0;
  int origin_x = 0, origin_y = 0;
  std::vector<Image> frames;
  int collision = gamedata::COLLISION_BOX;
  int bbox_mode = gamedata::BBOX_AUTOMATIC;
  int bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;  // manual mode
  bool separate_masks = true;
  bool transparent = true, smooth = false, preload = true;
  float speed = 1.0f;
  int speed_type = 0;
  std::string group;  // texture group name; empty = group 0
  std::optional<NineSlice> nine_slice;
  // Non-empty: a vector sprite drawing shape k as frame k (no bitmap frames).
  std::vector<VectorArt> vector_shapes;
  // The sprite's own sequence (its frames and sprite messages); its origin
  // becomes the sprite's.
  std::optional<SeqSequence> sequence;

  Sprite& precise() { collision = gamedata::COLLISION_PRECISE; return *this; }
  Sprite& origin(int x, int y) { origin_x = x; origin_y = y; return *this; }
};

struct Tileset {
  int index;
  std::string name;
  int tile_width = 16, tile_height = 16;
  int columns = 1;
  int tile_count = 1;        // tile 0 is the empty tile by convention of the cells
  Image image;               // columns x rows of tiles
  std::string group;
};

struct Font {
  int index;
  std::string name;
  std::string face_name;     // empty: taken from the TrueType file
  std::string file;          // TrueType file rendered at build time
  int size = 12;             // pixels
  bool bold = false, italic = false;
  int first = 32, last = 127;
  std::string group;
};

struct Shader {
  int index;
  std::string name;
  std::string vertex, fragment;
  std::vector<std::string> attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
  uint32_t type = 0;
};

// ---- sound ----------------------------------------------------------------------

struct AudioGroup {
  int index;
  std::string name;
  std::string file;  // the group's own audio file (not used for group 0)
};

struct Sound {
  int index;
  std::string name;
  int kind = gamedata::SOUND_KIND_WAV;
  // A WAV image, or for the Ogg kinds (100, 102, 103) a WAV image to encode or an
  // Ogg Vorbis stream. Kind 100 with data writes it as the side file file_name.
  std::vector<uint8_t> data;
  std::string file_name;  // kind 100 only
  float gain = 1.0f;
  int group = 0;
  std::optional<float> duration;  // default: from the data
  float ogg_quality = 0.4f;       // when a WAV image is encoded (-0.1 .. 1)
};

// ---- extensions -----------------------------------------------------------------

struct ExtensionFunction {
  std::string name;           // script-visible name
  std::string external_name;  // empty: same as name
  int id = 1;
  int call_kind = gamedata::EXTN_CALL_KIND_CDECL;
  int result_kind = gamedata::EXTN_KIND_REAL;
  std::vector<int> args;      // argument kinds
};

struct ExtensionFile {
  std::string name;
  std::string init, final;
  int kind = gamedata::EXTN_FILE_KIND_NATIVE;
  std::vector<ExtensionFunction> functions;
};

struct ExtensionOption {
  std::string name;
  std::string value;  // plain text; the builder stores it base64-encoded
  int kind = gamedata::EXTN_OPTION_STRING;
};

struct ExtensionPackage {
  int index;
  std::string identifier;
  std::string name;
  std::string version = "1.0.0";
  std::string fourth;
  std::vector<ExtensionFile> files;
  std::vector<ExtensionOption> options;
};

// ---- objects --------------------------------------------------------------------

struct Event {
  int type;
  int number;
  int code;  // code index (row of the script table)
};

struct Object {
  int index;
  std::string name;
  int sprite = -1;
  bool visible = true, solid = false, persistent = false, managed = false;
  int depth = 0;
  int parent = -1;
  int mask = -1;
  std::vector<Event> events;

  Object& on(int type, int number, int code) { events.push_back({type, number, code}); return *this; }
};

// ---- paths and time lines ---------------------------------------------------------

struct PathPoint {
  float x = 0, y = 0;
  float speed = 100.0f;  // speed factor, 100 = normal
};

struct Path {
  int index;
  std::string name;
  int kind = 0;  // 0 straight, 1 smooth
  bool closed = true;
  int precision = 4;
  std::vector<PathPoint> points;

  Path& point(float x, float y, float speed = 100.0f) { points.push_back({x, y, speed}); return *this; }
};

struct Moment {
  int time;
  int code;  // code index of its action; -1: a moment without action
};

struct Timeline {
  int index;
  std::string name;
  std::vector<Moment> moments;  // written in ascending time

  Timeline& at(int time, int code) { moments.push_back({time, code}); return *this; }
};

// ---- rooms ----------------------------------------------------------------------

struct View {
  bool enabled = true;
  int x = 0, y = 0, width = 480, height = 270;
  int port_x = 0, port_y = 0, port_width = 960, port_height = 540;
  int border_x = 0, border_y = 0;
  int speed_x = -1, speed_y = -1;
  int follow = -1;
};

struct Instance {
  int id = 0;  // 0: assigned (100001, 100002, ... in room and entry order)
  int object;
  int x = 0, y = 0;
  int creation_code = -1, pre_creation_code = -1;
  float scale_x = 1.0f, scale_y = 1.0f;
  float image_speed = 1.0f;
  int frame = 0;
  uint32_t colour = 0xFFFFFFFF;  // high byte alpha, low 24 bits engine colour
  float angle = 0.0f;
  std::string layer;  // instance layer to put it on (else listed by id in a layer)
};

struct LayerSprite {
  std::string name;
  int sprite;
  int x = 0, y = 0;
  float scale_x = 1.0f, scale_y = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
  float image_speed = 1.0f;
  int speed_type = 0;
  float frame = 0.0f;
  float angle = 0.0f;
};

struct LayerTile {
  int x = 0, y = 0;
  int sprite;  // the sprite whose first frame holds the tile's image
  int left = 0, top = 0, width = 16, height = 16;
  int depth = 0;
  int id = 0;
  float scale_x = 1.0f, scale_y = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
};

// A particle-system element of an asset layer: an instance of the asset made
// when the room starts.
struct LayerParticles {
  std::string name;
  int handle = -1;  // -1: the next free one
  int asset = 0;
  int x = 0, y = 0;
  float scale_x = 1.0f, scale_y = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
  float angle = 0;
};

// One number of a layer's filter or effect parameter; a parameter of several
// numbers is a run of entries with its name.
struct LayerEffectValue {
  std::string parameter;
  float value = 0;
};

struct Layer {
  std::string name;
  int id = 0;
  int kind = gamedata::LAYER_INSTANCES;
  int depth = 0;
  float x = 0, y = 0, hspeed = 0, vspeed = 0;
  bool visible = true;
  bool effect_enabled = false;
  // The filter or effect the room starts the layer with ("": none) and its values.
  std::string effect_type;
  std::vector<LayerEffectValue> effect_values;
  // Texts written instead of effect_values' numbers, by entry (missing or empty:
  // the number printed).
  std::vector<std::string> effect_texts;
  // instances
  std::vector<int> instances;  // instance ids
  // background
  bool bg_visible = true, bg_foreground = false, bg_htiled = false, bg_vtiled = false, bg_stretch = false;
  int bg_sprite = -1;
  uint32_t bg_colour = 0xFFFFFFFF;
  float bg_frame = 0.0f, bg_speed = 1.0f;
  int bg_speed_type = 0;
  // assets
  std::vector<LayerTile> tiles;
  std::vector<LayerSprite> sprites;
  // Sequence elements share the sprite record: `sprite` is the sequence index,
  // `image_speed` the speed scale and `frame` the starting head position.
  std::vector<LayerSprite> sequences;
  std::vector<LayerParticles> particles;
  // tilemap
  int tileset = -1;
  int map_width = 0, map_height = 0;
  std::vector<uint32_t> cells;  // row by row
};

struct Room {
  int index;
  std::string name;
  std::string caption;
  int width = 0, height = 0;
  int speed = 60;
  bool persistent = false;
  int creation_code = -1;
  std::optional<bool> views_enabled;  // default: true when any view is enabled
  bool view_clear = false;
  bool clear_display = true;
  std::vector<View> views;
  std::vector<Instance> instances;
  std::optional<std::vector<int>> creation_order;  // default: entry order
  std::vector<Layer> layers;  // none: one instance layer "Instances" (id 0) holds every instance
  std::vector<int> sequences;  // sequences the room places on a "Sequence" layer of its own
  bool physics = false;
  float gravity_x = 0, gravity_y = 10, pixels_to_metres = 0.1f;

  // Places an instance and returns it (its id is assigned at build time when 0).
  Instance& place(int object, int x, int y) {
    instances.push_back(Instance{});
    Instance& i = instances.back();
    i.object = object;
    i.x = x;
    i.y = y;
    return i;
  }
  View& add_view() { views.emplace_back(); return views.back(); }
  Layer& add_layer(std::string layer_name, int id, int kind, int depth) {
    layers.emplace_back();
    Layer& l = layers.back();
    l.name = std::move(layer_name);
    l.id = id;
    l.kind = kind;
    l.depth = depth;
    return l;
  }
};

// ---- output ---------------------------------------------------------------------

struct ChunkInfo {
  uint32_t tag;
  uint32_t offset;  // of the chunk header
  uint32_t length;  // of the data
};

struct SideFile {
  std::string path;  // relative to the data file's directory
  std::vector<uint8_t> bytes;
};

struct BuildOutput {
  std::vector<uint8_t> data;
  std::vector<SideFile> side_files;  // external texture pages, audio group files
  // The debug side file (line tables), written beside the data file under its
  // name with the extension ".qkdebug"; empty when no code has lines.
  std::vector<uint8_t> debug_side_file;
  std::vector<ChunkInfo> chunks;
  uint64_t pixel_bytes = 0;          // RGBA bytes of every texture page placed
  int page_count = 0;
};

class GameFileBuilder {
 public:
  Header& header() { return m_header; }
  Options& options() { return m_options; }

  // The compiled script table: row names by code index.
  int add_code(std::string row_name);  // next free index
  CodeEntry& add_code(int index, std::string row_name);
  // A code entry carrying bytecode assembled from text (for rows the executable
  // has no compiled function for); returns its index.
  int add_bytecode(std::string name, std::string assembly);
  Script& add_script(int index, std::string name, int code, bool constructor = false);
  void add_global_script(int code) { m_globals.push_back(code); }
  NamedEntry& add_string(int index, std::string text);
  NamedEntry& add_variable(int index, std::string name);
  NamedEntry& add_function(int index, std::string name);

  TextureGroup& add_texture_group(int index, std::string name, int load_type = gamedata::TEXGROUP_DEFAULT);
  // A sprite without frames; push Images into frames.
  Sprite& add_sprite(int index, std::string name, int width, int height);
  // A sprite whose frames are generated placeholders.
  Sprite& add_sprite(int index, std::string name, int width, int height, int frames, const Placeholder& look);
  Tileset& add_tileset(int index, std::string name, int tile_width, int tile_height, int columns, int tile_count);
  Font& add_font(int index, std::string name, std::string ttf_file, int size);
  Shader& add_shader(int index, std::string name, std::string vertex, std::string fragment);
  EmbeddedImage& add_embedded_image(std::string name, Image image);
  // A filter or effect description (FEDS): its name and its JSON text.
  void add_effect_description(std::string name, std::string json) {
    m_effect_descriptions.emplace_back(std::move(name), std::move(json));
  }

  AudioGroup& add_audio_group(int index, std::string name, std::string file);
  Sound& add_sound(int index, std::string name, std::vector<uint8_t> wav);
  // A sine tone, 16-bit mono PCM at 22050 Hz.
  Sound& add_tone(int index, std::string name, double frequency, double seconds, double volume = 0.5);

  ExtensionPackage& add_extension(int index, std::string identifier, std::string name);
  Object& add_object(int index, std::string name);
  Room& add_room(int index, std::string name, int width, int height);
  Path& add_path(int index, std::string name);
  Timeline& add_timeline(int index, std::string name);
  SeqSequence& add_sequence(int index, std::string name);
  SeqCurve& add_curve(int index, std::string name);
  ParticleEmitterAsset& add_particle_emitter(int index, std::string name);
  ParticleSystemAssetDesc& add_particle_system(int index, std::string name);
  // A UI layer (a type-0 node and its tree), in chunk order.
  void add_ui_layer(UilrNode layer) { m_ui_layers.push_back(std::move(layer)); }
  // Code run once when the game ends (global object as self), in order.
  void add_game_end_code(int code) { m_game_end.push_back(code); }

  // Lookups of entries already added (the last one with that index); throw when absent.
  Object& object(int index);
  Room& room(int index);
  Sprite& sprite(int index);

  // Validates and writes. build() throws BuildError; try_build() reports instead.
  std::vector<uint8_t> build() const { return build_all().data; }
  BuildOutput build_all() const;
  bool try_build(BuildOutput& out, std::string& error) const;

  // Everything, reachable for the writer and the description front end.
  Header m_header;
  Options m_options;
  std::deque<CodeEntry> m_code;
  std::deque<Script> m_scripts;
  std::vector<int> m_globals;
  std::deque<NamedEntry> m_strings, m_variables, m_functions;
  std::deque<TextureGroup> m_texture_groups;
  std::deque<Sprite> m_sprites;
  std::deque<Tileset> m_tilesets;
  std::deque<Font> m_fonts;
  std::deque<Shader> m_shaders;
  std::vector<std::pair<std::string, std::string>> m_effect_descriptions;
  std::deque<EmbeddedImage> m_embedded;
  std::deque<AudioGroup> m_audio_groups;
  std::deque<Sound> m_sounds;
  std::deque<ExtensionPackage> m_extensions;
  std::deque<Object> m_objects;
  std::deque<Room> m_rooms;
  std::deque<Path> m_paths;
  std::deque<Timeline> m_timelines;
  std::deque<SeqSequence> m_sequences;
  std::deque<SeqCurve> m_curves;
  std::deque<ParticleEmitterAsset> m_particle_emitters;
  std::deque<ParticleSystemAssetDesc> m_particle_systems;
  std::vector<int> m_game_end;
  std::vector<UilrNode> m_ui_layers;
};

// Lists the chunks of a data file; throws BuildError when the container is damaged.
std::vector<ChunkInfo> ListChunks(const std::vector<uint8_t>& file);
std::string TagName(uint32_t tag);

// Writes bytes to path through a temporary file in the same directory and a rename,
// so no half-written file is ever left behind. Returns false with a message.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace orvbuild
