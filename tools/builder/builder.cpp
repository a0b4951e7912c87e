// GameFileBuilder: adding assets, validating them, packing texture pages and writing
// the chunks in the fixed order of gamedata::WRITE_ORDER.
#include "tools/builder/builder.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

#include "tools/builder/audio.h"
#include "tools/builder/bytecode_assembler.h"
#include "tools/builder/debug_side_file.h"
#include "tools/builder/fontsheet.h"
#include "tools/builder/ogg.h"
#include "tools/builder/page_encode.h"
#include "tools/builder/particle_writer.h"
#include "tools/builder/sequence_writer.h"
#include "tools/builder/uilr_writer.h"
#include "tools/builder/writer.h"

namespace orvbuild {

using namespace gamedata;

// ---- adding ---------------------------------------------------------------------

int GameFileBuilder::add_code(std::string row_name) {
  // The next index is one above the highest in use, not the row count, so it never collides with
  // an index given through the other overload. Rows 0 and 7 give 8; an empty table gives 0.
  int next = 0;
  for (const auto& c : m_code) next = std::max(next, c.index + 1);
  m_code.push_back({next, std::move(row_name), {}});
  return next;
}

// Takes the index as given. Duplicates and negative indices are accepted here and rejected in
// Build::validate, so assets can be added in any order. The rows live in a deque, so the returned
// reference survives later add_code calls.
CodeEntry& GameFileBuilder::add_code(int index, std::string row_name) {
  m_code.push_back({index, std::move(row_name), {}});
  return m_code.back();
}

int GameFileBuilder::add_bytecode(std::string name, std::string assembly) {
  const int index = add_code(std::move(name));
  // add_code has just pushed the row, so back() is that row. Nothing may be added between the two
  // lines, or the assembly would land on another row. The text is only assembled during
  // validation, and that is when its errors appear.
  m_code.back().bytecode = std::move(assembly);
  return index;
}

Script& GameFileBuilder::add_script(int index, std::string name, int code, bool constructor) {
  m_scripts.push_back({index, std::move(name), code, constructor});
  return m_scripts.back();
}

NamedEntry& GameFileBuilder::add_string(int index, std::string text) {
  m_strings.push_back({index, std::move(text)});
  return m_strings.back();
}
NamedEntry& GameFileBuilder::add_variable(int index, std::string name) {
  m_variables.push_back({index, std::move(name)});
  return m_variables.back();
}
NamedEntry& GameFileBuilder::add_function(int index, std::string name) {
  m_functions.push_back({index, std::move(name)});
  return m_functions.back();
}

TextureGroup& GameFileBuilder::add_texture_group(int index, std::string name, int load_type) {
  TextureGroup g;
  g.index = index;
  g.name = std::move(name);
  g.load_type = load_type;
  m_texture_groups.push_back(std::move(g));
  return m_texture_groups.back();
}

Sprite& GameFileBuilder::add_sprite(int index, std::string name, int width, int height) {
  Sprite s;
  s.index = index;
  s.name = std::move(name);
  s.width = width;
  s.height = height;
  m_sprites.push_back(std::move(s));
  return m_sprites.back();
}

Sprite& GameFileBuilder::add_sprite(int index, std::string name, int width, int height, int frames,
                                    const Placeholder& look) {
  // Delegates to the plain overload first, then fills in the frames in place. The name has been
  // moved into the sprite by then, so the placeholder call below has to read s.name and not the
  // parameter.
  Sprite& s = add_sprite(index, std::move(name), width, height);
  // Frames are drawn only for a size that validation will accept. A bad size still adds the
  // sprite, without frames, so that the build reports it by name instead of an oversized
  // allocation happening here.
  if (width > 0 && height > 0 && width <= 0x7FFF && height <= 0x7FFF)
    for (int f = 0; f < frames; ++f) s.frames.push_back(MakePlaceholder(width, height, look, s.name, f, frames));
  return s;
}

Tileset& GameFileBuilder::add_tileset(int index, std::string name, int tile_width, int tile_height, int columns,
                                      int tile_count) {
  Tileset t;
  t.index = index;
  t.name = std::move(name);
  t.tile_width = tile_width;
  t.tile_height = tile_height;
  t.columns = columns;
  t.tile_count = tile_count;
  // The limits keep the generated sheet to a workable size. Outside them the tileset is still
  // added, with whatever image a new Tileset holds, and validate compares that image with the tile
  // grid and reports the mismatch.
  if (tile_width > 0 && tile_height > 0 && columns > 0 && tile_count > 0 && tile_width <= 1024 &&
      tile_height <= 1024 && columns <= 256 && tile_count <= 65536) {
    // Rounds up so that a partly filled last row gets its space: 10 tiles in 4 columns need (10 +
    // 3) / 4 = 3 rows.
    int rows = (tile_count + columns - 1) / columns;
    t.image = Image(tile_width * columns, tile_height * rows);
    for (int i = 0; i < tile_count; ++i) {
      // Each tile gets its own colour, derived from the tileset name and tile number, and its
      // number as label, so a wrong tile index shows up on screen. The same input gives the same
      // look on each build.
      Placeholder look;
      look.shape = Shape::Rect;
      look.colour = ColourFromName(t.name + "#" + std::to_string(i));
      look.label = std::to_string(i);
      look.marker = false;
      Image tile = MakePlaceholder(tile_width, tile_height, look, t.name, i, tile_count);
      // Tiles run left to right, then down. With 4 columns, tile 5 lands in column 1 of row 1, so
      // for 16-pixel tiles it starts at pixel 16, 16.
      int ox = (i % columns) * tile_width, oy = (i / columns) * tile_height;
      // Copies one pixel row at a time, because the sheet's rows are longer than the tile's. Four
      // bytes make up one pixel.
      for (int y = 0; y < tile_height; ++y)
        std::memcpy(t.image.at(ox, oy + y), tile.at(0, y), size_t(tile_width) * 4);
    }
  }
  m_tilesets.push_back(std::move(t));
  return m_tilesets.back();
}

Path& GameFileBuilder::add_path(int index, std::string name) {
  Path p;
  p.index = index;
  p.name = std::move(name);
  m_paths.push_back(std::move(p));
  return m_paths.back();
}

SeqSequence& GameFileBuilder::add_sequence(int index, std::string name) {
  SeqSequence q;
  q.index = index;
  q.name = std::move(name);
  m_sequences.push_back(std::move(q));
  return m_sequences.back();
}

ParticleEmitterAsset& GameFileBuilder::add_particle_emitter(int index, std::string name) {
  ParticleEmitterAsset e;
  e.index = index;
  e.name = std::move(name);
  m_particle_emitters.push_back(std::move(e));
  return m_particle_emitters.back();
}

ParticleSystemAssetDesc& GameFileBuilder::add_particle_system(int index, std::string name) {
  ParticleSystemAssetDesc p;
  p.index = index;
  p.name = std::move(name);
  m_particle_systems.push_back(std::move(p));
  return m_particle_systems.back();
}

SeqCurve& GameFileBuilder::add_curve(int index, std::string name) {
  SeqCurve c;
  c.index = index;
  c.name = std::move(name);
  m_curves.push_back(std::move(c));
  return m_curves.back();
}

Timeline& GameFileBuilder::add_timeline(int index, std::string name) {
  Timeline t;
  t.index = index;
  t.name = std::move(name);
  m_timelines.push_back(std::move(t));
  return m_timelines.back();
}

Font& GameFileBuilder::add_font(int index, std::string name, std::string ttf_file, int size) {
  Font f;
  f.index = index;
  f.name = std::move(name);
  f.file = std::move(ttf_file);
  f.size = size;
  m_fonts.push_back(std::move(f));
  return m_fonts.back();
}

// Embedded images have no index of their own. Their position in this list identifies them, both in
// pack and in the order the EMBI chunk is written.
EmbeddedImage& GameFileBuilder::add_embedded_image(std::string name, Image image) {
  m_embedded.push_back({std::move(name), std::move(image)});
  return m_embedded.back();
}

Shader& GameFileBuilder::add_shader(int index, std::string name, std::string vertex, std::string fragment) {
  Shader s;
  s.index = index;
  s.name = std::move(name);
  s.vertex = std::move(vertex);
  s.fragment = std::move(fragment);
  m_shaders.push_back(std::move(s));
  return m_shaders.back();
}

AudioGroup& GameFileBuilder::add_audio_group(int index, std::string name, std::string file) {
  m_audio_groups.push_back({index, std::move(name), std::move(file)});
  return m_audio_groups.back();
}

Sound& GameFileBuilder::add_sound(int index, std::string name, std::vector<uint8_t> wav) {
  Sound s;
  s.index = index;
  s.name = std::move(name);
  s.data = std::move(wav);
  m_sounds.push_back(std::move(s));
  return m_sounds.back();
}

// Generates the WAV at the default sample rate and adds it like any other sound, so a tone passes
// through the same checks and encoding.
Sound& GameFileBuilder::add_tone(int index, std::string name, double frequency, double seconds, double volume) {
  return add_sound(index, std::move(name), MakeToneWav(frequency, seconds, volume));
}

ExtensionPackage& GameFileBuilder::add_extension(int index, std::string identifier, std::string name) {
  ExtensionPackage p;
  p.index = index;
  p.identifier = std::move(identifier);
  p.name = std::move(name);
  m_extensions.push_back(std::move(p));
  return m_extensions.back();
}

Object& GameFileBuilder::add_object(int index, std::string name) {
  Object o;
  o.index = index;
  o.name = std::move(name);
  m_objects.push_back(std::move(o));
  return m_objects.back();
}

Room& GameFileBuilder::add_room(int index, std::string name, int width, int height) {
  Room r;
  r.index = index;
  r.name = std::move(name);
  r.width = width;
  r.height = height;
  m_rooms.push_back(std::move(r));
  return m_rooms.back();
}

namespace {
template <class T>
T& FindLast(std::deque<T>& d, int index, const char* kind) {
  // Searches from the back, so when an index was added twice the newest entry is the one edited.
  // The build itself still rejects the duplicate for objects, rooms and sprites.
  for (auto it = d.rbegin(); it != d.rend(); ++it)
    if (it->index == index) return *it;
  throw BuildError(std::string("no ") + kind + " with index " + std::to_string(index));
}
}  // namespace

// Gives access to an asset added earlier, for further editing. An index that was not added throws
// BuildError; these accessors do not create an entry.
Object& GameFileBuilder::object(int index) { return FindLast(m_objects, index, "object"); }
Room& GameFileBuilder::room(int index) { return FindLast(m_rooms, index, "room"); }
Sprite& GameFileBuilder::sprite(int index) { return FindLast(m_sprites, index, "sprite"); }

// ---- helpers ----------------------------------------------------------------------

std::string TagName(uint32_t tag) {
  std::string s;
  // The lowest byte is the first character: 0x4D524F46 holds 46 4F 52 4D and gives "FORM". Bytes
  // outside printable ASCII become '?', so a damaged tag can still go into an error message.
  for (int i = 0; i < 4; ++i) {
    char c = char(tag >> (8 * i));
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

std::vector<ChunkInfo> ListChunks(const std::vector<uint8_t>& file) {
  // Reads a little-endian 32-bit word. It does no bounds check, so each use below comes after a
  // test that the bytes it needs are present.
  auto rd = [&](size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
  };
  if (file.size() < FORM_HEADER_SIZE) throw BuildError("data file shorter than its header");
  // The FORM length does not count its own header. The sum is made in 64 bits, because a length
  // near the 32-bit limit would otherwise wrap round and could match a small file.
  if (uint64_t(rd(4)) + FORM_HEADER_SIZE != file.size())
    throw BuildError("data file size " + std::to_string(file.size()) + " is not its FORM length + 8");
  std::vector<ChunkInfo> out;
  size_t pos = FORM_HEADER_SIZE;
  while (pos < file.size()) {
    // pos is below file.size() here, so the subtraction cannot wrap. One to seven stray bytes at
    // the end are reported as a cut-off header rather than read past.
    if (file.size() - pos < CHUNK_HEADER_SIZE) throw BuildError("chunk header cut off at " + std::to_string(pos));
    uint32_t tag = rd(pos), len = rd(pos + 4);
    // The length is compared with what remains after the chunk header, rather than added to pos,
    // so a huge length cannot overflow its way past the test. In a file with 20 bytes left from
    // pos, the longest chunk accepted is 12.
    if (len > file.size() - pos - CHUNK_HEADER_SIZE)
      throw BuildError("chunk " + TagName(tag) + " runs past the end of the file");
    out.push_back({tag, uint32_t(pos), len});
    // Lengths already include the alignment padding, since end_chunk aligns before it measures, so
    // the next header follows directly with no rounding here.
    pos += CHUNK_HEADER_SIZE + len;
  }
  return out;
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  // The temporary file sits in the same directory as the target, because rename can only replace a
  // file atomically within one file system. The process id keeps two builders that run at once
  // from writing to the same temporary file.
  std::string tmp = path + ".tmp-" + std::to_string(getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Each call stands to the left of && so that it runs even after an earlier failure. The file is
  // therefore closed in every case, and one failed step is enough to keep ok false.
  ok = (std::fflush(f) == 0) && ok;
  // The data must reach the disk before the rename gives it the final name. Otherwise a crash
  // could leave the target name on a file with missing contents.
  ok = (fsync(fileno(f)) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  // Up to this point the old target is untouched. On a failure only the temporary file is removed,
  // so a reader sees either the complete old file or the complete new one.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

namespace {

// Offset tables have one slot per index up to the highest used, so a single stray index decides
// their size. At this limit, one asset numbered 1048575 already costs a table of 1048576 four-byte
// words, 4 MiB.
constexpr int kMaxIndex = 1 << 20;

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Entry(const char* kind, int index, const std::string& name) {
  return std::string(kind) + " " + std::to_string(index) + " " + Quote(name);
}

// Every validation error goes through here and reads "entry: reason". It throws, so code after a
// call can rely on the checked condition.
[[noreturn]] void Fail(const std::string& entry, const std::string& reason) { throw BuildError(entry + ": " + reason); }

// Index table of one asset kind: checks indices and names, gives slots in order.
template <class T>
std::map<int, const T*> IndexTable(const std::deque<T>& items, const char* kind,
                                   std::function<std::string(const T&)> name_of, bool unique_names = true) {
  // The table holds pointers into the builder's own deques. They stay valid because the build
  // works on a const builder and copies no assets. The map's ordering gives the ascending index
  // order in which the chunks are written.
  std::map<int, const T*> table;
  std::map<std::string, int> names;
  for (const T& t : items) {
    std::string e = Entry(kind, t.index, name_of(t));
    if (t.index < 0 || t.index >= kMaxIndex) Fail(e, "bad index " + std::to_string(t.index));
    auto [it, fresh] = table.emplace(t.index, &t);
    // emplace keeps the first entry when an index repeats, so the message can name both assets.
    // The build stops here, so no later step has to consider duplicates.
    if (!fresh) Fail(e, "duplicate index " + std::to_string(t.index) + " (also " + kind + " " + Quote(name_of(*it->second)) + ")");
    // The empty-name test is part of the uniqueness option. Strings switch it off, because a
    // string table may hold the empty text and the same text more than once.
    if (unique_names) {
      if (name_of(t).empty()) Fail(e, "empty name");
      auto [nit, nfresh] = names.emplace(name_of(t), t.index);
      if (!nfresh) Fail(e, "duplicate name (also " + std::string(kind) + " " + std::to_string(nit->second) + ")");
    }
  }
  return table;
}

template <class T>
int SlotCount(const std::map<int, const T*>& m) {
  // The count runs to the highest index, gaps included: indices 0 and 5 give 6 slots. It reads the
  // last key because the map is sorted.
  return m.empty() ? 0 : m.rbegin()->first + 1;
}

std::string Base64(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Each three bytes become four characters of six bits. The condition is written as i + 2 < size
  // so that it cannot wrap for inputs shorter than three bytes, empty input included.
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += k[(v >> 6) & 63];
    out += k[v & 63];
  }
  // A remainder of one byte fills two characters and gets two padding signs, while two bytes fill
  // three and get one: "M" gives "TQ==" and "Ma" gives "TWE=". A length divisible by three adds
  // nothing.
  if (i + 1 == in.size()) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8;
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += k[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Returns null for a type that is not listed. validate uses that as its test for unknown event
// types before it builds a message from the name.
const char* EventTypeName(int t) {
  switch (t) {
    case EV_CREATE: return "Create";
    case EV_DESTROY: return "Destroy";
    case EV_ALARM: return "Alarm";
    case EV_STEP: return "Step";
    case EV_COLLISION: return "Collision";
    case EV_KEYBOARD: return "Keyboard";
    case EV_MOUSE: return "Mouse";
    case EV_OTHER: return "Other";
    case EV_DRAW: return "Draw";
    case EV_KEYPRESS: return "KeyPress";
    case EV_KEYRELEASE: return "KeyRelease";
    case EV_CLEANUP: return "CleanUp";
    case EV_GESTURE: return "Gesture";
    case EV_PRECREATE: return "PreCreate";
    default: return nullptr;
  }
}

// Event numbers the runtime defines for each type; false for anything else.
bool EventNumberValid(int type, int n) {
  switch (type) {
    case EV_CREATE: case EV_DESTROY: case EV_CLEANUP: case EV_PRECREATE: return n == 0;
    case EV_ALARM: return n >= 0 && n <= 11;
    case EV_STEP: return n >= 0 && n <= 2;
    case EV_COLLISION: return n >= 0;  // an object index, checked separately
    case EV_KEYBOARD: case EV_KEYPRESS: case EV_KEYRELEASE: return n >= 0 && n <= 255;
    case EV_MOUSE: return n >= 0 && n <= 61;
    case EV_OTHER: return n >= 0 && n <= 81;
    // The valid draw numbers are not one range: 0, 64 and 72 to 77 pass, while 1 or 70 is refused.
    case EV_DRAW: return n == 0 || n == 64 || (n >= 72 && n <= 77);
    case EV_GESTURE: return n >= 0;
    default: return false;
  }
}

// ---- derived data -----------------------------------------------------------------

struct SpriteData {
  // The edges are inclusive pixel positions, so a box from 3 to 12 is 10 pixels wide.
  // prepare_sprites fills them and sprt writes them.
  int left = 0, top = 0, right = 0, bottom = 0;  // box
  // Stays 0 unless the sprite uses precise collision and has frames. Otherwise it is the frame
  // count, or 1 when the frames share a mask.
  int mask_count = 0;
  std::vector<uint8_t> masks;
};

// One image to be placed on a texture page, and later one TPAG entry. The list order is fixed when
// pack fills it, because item_of and the sprite frame references work by position in it; packing
// sorts a separate list of positions instead.
struct PackItem {
  int group;
  int kind;  // 0 sprite, 1 tileset, 2 font, 3 embedded image: also the TPAG order
  int asset, frame;
  // Points into the builder's images or into font_sheets. Neither changes while the items are in
  // use, and nothing is copied until the page is composed.
  const Image* src;
  int cx, cy, cw, ch;  // crop in the source image
  int frame_w, frame_h;
  // Unset until the shelf packer places the item. page counts across all groups, while
  // Page::index_in_group restarts at 0 for each group.
  int page = -1, px = 0, py = 0;
  int label = -1;  // TPAG entry
};

// One texture page of a single group. Its size grows to the area actually used, so a page can be
// smaller than the configured page size.
struct Page {
  int group = 0;
  int index_in_group = 0;
  int width = 0, height = 0;
  std::vector<int> items;
  std::vector<uint8_t> bytes;  // the encoded page
  // label marks the page's record in TXTR and data_label its encoded bytes. Only pages stored
  // inside the data file use the second one.
  int label = -1, data_label = -1;
};

struct RoomData {
  // Runs parallel to the room's instance list: ids[k] belongs to instances[k], whether the id was
  // given or assigned.
  std::vector<int> ids;      // per instance
  std::vector<int> order;    // creation order
  std::vector<Layer> layers; // as written: instances placed by layer name added
};

// Does one build from start to finish. validate fills the index tables and derived data, pack
// places the images, and then one method per chunk appends to W in file order. Forward references
// go through labels that are resolved at the end. The state is used up by run, so each build needs
// a new object.
class Build {
 public:
  explicit Build(const GameFileBuilder& b) : B(b) {}
  BuildOutput run();

 private:
  const GameFileBuilder& B;
  Writer W;
  StringPool S;
  BuildOutput out;

  std::map<int, const CodeEntry*> code;
  std::map<int, Assembly> assembled;               // code index -> its bytecode
  // Collected while the bytecode is written and patched in strg, because a text's table position
  // is unknown until every string has been gathered.
  std::vector<std::pair<uint32_t, std::string>> string_operands;  // file offset, text
  std::map<std::string, std::vector<uint32_t>> variable_uses, function_uses;  // file offsets of operand words
  std::vector<std::string> variable_order, function_order;                    // names first used by bytecode
  std::map<int, const Script*> scripts;
  std::map<int, const NamedEntry*> strings, variables, functions;
  std::map<int, const TextureGroup*> tgroups;
  // Owns the default group that validate adds, since tgroups only holds pointers. At most one
  // element is pushed, so the pointer taken to it is not invalidated by growth.
  std::vector<TextureGroup> auto_tgroups;
  std::map<int, const Sprite*> sprites;
  std::map<int, const Tileset*> tilesets;
  std::map<int, const Font*> fonts;
  std::map<int, const Shader*> shaders;
  std::map<int, const AudioGroup*> agroups;
  std::vector<AudioGroup> auto_agroups;
  std::map<int, const Sound*> sounds;
  std::map<int, const ExtensionPackage*> extensions;
  std::map<int, const Object*> objects;
  std::map<int, const Room*> rooms;
  std::map<int, const Path*> paths;
  std::map<int, const Timeline*> timelines;

  int code_count = 0;
  std::map<int, SpriteData> sprite_data;
  std::map<int, FontSheet> font_sheets;
  std::map<int, std::vector<uint8_t>> sound_data;     // stored bytes (WAV or Ogg) per sound in AUDO
  std::map<int, float> sound_duration;
  std::map<int, int> sound_entry;                     // entry index within its group
  std::map<int, RoomData> room_data;
  std::vector<int> room_order;
  int32_t highest_id = FIRST_INSTANCE_ID;
  // Filled by pack and read afterwards by sprt, bgnd, font, embi and tpag, which use the labels
  // stored in it.
  std::vector<PackItem> items;
  std::vector<Page> pages;
  std::map<std::pair<int, int>, int> item_of;  // (kind, asset) -> first item; frames follow
  // Label of a single zero count in the ROOM chunk that every empty list refers to. room places it
  // before the first room record.
  int empty_list = -1;

  int group_index(const std::string& name, const std::string& entry);
  void check_code(int c, const std::string& entry, const std::string& what);
  void validate();
  void validate_rooms();
  void prepare_sprites();
  void prepare_sounds();
  void pack();

  void begin_chunk(uint32_t tag);
  void end_chunk();
  // Only one open chunk is remembered, so begin_chunk and end_chunk must come in pairs and cannot
  // be nested.
  size_t m_chunk_len_at = 0;
  uint32_t m_chunk_tag = 0;
  void table(int count, const std::function<int(int)>& label_of);  // count + offsets (label -1 = 0)
  void list_of_ints(const std::vector<int>& v);

  void gen8();
  void optn();
  void extn();
  void sond();
  void agrp();
  void sprt();
  void write_vector_shapes(const Sprite& s);
  void bgnd();
  void path();
  void scpt();
  void glob();
  void gmen();
  void shdr();
  void feds();
  void font();
  void tmln();
  void acrv();
  void seqn();
  void psem();
  void psys();
  void uilr();
  void objt();
  void room();
  void embi();
  void tpag();
  void tgin();
  void codechunk();
  void vari();
  void func();
  void strg();
  void txtr();
  void audo();
};

int Build::group_index(const std::string& name, const std::string& entry) {
  // An asset that names no group belongs to group 0, which always exists once validate has added
  // the default. The later calls with an empty entry text cannot fail, because validate has
  // already resolved the same names.
  if (name.empty()) return 0;
  for (auto& [i, g] : tgroups)
    if (g->name == name) return i;
  Fail(entry, "unknown texture group " + Quote(name));
}

void Build::check_code(int c, const std::string& entry, const std::string& what) {
  // -1 means that no code is attached and is accepted here. Callers for which code is mandatory,
  // such as scripts, globals and events, test for a negative index before they call.
  if (c == -1) return;
  if (c < 0 || c >= code_count)
    Fail(entry, what + "code index " + std::to_string(c) + " is beyond the script table (" +
                    std::to_string(code_count) + " rows)");
  // A code index can lie inside the table and still name a gap. With rows 0 and 5 declared, index
  // 3 passes the range test above but is refused here.
  if (!code.count(c)) Fail(entry, what + "code index " + std::to_string(c) + " is an empty row of the script table");
}

// Runs before any output is written and throws at the first problem. The order matters: each table
// is built before the checks that look things up in it, so code comes before scripts, texture
// groups before sprites, and sprites before objects. Later steps use at() and plain indexing on
// the strength of these checks.
void Build::validate() {
  const Header& h = B.m_header;
  if (h.page_size < 16 || h.page_size > 16384)
    Fail("header", "bad size: texture page size " + std::to_string(h.page_size) + " is outside 16..16384");
  if (h.window_width == 0 || h.window_height == 0 || h.window_width > 16384 || h.window_height > 16384)
    Fail("header", "bad size: window " + std::to_string(h.window_width) + " x " + std::to_string(h.window_height));
  // Written as a negated range so that NaN is refused too, as every comparison with NaN is false.
  if (!(h.fps > 0.0f && h.fps <= 1000.0f)) Fail("header", "bad game speed " + std::to_string(h.fps));

  code = IndexTable<CodeEntry>(B.m_code, "code row", [](const CodeEntry& c) { return c.name; });
  code_count = SlotCount(code);
  for (auto& [i, c] : code) {
    // A row without assembly is legal: it keeps its name and gets an entry without bytecode. Only
    // rows with an entry in assembled receive a bytecode position in codechunk.
    if (c->bytecode.empty()) continue;
    std::string error;
    if (!AssembleBytecode(c->bytecode, &assembled[i], &error)) Fail(Entry("code row", i, c->name), "bytecode " + error);
  }
  scripts = IndexTable<Script>(B.m_scripts, "script", [](const Script& s) { return s.name; });
  for (auto& [i, s] : scripts) {
    std::string e = Entry("script", i, s->name);
    if (s->code < 0) Fail(e, "script without code");
    check_code(s->code, e, "");
  }
  for (size_t i = 0; i < B.m_globals.size(); ++i) {
    int c = B.m_globals[i];
    std::string e = "global script " + std::to_string(i);
    if (c < 0) Fail(e, "global script without code");
    check_code(c, e, "");
  }
  // These tables are written as plain lists without empty slots, so position and index have to
  // agree. Indices 0, 1, 3 fail at 3, because 2 was expected there.
  auto dense = [](const std::map<int, const NamedEntry*>& m, const char* kind) {
    int expect = 0;
    for (auto& [i, n] : m) {
      if (i != expect)
        Fail(Entry(kind, i, n->text), "bad index: " + std::string(kind) + "s must be numbered 0.." +
                                          std::to_string(m.size() - 1) + " without gaps");
      ++expect;
    }
  };
  strings = IndexTable<NamedEntry>(B.m_strings, "string", [](const NamedEntry& n) { return n.text; }, false);
  dense(strings, "string");
  variables = IndexTable<NamedEntry>(B.m_variables, "variable", [](const NamedEntry& n) { return n.text; });
  dense(variables, "variable");
  functions = IndexTable<NamedEntry>(B.m_functions, "function", [](const NamedEntry& n) { return n.text; });
  dense(functions, "function");

  // Texture groups: group 0 "Default" exists unless declared.
  tgroups = IndexTable<TextureGroup>(B.m_texture_groups, "texture group", [](const TextureGroup& g) { return g.name; });
  if (!tgroups.count(0)) {
    TextureGroup g;
    g.index = 0;
    g.name = "Default";
    // Group names must be unique, and this check runs after IndexTable has finished. A declared
    // group that already uses the name under another index is therefore caught by hand before the
    // automatic one is added.
    for (auto& [i, tg] : tgroups)
      if (tg->name == "Default") Fail(Entry("texture group", i, tg->name), "the name \"Default\" belongs to group 0");
    auto_tgroups.push_back(g);
    // Adding the entry to the same table lets the rest of the build treat the automatic group like
    // a declared one. It also means tgroups is never empty.
    tgroups[0] = &auto_tgroups.back();
  }
  for (auto& [i, g] : tgroups) {
    std::string e = Entry("texture group", i, g->name);
    if (g->load_type < TEXGROUP_DEFAULT || g->load_type > TEXGROUP_PAGED)
      Fail(e, "unknown load type " + std::to_string(g->load_type));
    // Name and extension are joined into the side file's name, so a slash in either would move the
    // file elsewhere. Subdirectories go in the directory field only.
    if (g->name.find('/') != std::string::npos || g->extension.find('/') != std::string::npos)
      Fail(e, "page file names may not contain '/' outside the directory");
    // Side files are written relative to the data file. "textures/hd" is accepted; an absolute
    // path is not, nor is any directory text that contains "..".
    if (g->directory.find("..") != std::string::npos || (!g->directory.empty() && g->directory[0] == '/'))
      Fail(e, "page directory must stay beside the data file");
    PageFormat format;
    if (!ParsePageFormat(g->format, format)) Fail(e, "unknown page format \"" + g->format + "\"");
  }

  sprites = IndexTable<Sprite>(B.m_sprites, "sprite", [](const Sprite& s) { return s.name; });
  for (auto& [i, s] : sprites) {
    std::string e = Entry("sprite", i, s->name);
    // The upper limit comes from the TPAG records, which store sizes and offsets as signed 16-bit
    // values.
    if (s->width < 1 || s->height < 1 || s->width > 0x7FFF || s->height > 0x7FFF)
      Fail(e, "bad size " + std::to_string(s->width) + " x " + std::to_string(s->height));
    for (size_t f = 0; f < s->frames.size(); ++f) {
      const Image& im = s->frames[f];
      // The pixel buffer's length is checked along with the size, because pack and the mask code
      // index into it using width and height alone.
      if (im.width != s->width || im.height != s->height || im.rgba.size() != size_t(im.width) * size_t(im.height) * 4)
        Fail(e, "bad size: frame " + std::to_string(f) + " is " + std::to_string(im.width) + " x " +
                    std::to_string(im.height) + ", the sprite is " + std::to_string(s->width) + " x " +
                    std::to_string(s->height));
    }
    if (s->collision < COLLISION_BOX || s->collision > COLLISION_ROTATED_BOX)
      Fail(e, "unknown collision kind " + std::to_string(s->collision));
    if (s->bbox_mode < BBOX_AUTOMATIC || s->bbox_mode > BBOX_MANUAL)
      Fail(e, "unknown bounding-box mode " + std::to_string(s->bbox_mode));
    // Left equal to right is fine, since the edges are inclusive and such a box is one pixel wide.
    // A box outside the sprite is not an error either; prepare_sprites clamps it.
    if (s->bbox_mode == BBOX_MANUAL && (s->bbox_left > s->bbox_right || s->bbox_top > s->bbox_bottom))
      Fail(e, "bad size: manual box has left > right or top > bottom");
    group_index(s->group, e);
  }
  tilesets = IndexTable<Tileset>(B.m_tilesets, "tileset", [](const Tileset& t) { return t.name; });
  for (auto& [i, t] : tilesets) {
    std::string e = Entry("tileset", i, t->name);
    if (t->tile_width < 1 || t->tile_height < 1 || t->columns < 1 || t->tile_count < 1)
      Fail(e, "bad size: tiles " + std::to_string(t->tile_width) + " x " + std::to_string(t->tile_height) + ", " +
                  std::to_string(t->columns) + " columns, " + std::to_string(t->tile_count) + " tiles");
    // The same rounding as in add_tileset. The image may be larger than the grid, but each row of
    // tiles has to fit, including a partly filled last one.
    int rows = (t->tile_count + t->columns - 1) / t->columns;
    if (t->image.width < t->columns * t->tile_width || t->image.height < rows * t->tile_height ||
        t->image.width > 0x7FFF || t->image.height > 0x7FFF)
      Fail(e, "bad size: image " + std::to_string(t->image.width) + " x " + std::to_string(t->image.height) +
                  " does not hold " + std::to_string(t->columns) + " x " + std::to_string(rows) + " tiles");
    group_index(t->group, e);
  }
  fonts = IndexTable<Font>(B.m_fonts, "font", [](const Font& f) { return f.name; });
  for (auto& [i, f] : fonts) {
    std::string e = Entry("font", i, f->name);
    group_index(f->group, e);
    if (access(f->file.c_str(), R_OK) != 0) Fail(e, "missing file " + Quote(f->file));
    FontSheet sheet;
    std::string err;
    // The glyph sheet is rendered during validation so that font errors carry the font's name. The
    // result is kept because pack needs the image and font needs the metrics.
    if (!RenderFontSheet(f->file, f->size, f->first, f->last, sheet, err)) Fail(e, err);
    font_sheets.emplace(i, std::move(sheet));
  }
  shaders = IndexTable<Shader>(B.m_shaders, "shader", [](const Shader& s) { return s.name; });
  for (auto& [i, s] : shaders)
    if (s->type & SHDR_TYPE_HAS_BLOBS) Fail(Entry("shader", i, s->name), "type word bit 31 (blob block) is not supported");

  extensions = IndexTable<ExtensionPackage>(B.m_extensions, "extension", [](const ExtensionPackage& p) { return p.name; });
  for (auto& [i, p] : extensions) {
    std::string e = Entry("extension", i, p->name);
    // The set spans all files of one extension, so two files of the same extension may not share a
    // function id. Another extension may use the same ids.
    std::set<int> ids;
    for (const auto& f : p->files)
      for (const auto& fn : f.functions) {
        if (fn.name.empty()) Fail(e, "function without a name");
        if (fn.id < EXTN_FIRST_FUNCTION_ID)
          Fail(e, "function " + Quote(fn.name) + ": id " + std::to_string(fn.id) + " (ids start at 1)");
        if (!ids.insert(fn.id).second) Fail(e, "function " + Quote(fn.name) + ": duplicate id " + std::to_string(fn.id));
      }
  }

  objects = IndexTable<Object>(B.m_objects, "object", [](const Object& o) { return o.name; });
  for (auto& [i, o] : objects) {
    std::string e = Entry("object", i, o->name);
    if (o->sprite != -1 && !sprites.count(o->sprite)) Fail(e, "unknown sprite " + std::to_string(o->sprite));
    if (o->mask != -1 && !sprites.count(o->mask)) Fail(e, "unknown mask sprite " + std::to_string(o->mask));
    if (o->parent != -1) {
      if (!objects.count(o->parent)) Fail(e, "unknown parent object " + std::to_string(o->parent));
      // A parent chain must end: the runtime walks it for every inherited event.
      std::set<int> seen{i};
      // Follows the chain upwards and records each object. With 1 -> 2 -> 3 -> 1, the walk from 1
      // meets 1 again and fails. An object that is its own parent fails at the first step.
      for (int p = o->parent; p != -1; p = objects.at(p)->parent)
        if (!seen.insert(p).second) Fail(e, "parent chain loops back through object " + std::to_string(p));
    }
    // Type and number together identify an event, so Alarm 0 and Alarm 1 can coexist but a second
    // Alarm 0 is refused. objt relies on this when it sorts events by number alone.
    std::set<std::pair<int, int>> seen;
    for (const Event& ev : o->events) {
      const char* tn = EventTypeName(ev.type);
      if (!tn) Fail(e, "unknown event type " + std::to_string(ev.type));
      std::string en = "event " + std::string(tn) + " " + std::to_string(ev.number) + ": ";
      if (!EventNumberValid(ev.type, ev.number)) Fail(e, "unknown event " + std::string(tn) + " " + std::to_string(ev.number));
      // For collisions the number is the index of the other object. EventNumberValid can only test
      // its sign, and the object table is needed for the rest.
      if (ev.type == EV_COLLISION && !objects.count(ev.number))
        Fail(e, en + "collision with unknown object " + std::to_string(ev.number));
      if (!seen.insert({ev.type, ev.number}).second) Fail(e, en + "defined twice");
      if (ev.code < 0) Fail(e, en + "event without code");
      check_code(ev.code, e, en);
    }
  }

  paths = IndexTable<Path>(B.m_paths, "path", [](const Path& p) { return p.name; });
  for (auto& [i, p] : paths) {
    if (p->kind != 0 && p->kind != 1) Fail(Entry("path", i, p->name), "unknown kind " + std::to_string(p->kind));
    if (p->precision < 0 || p->precision > 8)
      Fail(Entry("path", i, p->name), "precision " + std::to_string(p->precision) + " is outside 0..8");
  }
  timelines = IndexTable<Timeline>(B.m_timelines, "time line", [](const Timeline& t) { return t.name; });
  for (auto& [i, t] : timelines) {
    std::string e = Entry("time line", i, t->name);
    for (size_t k = 0; k < t->moments.size(); ++k) {
      const Moment& m = t->moments[k];
      std::string me = "moment " + std::to_string(m.time) + ": ";
      // Strictly ascending times rule out both disorder and repeats: 0, 10, 10 fails at the third
      // moment. tmln writes the moments as they come, without sorting them.
      if (k > 0 && m.time <= t->moments[k - 1].time) Fail(e, me + "moments must come in ascending time, each once");
      check_code(m.code, e, me);
    }
  }
  for (size_t i = 0; i < B.m_game_end.size(); ++i) {
    std::string e = "game-end code " + std::to_string(i);
    if (B.m_game_end[i] < 0) Fail(e, "game-end entry without code");
    check_code(B.m_game_end[i], e, "");
  }

  agroups = IndexTable<AudioGroup>(B.m_audio_groups, "audio group", [](const AudioGroup& g) { return g.name; });
  sounds = IndexTable<Sound>(B.m_sounds, "sound", [](const Sound& s) { return s.name; });
  // Sounds belong to a group by index, so group 0 must exist as soon as there is a sound. Without
  // sounds no group is added, and the AGRP chunk may be left out altogether.
  if (!sounds.empty() && !agroups.count(0)) {
    for (auto& [i, g] : agroups)
      if (g->name == DEFAULT_AUDIO_GROUP_NAME) Fail(Entry("audio group", i, g->name), "this name belongs to audio group 0");
    auto_agroups.push_back({0, DEFAULT_AUDIO_GROUP_NAME, DEFAULT_AUDIO_GROUP_FILE});
    agroups[0] = &auto_agroups.back();
  }
  for (auto& [i, g] : agroups) {
    std::string e = Entry("audio group", i, g->name);
    // Every group but 0 is written to a side file of its own, so it needs a usable name. Group 0
    // lives in the data file and may leave the name empty.
    if (i != 0 && (g->file.empty() || g->file.find('/') != std::string::npos || g->file.find("..") != std::string::npos))
      Fail(e, "needs a plain file name for its sounds");
  }
  prepare_sounds();
  validate_rooms();
  prepare_sprites();
}

// WAV sounds are stored as given; the Ogg kinds store an Ogg Vorbis stream, encoding
// a WAV image first. Kind 100 with data becomes a side file of its own.
void Build::prepare_sounds() {
  // Counts the stored sounds of each group on its own, because an entry number is a position
  // within one AUDO table.
  std::map<int, int> next_entry;
  for (auto& [i, s] : sounds) {
    std::string e = Entry("sound", i, s->name);
    if (!agroups.count(s->group)) Fail(e, "unknown audio group " + std::to_string(s->group));
    const bool ogg_kind = s->kind == SOUND_KIND_OGG_FILE || s->kind == SOUND_KIND_OGG_MEMORY ||
                          s->kind == SOUND_KIND_OGG_DECODED;
    if (s->kind == SOUND_KIND_OGG_FILE && s->file_name.empty()) Fail(e, "kind 100 needs a file name");
    // Only kind 100 can come without data; it then refers to a file that this build does not
    // write. Nothing can be measured in that case, so the duration has to be given.
    if (s->data.empty()) {
      if (s->kind != SOUND_KIND_OGG_FILE) Fail(e, "no sound data");
      if (!s->duration) Fail(e, "kind 100 needs a duration");
      sound_duration[i] = *s->duration;
      sound_entry[i] = -1;
      continue;
    }
    std::vector<uint8_t> bytes = s->data;
    double secs = 0;
    std::string err;
    if (ogg_kind) {
      // Data that is already Ogg is kept byte for byte. A WAV is checked first, so the encoder is
      // only given a layout that CheckWav accepts.
      if (!IsOgg(bytes)) {
        if (!CheckWav(bytes, secs, err)) Fail(e, err);
        std::vector<uint8_t> ogg;
        if (!EncodeOgg(bytes, s->ogg_quality, uint32_t(i) + 1, ogg, err)) Fail(e, err);
        bytes = std::move(ogg);
      }
      // Measured again after encoding, so the stored length describes the Ogg stream and replaces
      // what CheckWav found for the WAV.
      if (!OggDuration(bytes, secs, err)) Fail(e, err);
    } else if (s->kind == SOUND_KIND_WAV) {
      if (!CheckWav(bytes, secs, err)) Fail(e, err);
    } else if (!s->duration) {
      Fail(e, "kind " + std::to_string(s->kind) + " needs a duration");
    }
    // A duration set by the caller wins over the measured one. Kinds that are neither WAV nor Ogg
    // have already been refused if they gave none.
    sound_duration[i] = s->duration ? *s->duration : float(secs);
    if (s->kind == SOUND_KIND_OGG_FILE) {
      out.side_files.push_back({s->file_name, std::move(bytes)});
      // -1 marks a sound that has no entry in any AUDO table. audo skips these sounds, so they
      // must not use up an entry number.
      sound_entry[i] = -1;
      continue;
    }
    sound_data[i] = std::move(bytes);
    // The number has to match the position audo gives the sound. Both walk the sounds in ascending
    // index and skip those without an entry. If sounds 0, 1 and 2 are in groups 0, 1 and 0, their
    // entries are 0, 0 and 1.
    sound_entry[i] = next_entry[s->group]++;
  }
}

void Build::validate_rooms() {
  rooms = IndexTable<Room>(B.m_rooms, "room", [](const Room& r) { return r.name; });
  // Instance ids: explicit ones first, then assigned above the highest.
  std::map<int, std::string> owner;
  // Ids are unique across the whole game, not per room, so this first pass covers all rooms before
  // any id is assigned. Assigning as it went could hand out a number that a later room claims
  // explicitly.
  int32_t top = FIRST_INSTANCE_ID;
  for (auto& [ri, r] : rooms)
    for (const Instance& in : r->instances)
      if (in.id != 0) {
        std::string e = Entry("room", ri, r->name);
        if (in.id < FIRST_INSTANCE_ID)
          Fail(e, "instance id " + std::to_string(in.id) + " is below " + std::to_string(FIRST_INSTANCE_ID) +
                      " (smaller values name objects)");
        auto [it, fresh] = owner.emplace(in.id, r->name);
        if (!fresh) Fail(e, "duplicate instance id " + std::to_string(in.id) + " (also in room " + Quote(it->second) + ")");
        top = std::max(top, in.id);
      }
  for (auto& [ri, r] : rooms) {
    RoomData& rd = room_data[ri];
    // An id of 0 asks for an automatic one. If the highest explicit id is FIRST_INSTANCE_ID + 5,
    // the first automatic id is + 6. With no explicit ids, numbering starts at FIRST_INSTANCE_ID +
    // 1.
    for (const Instance& in : r->instances) rd.ids.push_back(in.id != 0 ? in.id : ++top);
  }
  // The highest id in use, explicit or assigned. gen8 writes it to the header.
  highest_id = top;

  for (auto& [ri, r] : rooms) {
    std::string e = Entry("room", ri, r->name);
    RoomData& rd = room_data[ri];
    if (r->width < 1 || r->height < 1) Fail(e, "bad size " + std::to_string(r->width) + " x " + std::to_string(r->height));
    if (r->speed < 1) Fail(e, "bad room speed " + std::to_string(r->speed));
    if (r->views.size() > ROOM_MAX_VIEWS) Fail(e, "bad size: " + std::to_string(r->views.size()) + " views (at most 8)");
    check_code(r->creation_code, e, "creation ");
    for (const View& v : r->views)
      if (v.follow != -1 && !objects.count(v.follow)) Fail(e, "view follows unknown object " + std::to_string(v.follow));
    std::set<int> ids;
    for (size_t k = 0; k < r->instances.size(); ++k) {
      const Instance& in = r->instances[k];
      // Messages use the final id, so an instance without an explicit id can still be identified.
      std::string ie = "instance " + std::to_string(rd.ids[k]) + ": ";
      if (!objects.count(in.object)) Fail(e, ie + "unknown object " + std::to_string(in.object));
      check_code(in.creation_code, e, ie + "creation ");
      check_code(in.pre_creation_code, e, ie + "pre-creation ");
      ids.insert(rd.ids[k]);
    }
    if (r->creation_order) {
      std::set<int> seen;
      for (int id : *r->creation_order) {
        if (!ids.count(id)) Fail(e, "creation order names instance " + std::to_string(id) + ", which is not in the room");
        if (!seen.insert(id).second) Fail(e, "creation order names instance " + std::to_string(id) + " twice");
      }
      rd.order = *r->creation_order;
    } else {
      // Without an explicit order, instances are created in the order they were added to the room.
      rd.order = rd.ids;
    }
    // Works on a copy, because instances placed by layer name are added to it below and the
    // builder's own room is const.
    rd.layers = r->layers;
    // A room with instances but no layers gets one instance layer. It takes the instances that
    // name no layer; the others are added by the loop below, which finds this layer only if they
    // name "Instances".
    if (rd.layers.empty() && !r->instances.empty()) {
      Layer def;
      def.name = "Instances";
      def.id = 0;
      def.kind = LAYER_INSTANCES;
      for (size_t k = 0; k < r->instances.size(); ++k)
        if (r->instances[k].layer.empty()) def.instances.push_back(rd.ids[k]);
      rd.layers.push_back(std::move(def));
    }
    for (size_t k = 0; k < r->instances.size(); ++k) {
      const std::string& ln = r->instances[k].layer;
      if (ln.empty()) continue;
      // Layer names need not be unique. The loop does not stop at the first match, so the last
      // layer with the name is the one used.
      Layer* target = nullptr;
      for (Layer& l : rd.layers)
        if (l.name == ln) target = &l;
      if (!target || target->kind != LAYER_INSTANCES)
        Fail(e, "instance " + std::to_string(rd.ids[k]) + ": no instance layer " + Quote(ln));
      target->instances.push_back(rd.ids[k]);
    }
    std::set<int> layer_ids;
    std::map<int, std::string> placed;
    for (const Layer& l : rd.layers) {
      std::string le = "layer " + Quote(l.name) + ": ";
      if (!layer_ids.insert(l.id).second) Fail(e, le + "duplicate layer id " + std::to_string(l.id));
      switch (l.kind) {
        case LAYER_INSTANCES:
          for (int id : l.instances) {
            if (!ids.count(id)) Fail(e, le + "instance " + std::to_string(id) + " is not in the room");
            // Remembers the layer of each instance, so an instance listed on two layers, or both
            // listed and placed by name, is reported with both layer names.
            auto [it, fresh] = placed.emplace(id, l.name);
            if (!fresh) Fail(e, le + "instance " + std::to_string(id) + " is also on layer " + Quote(it->second));
          }
          break;
        case LAYER_BACKGROUND:
          if (l.bg_sprite != -1 && !sprites.count(l.bg_sprite))
            Fail(e, le + "unknown sprite " + std::to_string(l.bg_sprite));
          break;
        case LAYER_ASSETS:
          for (const LayerSprite& s : l.sprites)
            if (!sprites.count(s.sprite)) Fail(e, le + "unknown sprite " + std::to_string(s.sprite));
          for (const LayerTile& t : l.tiles)
            if (!sprites.count(t.sprite)) Fail(e, le + "unknown tile sprite " + std::to_string(t.sprite));
          break;
        case LAYER_TILEMAP: {
          if (l.map_width < 0 || l.map_height < 0 || size_t(l.map_width) * size_t(l.map_height) != l.cells.size())
            Fail(e, le + "bad size: " + std::to_string(l.cells.size()) + " cells for a " + std::to_string(l.map_width) +
                        " x " + std::to_string(l.map_height) + " tilemap");
          if (l.tileset != -1) {
            auto ts = tilesets.find(l.tileset);
            if (ts == tilesets.end()) Fail(e, le + "unknown tileset " + std::to_string(l.tileset));
            // The upper bits of a cell hold flags rather than the tile number, so the mask is
            // applied before the comparison. Without it, a cell with any of those bits set would
            // look like an enormous index.
            for (uint32_t c : l.cells)
              if ((c & TILE_INDEX_MASK) >= uint32_t(ts->second->tile_count))
                Fail(e, le + "tile " + std::to_string(c & TILE_INDEX_MASK) + " is beyond the tileset's " +
                            std::to_string(ts->second->tile_count) + " tiles");
          }
          break;
        }
        case LAYER_PATH:
        case LAYER_EFFECT:
          break;
        default:
          Fail(e, le + "unknown layer kind " + std::to_string(l.kind));
      }
    }
    // The last of the placement checks: together with the duplicate test above, it guarantees that
    // each instance is on exactly one layer. A room with its own layers must therefore list or
    // name a layer for each instance.
    for (int id : rd.ids)
      if (!placed.count(id)) Fail(e, "instance " + std::to_string(id) + " is on no instance layer");
  }
  const Header& h = B.m_header;
  if (h.room_order) {
    for (int ri : *h.room_order)
      if (!rooms.count(ri)) Fail("header", "room order names unknown room " + std::to_string(ri));
    // An explicit order is taken as it stands once every room in it is known. Otherwise the rooms
    // follow their index.
    room_order = *h.room_order;
  } else {
    for (auto& [ri, r] : rooms) room_order.push_back(ri);
  }
}

void Build::prepare_sprites() {
  for (auto& [i, s] : sprites) {
    SpriteData sd;
    if (!s->vector_shapes.empty()) {
      // The shapes' bounds; vector sprites collide by that box.
      float l = s->vector_shapes[0].min_x, t = s->vector_shapes[0].min_y;
      float r = s->vector_shapes[0].max_x, b = s->vector_shapes[0].max_y;
      for (const VectorArt& a : s->vector_shapes) {
        l = std::min(l, a.min_x), t = std::min(t, a.min_y), r = std::max(r, a.max_x), b = std::max(b, a.max_y);
      }
      sd.left = int(std::floor(l)), sd.top = int(std::floor(t));
      // Turns real-valued bounds into inclusive pixels: a right bound of 10.0 ends at pixel 9, and
      // 7.2 ends at 7. The max keeps a shape of no width from ending before it starts.
      sd.right = std::max(sd.left, int(std::ceil(r)) - 1), sd.bottom = std::max(sd.top, int(std::ceil(b)) - 1);
    } else if (s->bbox_mode == BBOX_FULL_IMAGE) {
      sd.left = 0, sd.top = 0, sd.right = s->width - 1, sd.bottom = s->height - 1;
    } else if (s->bbox_mode == BBOX_MANUAL) {
      sd.left = std::clamp(s->bbox_left, 0, s->width - 1);
      sd.right = std::clamp(s->bbox_right, 0, s->width - 1);
      sd.top = std::clamp(s->bbox_top, 0, s->height - 1);
      sd.bottom = std::clamp(s->bbox_bottom, 0, s->height - 1);
    } else {
      // The limits start inverted so that the first visible pixel sets all four. The box covers
      // the visible pixels of every frame together, so it does not change during an animation.
      int l = s->width, t = s->height, r = -1, b = -1;
      for (const Image& im : s->frames)
        for (int y = 0; y < im.height; ++y)
          for (int x = 0; x < im.width; ++x)
            if (im.alpha(x, y)) {
              l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
            }
      // r is still -1 when no frame has a visible pixel. The box then becomes the single pixel 0,
      // 0 rather than staying inverted, which would give wrong sizes further on.
      if (r < 0) l = t = r = b = 0;
      sd.left = l, sd.top = t, sd.right = r, sd.bottom = b;
    }
    if (s->collision == COLLISION_PRECISE && !s->frames.empty()) {
      uint32_t row = MaskRowBytes(sd.left, sd.right);
      uint32_t rows = uint32_t(sd.bottom - sd.top + 1);
      size_t one = size_t(row) * rows;
      sd.mask_count = s->separate_masks ? int(s->frames.size()) : 1;
      // Everything starts cleared, because the loop below only sets bits. The masks cover the
      // bounding box and not the whole sprite, so positions in them are relative to sd.left and
      // sd.top.
      sd.masks.assign(one * size_t(sd.mask_count), 0);
      for (size_t f = 0; f < s->frames.size(); ++f) {
        const Image& im = s->frames[f];
        // With separate masks each frame writes its own block. Otherwise all frames write to the
        // same one, and the result is the union of their visible pixels.
        uint8_t* m = &sd.masks[s->separate_masks ? one * f : 0];
        // The leftmost pixel is the highest bit of a byte. For a box starting at x = 3, pixel 12
        // is 9 columns in, so it sets 0x80 >> 1 = 0x40 in the row's second byte.
        for (int y = sd.top; y <= sd.bottom; ++y)
          for (int x = sd.left; x <= sd.right; ++x)
            if (im.alpha(x, y)) m[size_t(x - sd.left) / 8 + size_t(y - sd.top) * row] |= uint8_t(0x80 >> ((x - sd.left) & 7));
      }
    }
    sprite_data.emplace(i, std::move(sd));
  }
}

// Lists every image, places them on pages group by group, then composes and encodes the pages. It
// runs after validate, whose lookups it trusts, and before the first chunk, because chunks refer
// to the item labels made here.
void Build::pack() {
  const int limit = int(B.m_header.page_size);
  // Items in TPAG order: sprites (by index, frame), tilesets, fonts.
  for (auto& [i, s] : sprites) {
    int g = group_index(s->group, "");
    // Frames follow one another from this position, so frame f is at first + f. A sprite without
    // frames records a position too, but nothing reads it, as its frame loop is empty.
    item_of[{0, i}] = int(items.size());
    for (size_t f = 0; f < s->frames.size(); ++f) {
      const Image& im = s->frames[f];
      int l = im.width, t = im.height, r = -1, b = -1;
      for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
          if (im.alpha(x, y)) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      // A fully transparent frame still needs a TPAG entry, so it is cropped to one pixel instead
      // of being dropped.
      if (r < 0) l = t = r = b = 0;
      // Only the visible part goes on the page. If a 32 x 32 frame has pixels from 5 to 20 in both
      // directions, the crop starts at 5, 5 and is 16 x 16. The full frame size travels along so
      // that the empty border can be restored.
      items.push_back({g, 0, i, int(f), &im, l, t, r - l + 1, b - t + 1, s->width, s->height});
    }
  }
  for (auto& [i, t] : tilesets) {
    item_of[{1, i}] = int(items.size());
    items.push_back({group_index(t->group, ""), 1, i, 0, &t->image, 0, 0, t->image.width, t->image.height,
                     t->image.width, t->image.height});
  }
  for (auto& [i, f] : fonts) {
    const Image& im = font_sheets.at(i).image;
    item_of[{2, i}] = int(items.size());
    items.push_back({group_index(f->group, ""), 2, i, 0, &im, 0, 0, im.width, im.height, im.width, im.height});
  }
  for (size_t i = 0; i < B.m_embedded.size(); ++i) {
    const Image& im = B.m_embedded[i].image;
    item_of[{3, int(i)}] = int(items.size());
    // Embedded images name no group, so they share the pages of group 0.
    items.push_back({0, 3, int(i), 0, &im, 0, 0, im.width, im.height, im.width, im.height});
  }
  for (PackItem& it : items) {
    it.label = W.label();
    // Tests the cropped size, so a sprite larger than a page passes if its visible part fits. This
    // check also means the packing loop can place each item on a fresh page.
    if (it.cw > limit || it.ch > limit) {
      const char* kind = it.kind == 0 ? "sprite" : it.kind == 1 ? "tileset" : it.kind == 2 ? "font" : "embedded image";
      std::string name = it.kind == 0 ? sprites.at(it.asset)->name
                         : it.kind == 1 ? tilesets.at(it.asset)->name
                         : it.kind == 2 ? fonts.at(it.asset)->name
                                        : B.m_embedded[size_t(it.asset)].name;
      Fail(Entry(kind, it.asset, name), "bad size: image " + std::to_string(it.cw) + " x " + std::to_string(it.ch) +
                                            " does not fit a " + std::to_string(limit) + "-pixel texture page");
    }
  }
  // Shelf packing per group, tallest first; ties keep TPAG order, so the result
  // depends on the input alone.
  const int pad = int(PAGE_PADDING);
  // Pages are never shared between groups: each group starts with page = -1 and so opens its own
  // first page. A group without images gets none.
  for (auto& [g, grp] : tgroups) {
    (void)grp;
    std::vector<int> order;
    for (size_t k = 0; k < items.size(); ++k)
      if (items[k].group == g) order.push_back(int(k));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      if (items[size_t(a)].ch != items[size_t(b)].ch) return items[size_t(a)].ch > items[size_t(b)].ch;
      return items[size_t(a)].cw > items[size_t(b)].cw;
    });
    // x is the next free column, y the top of the current shelf, and shelf the height of its
    // tallest item so far.
    int in_group = 0, x = 0, y = 0, shelf = 0, page = -1;
    for (int k : order) {
      PackItem& it = items[size_t(k)];
      // Starts a new shelf when the row is full. With a limit of 64 and a padding of 2, a 40-wide
      // item leaves x at 42, so a 30-wide one would end at 72 and moves down. Padding only goes
      // between items, so an item may touch the page edge exactly.
      if (page >= 0 && x + it.cw > limit) {
        x = 0;
        y += shelf + pad;
        shelf = 0;
      }
      // This follows the shelf test because moving down may push the item past the bottom. Earlier
      // pages are not revisited, even if they have room left.
      if (page < 0 || y + it.ch > limit) {
        Page np;
        np.group = g;
        np.index_in_group = in_group++;
        pages.push_back(std::move(np));
        page = int(pages.size() - 1);
        x = y = shelf = 0;
      }
      it.page = page;
      it.px = x;
      it.py = y;
      Page& p = pages[size_t(page)];
      p.items.push_back(k);
      p.width = std::max(p.width, x + it.cw);
      p.height = std::max(p.height, y + it.ch);
      x += it.cw + pad;
      shelf = std::max(shelf, it.ch);
    }
  }
  // tpag stores the page number as a signed 16-bit value, which sets this limit.
  if (pages.size() > 0x7FFF) Fail("textures", "bad size: more than 32767 texture pages");
  for (Page& p : pages) {
    Image img(p.width, p.height);
    for (int k : p.items) {
      const PackItem& it = items[size_t(k)];
      // Copies row by row, since the source and the page have different row lengths. The source
      // position is offset by the crop, so the transparent border stays behind.
      for (int row = 0; row < it.ch; ++row)
        std::memcpy(img.at(it.px, it.py + row), it.src->at(it.cx, it.cy + row), size_t(it.cw) * 4);
    }
    out.pixel_bytes += img.rgba.size();
    PageFormat format = PageFormat::Png;
    // The name was accepted in validate, so this parse succeeds and its result is not tested
    // again.
    ParsePageFormat(tgroups.at(p.group)->format, format);
    p.bytes = EncodePage(img, format);
    p.label = W.label();
    p.data_label = W.label();
  }
  out.page_count = int(pages.size());
}

// ---- chunk writing ----------------------------------------------------------------

void Build::begin_chunk(uint32_t tag) {
  W.align();
  m_chunk_tag = tag;
  W.u32(tag);
  m_chunk_len_at = W.buf.size();
  W.u32(0);
}

void Build::end_chunk() {
  W.align();
  // Aligning first makes the padding part of the length, so the chunks join without gaps. With the
  // length field at 104 and the buffer ending at 140, the length is 140 - 104 - 4 = 32, and the
  // chunk is recorded as starting at 100.
  uint32_t len = uint32_t(W.buf.size() - m_chunk_len_at - 4);
  W.patch_u32(m_chunk_len_at, len);
  out.chunks.push_back({m_chunk_tag, uint32_t(m_chunk_len_at - 4), len});
}

// Writes the layout that most chunks share: a count, then one offset per slot. A slot without an
// asset gets 0, so the position in the table is always the asset's index.
void Build::table(int count, const std::function<int(int)>& label_of) {
  W.u32(uint32_t(count));
  for (int k = 0; k < count; ++k) {
    int l = label_of(k);
    if (l < 0) W.u32(0);
    else W.ref(l);
  }
}

void Build::list_of_ints(const std::vector<int>& v) {
  W.u32(uint32_t(v.size()));
  for (int x : v) W.i32(x);
}

template <class T>
std::vector<int> Labels(Writer& w, const std::map<int, const T*>& m, int count) {
  // Gaps keep -1, which table turns into a zero offset. The map's indices were checked in
  // IndexTable, and count comes from SlotCount, so the indexing stays in range.
  std::vector<int> l(size_t(count), -1);
  for (auto& [i, p] : m) {
    (void)p;
    l[size_t(i)] = w.label();
  }
  return l;
}

void Build::gen8() {
  const Header& h = B.m_header;
  begin_chunk(TAG_GEN8);
  uint32_t base = W.pos();
  W.u8(h.debug ? 0 : GEN8_FLAG_NO_DEBUG);
  W.u8(FORMAT_VERSION);
  W.zeros(6);
  S.ref(W, h.config);
  W.u32(uint32_t(highest_id));
  W.u32(h.second_id_counter);
  W.u32(h.game_id);
  W.zeros(16);
  S.ref(W, h.project);
  W.zeros(16);
  W.u32(h.window_width);
  W.u32(h.window_height);
  W.u32(h.window_flags);
  // Fills up to the fixed offset of the display name, measured from the start of the chunk's data.
  // The fields above must end at or before that offset, because the subtraction is unsigned and
  // would wrap.
  W.zeros(GEN8_DISPLAY_NAME - (W.pos() - base));
  // An empty display name falls back to the project name.
  S.ref(W, h.display_name.empty() ? h.project : h.display_name);
  W.zeros(8);
  W.u64(h.option_flags);
  W.zeros(4);
  W.u32(h.debugger_port);
  W.u32(uint32_t(room_order.size()));
  for (int r : room_order) W.i32(r);
  W.zeros(GEN8_AFTER_ROOMS_UNREAD);
  W.f32(h.fps);
  end_chunk();
}

void Build::optn() {
  const Options& o = B.m_options;
  begin_chunk(TAG_OPTN);
  W.u32(OPTN_MARKER_VALUE);
  W.u32(OPTN_VERSION_VALUE);
  W.u64(o.bits);
  W.zeros(4);
  W.u32(o.window_colour);
  W.zeros(36);
  W.u32(uint32_t(o.constants.size()));
  for (const auto& c : o.constants) {
    S.ref(W, c.name);
    S.ref(W, c.value);
  }
  end_chunk();
}

void Build::extn() {
  if (extensions.empty()) return;
  begin_chunk(TAG_EXTN);
  int n = SlotCount(extensions);
  auto pl = Labels(W, extensions, n);
  table(n, [&](int k) { return pl[size_t(k)]; });
  for (auto& [i, p] : extensions) {
    W.place(pl[size_t(i)]);
    S.ref(W, p->identifier);
    S.ref(W, p->name);
    S.ref(W, p->version);
    if (p->fourth.empty()) W.u32(0);
    else S.ref(W, p->fourth);
    int files = W.label(), opts = W.label();
    W.ref(files);
    W.ref(opts);
    W.place(files);
    std::vector<int> fl;
    for (size_t k = 0; k < p->files.size(); ++k) fl.push_back(W.label());
    // The same pattern repeats at each level: labels first, then the table that refers to them,
    // then the records placed one by one. Every label made for a table needs its place call, or
    // the final resolve fails.
    table(int(fl.size()), [&](int k) { return fl[size_t(k)]; });
    for (size_t k = 0; k < p->files.size(); ++k) {
      const ExtensionFile& f = p->files[k];
      W.place(fl[k]);
      S.ref(W, f.name);
      S.ref(W, f.final);
      S.ref(W, f.init);
      W.i32(f.kind);
      std::vector<int> fnl;
      for (size_t j = 0; j < f.functions.size(); ++j) fnl.push_back(W.label());
      table(int(fnl.size()), [&](int j) { return fnl[size_t(j)]; });
      for (size_t j = 0; j < f.functions.size(); ++j) {
        const ExtensionFunction& fn = f.functions[j];
        W.place(fnl[j]);
        S.ref(W, fn.name);
        W.i32(fn.id);
        W.i32(fn.call_kind);
        W.i32(fn.result_kind);
        // Without an external name, the function's own name is written in its place.
        S.ref(W, fn.external_name.empty() ? fn.name : fn.external_name);
        W.u32(uint32_t(fn.args.size()));
        for (int a : fn.args) W.i32(a);
      }
    }
    W.place(opts);
    std::vector<int> ol;
    for (size_t k = 0; k < p->options.size(); ++k) ol.push_back(W.label());
    table(int(ol.size()), [&](int k) { return ol[size_t(k)]; });
    for (size_t k = 0; k < p->options.size(); ++k) {
      W.place(ol[k]);
      S.ref(W, p->options[k].name);
      S.ref(W, Base64(p->options[k].value));
      W.i32(p->options[k].kind);
    }
  }
  end_chunk();
}

void Build::sond() {
  if (sounds.empty()) return;
  begin_chunk(TAG_SOND);
  int n = SlotCount(sounds);
  auto sl = Labels(W, sounds, n);
  table(n, [&](int k) { return sl[size_t(k)]; });
  for (auto& [i, s] : sounds) {
    W.place(sl[size_t(i)]);
    S.ref(W, s->name);
    W.i32(s->kind);
    W.u32(0);
    if (s->kind == SOUND_KIND_OGG_FILE) S.ref(W, s->file_name);
    else W.u32(0);
    W.u32(0);
    W.f32(s->gain);
    W.u32(0);
    W.i32(s->group);
    // -1 for a sound outside the AUDO tables; otherwise its position in the table of its group, as
    // counted in prepare_sounds.
    W.i32(sound_entry.at(i));
    W.f32(sound_duration.at(i));
  }
  end_chunk();
}

void Build::agrp() {
  if (agroups.empty()) return;
  begin_chunk(TAG_AGRP);
  int n = SlotCount(agroups);
  auto gl = Labels(W, agroups, n);
  table(n, [&](int k) { return gl[size_t(k)]; });
  for (auto& [i, g] : agroups) {
    W.place(gl[size_t(i)]);
    S.ref(W, g->name);
    // Only group 0 can get here without a file name, as validate demands one for every other
    // group.
    S.ref(W, g->file.empty() ? g->name + ".dat" : g->file);
  }
  end_chunk();
}

void Build::sprt() {
  if (sprites.empty()) return;
  begin_chunk(TAG_SPRT);
  int n = SlotCount(sprites);
  auto sl = Labels(W, sprites, n);
  table(n, [&](int k) { return sl[size_t(k)]; });
  for (auto& [i, s] : sprites) {
    const SpriteData& sd = sprite_data.at(i);
    W.place(sl[size_t(i)]);
    S.ref(W, s->name);
    W.i32(s->width);
    W.i32(s->height);
    // The order is left, right, bottom, top, unlike the order in SpriteData.
    W.i32(sd.left);
    W.i32(sd.right);
    W.i32(sd.bottom);
    W.i32(sd.top);
    W.u32(s->transparent);
    W.u32(s->smooth);
    W.u32(s->preload);
    W.i32(s->bbox_mode);
    W.i32(s->collision);
    W.i32(s->origin_x);
    W.i32(s->origin_y);
    W.i32(SPRT_MARKER_VERSIONED);
    // Nine-slice settings need the record version that carries their offset.
    const int nine = s->nine_slice && s->vector_shapes.empty() ? W.label() : -1;
    const int own = s->sequence ? W.label() : -1;
    // The newer record version is used when either block is present, and the record then carries
    // both offsets, with 0 for the missing one. Without either, the two words are left out, so the
    // version and the layout must be decided by the same condition.
    W.i32(nine >= 0 || own >= 0 ? SPRT_NINE_SLICE_VERSION : SPRT_WRITTEN_VERSION);
    // The sequence record follows the payload.
    auto ownSequence = [&, sequence = &s->sequence] {
      if (own < 0) return;
      W.place(own);
      W.u32(0);  // a word the reader passes over
      WriteSequenceRecord(W, S, **sequence);
    };
    if (!s->vector_shapes.empty()) {
      W.i32(SPRITE_VECTOR_SVG);
      W.f32(s->speed);
      W.i32(s->speed_type);
      if (own >= 0) {
        W.ref(own);
        W.u32(0);  // no nine-slice settings
      }
      write_vector_shapes(*s);
      ownSequence();
      continue;
    }
    W.i32(SPRITE_BITMAP);
    W.f32(s->speed);
    W.i32(s->speed_type);
    if (nine >= 0 || own >= 0) {
      for (int label : {own, nine}) {
        if (label >= 0)
          W.ref(label);
        else
          W.u32(0);  // none
      }
    }
    W.i32(int32_t(s->frames.size()));
    // Frame references rely on pack having listed the frames of a sprite consecutively and in
    // order.
    int first = item_of.count({0, i}) ? item_of.at({0, i}) : 0;
    for (size_t f = 0; f < s->frames.size(); ++f) W.ref(items[size_t(first) + f].label);
    W.i32(sd.mask_count);
    W.bytes(sd.masks.data(), sd.masks.size());
    W.align();
    if (nine >= 0) {
      const NineSlice& n = *s->nine_slice;
      W.place(nine);
      for (int v : {n.left, n.top, n.right, n.bottom}) W.i32(v);
      W.u32(n.enabled ? 1 : 0);
      for (int m : n.modes) W.i32(m);
    }
    ownSequence();
  }
  end_chunk();
}

// The shape-list payload: version 4 (frame table), no page entries, one shape
// per frame of one subshape each, no masks.
void Build::write_vector_shapes(const Sprite& s) {
  const uint32_t n = uint32_t(s.vector_shapes.size());
  W.i32(4);
  W.i32(0);
  W.u32(n);
  // The frame table is the identity: frame k shows shape k.
  for (uint32_t k = 0; k < n; ++k) W.u32(k);
  W.u32(n);
  for (const VectorArt& a : s.vector_shapes) {
    W.u32(0);
    for (float f : {a.min_x, a.max_x, a.min_y, a.max_y}) W.f32(f);
    W.u32(1);
    W.u32(uint32_t(a.fills.size()));
    W.u32(uint32_t(a.line_colours.size()));
    W.u32(uint32_t(a.parts.size()));
    // Colours are stored red in the lowest byte.
    auto abgr = [](uint32_t rgba) {
      // Reverses the byte order, turning red-first 0xRRGGBBAA into a word with red lowest:
      // 0x11223344 becomes 0x44332211.
      return (rgba >> 24) | ((rgba >> 8) & 0xFF00u) | ((rgba << 8) & 0xFF0000u) | (rgba << 24);
    };
    for (uint32_t c : a.fills) {
      W.u32(1);
      W.u32(abgr(c));
    }
    for (uint32_t c : a.line_colours) W.u32(abgr(c));
    for (const VectorPart& p : a.parts) {
      // The counts are in elements, not numbers: two floats per vertex or normal, three indices
      // per triangle, two per edge. The arrays follow in the order written below, and a reader can
      // only find them through these counts.
      const uint32_t header[13] = {0,
                                   uint32_t(p.fill),
                                   uint32_t(p.line),
                                   uint32_t(p.vertices.size() / 2),
                                   0,
                                   0,
                                   uint32_t(p.triangles.size() / 3),
                                   uint32_t(p.line_vertices.size() / 2),
                                   uint32_t(p.line_triangles.size() / 3),
                                   uint32_t(p.edges.size() / 2),
                                   uint32_t(p.normals.size() / 2),
                                   0,
                                   0};
      for (uint32_t h : header) W.u32(h);
      for (float f : p.vertices) W.f32(f);
      for (uint16_t i : p.triangles) W.u32(i);
      for (float f : p.line_vertices) W.f32(f);
      for (uint16_t i : p.line_triangles) W.u32(i);
      for (uint16_t i : p.edges) W.u32(i);
      for (float f : p.normals) W.f32(f);
    }
  }
  W.u32(0);
  W.u32(0);
  W.u32(0);
  W.align();
}

void Build::bgnd() {
  if (tilesets.empty()) return;
  begin_chunk(TAG_BGND);
  int n = SlotCount(tilesets);
  auto tl = Labels(W, tilesets, n);
  table(n, [&](int k) { return tl[size_t(k)]; });
  for (auto& [i, t] : tilesets) {
    W.place(tl[size_t(i)]);
    S.ref(W, t->name);
    W.u32(1);
    W.u32(0);
    W.u32(1);
    W.ref(items[size_t(item_of.at({1, i}))].label);
    W.u32(BGND_WRITTEN_VERSION);
    W.i32(t->tile_width);
    W.i32(t->tile_height);
    W.i32(0);
    W.i32(0);
    W.i32(0);
    W.i32(0);
    W.u32(uint32_t(t->columns));
    W.i32(1);
    W.i32(t->tile_count);
    W.i32(-1);
    W.u64(0);
    // The tile table maps each tile to itself, one entry per tile, matching the count written
    // above.
    for (int k = 0; k < t->tile_count; ++k) W.u32(uint32_t(k));
  }
  end_chunk();
}

void Build::scpt() {
  if (scripts.empty()) return;
  begin_chunk(TAG_SCPT);
  int n = SlotCount(scripts);
  auto sl = Labels(W, scripts, n);
  table(n, [&](int k) { return sl[size_t(k)]; });
  for (auto& [i, s] : scripts) {
    W.place(sl[size_t(i)]);
    S.ref(W, s->name);
    W.u32(uint32_t(s->code) | (s->constructor ? SCPT_CONSTRUCTOR_BIT : 0));
  }
  end_chunk();
}

void Build::glob() {
  if (B.m_globals.empty()) return;
  begin_chunk(TAG_GLOB);
  list_of_ints(B.m_globals);
  end_chunk();
}

void Build::shdr() {
  if (shaders.empty()) return;
  begin_chunk(TAG_SHDR);
  int n = SlotCount(shaders);
  auto sl = Labels(W, shaders, n);
  table(n, [&](int k) { return sl[size_t(k)]; });
  for (auto& [i, s] : shaders) {
    W.place(sl[size_t(i)]);
    S.ref(W, s->name);
    W.u32(s->type);
    // Every text slot is written, whichever are used. Slots other than the vertex and fragment
    // text refer to an empty string.
    for (uint32_t t = 0; t < SHDR_TEXT_COUNT; ++t)
      S.ref(W, t == SHDR_VERTEX_TEXT ? s->vertex : t == SHDR_FRAGMENT_TEXT ? s->fragment : std::string());
    W.u32(uint32_t(s->attributes.size()));
    for (const auto& a : s->attributes) S.ref(W, a);
  }
  end_chunk();
}

void Build::feds() {
  if (B.m_effect_descriptions.empty()) return;
  begin_chunk(TAG_FEDS);
  W.u32(1);  // version
  std::vector<int> labels;
  for (size_t k = 0; k < B.m_effect_descriptions.size(); ++k) labels.push_back(W.label());
  table(int(labels.size()), [&](int k) { return labels[size_t(k)]; });
  for (size_t k = 0; k < labels.size(); ++k) {
    W.place(labels[k]);
    S.ref(W, B.m_effect_descriptions[k].first);
    S.ref(W, B.m_effect_descriptions[k].second);
  }
  end_chunk();
}

void Build::font() {
  if (fonts.empty()) return;
  begin_chunk(TAG_FONT);
  int n = SlotCount(fonts);
  auto fl = Labels(W, fonts, n);
  table(n, [&](int k) { return fl[size_t(k)]; });
  for (auto& [i, f] : fonts) {
    const FontSheet& sh = font_sheets.at(i);
    W.place(fl[size_t(i)]);
    S.ref(W, f->name);
    S.ref(W, f->face_name.empty() ? sh.face_name : f->face_name);
    W.f32(float(f->size));
    W.u32(f->bold);
    W.u32(f->italic);
    W.u32(uint32_t(f->first & 0xFFFF) | (2u << 24));
    W.u32(uint32_t(f->last));
    W.ref(items[size_t(item_of.at({2, i}))].label);
    W.f32(1.0f);
    W.f32(1.0f);
    W.i32(0);
    W.i32(sh.ascender);
    W.i32(0);
    W.i32(sh.line_height);
    W.u32(uint32_t(sh.glyphs.size()));
    std::vector<int> gl;
    for (size_t k = 0; k < sh.glyphs.size(); ++k) gl.push_back(W.label());
    // The count and offsets are written by hand here but have the same layout as table produces.
    for (int l : gl) W.ref(l);
    for (size_t k = 0; k < sh.glyphs.size(); ++k) {
      const GlyphInfo& g = sh.glyphs[k];
      W.place(gl[k]);
      W.u16(g.code);
      W.i16(g.x);
      W.i16(g.y);
      W.i16(g.width);
      W.i16(g.height);
      W.i16(g.shift);
      W.i16(g.x_offset);
      W.i16(g.y_offset);
      W.i16(int(g.kerning.size()));
      for (auto& [c, a] : g.kerning) {
        W.u16(c);
        W.i16(a);
      }
      // Kerning lists differ in length, so each glyph is aligned at its end to let the next one
      // start aligned.
      W.align();
    }
  }
  end_chunk();
}

void Build::path() {
  if (paths.empty()) return;
  begin_chunk(TAG_PATH);
  int n = SlotCount(paths);
  auto pl = Labels(W, paths, n);
  table(n, [&](int k) { return pl[size_t(k)]; });
  for (auto& [i, p] : paths) {
    W.place(pl[size_t(i)]);
    S.ref(W, p->name);
    W.u32(uint32_t(p->kind));
    W.u32(p->closed ? 1 : 0);
    W.u32(uint32_t(p->precision));
    W.u32(uint32_t(p->points.size()));
    for (const PathPoint& pt : p->points) {
      W.f32(pt.x);
      W.f32(pt.y);
      W.f32(pt.speed);
    }
  }
  end_chunk();
}

// The last entry added with an index takes its slot; slots without one are empty.
template <typename T>
std::vector<const T*> SeqSlots(const std::deque<T>& entries) {
  std::vector<const T*> slots;
  for (const T& e : entries) {
    // Curves, sequences and particle assets do not pass through IndexTable, so the rules are
    // looser: a negative index is skipped and a repeat replaces the earlier entry. Indices 0 and 2
    // give three slots with a null in the middle.
    if (e.index < 0) continue;
    if (size_t(e.index) >= slots.size()) slots.resize(size_t(e.index) + 1, nullptr);
    slots[size_t(e.index)] = &e;
  }
  return slots;
}

void Build::acrv() {
  if (B.m_curves.empty()) return;
  begin_chunk(TAG_ACRV);
  WriteAcrvBody(W, S, SeqSlots(B.m_curves));
  end_chunk();
}

void Build::seqn() {
  if (B.m_sequences.empty()) return;
  begin_chunk(TAG_SEQN);
  WriteSeqnBody(W, S, SeqSlots(B.m_sequences));
  end_chunk();
}

void Build::psem() {
  if (B.m_particle_emitters.empty()) return;
  begin_chunk(TAG_PSEM);
  WritePsemBody(W, S, SeqSlots(B.m_particle_emitters));
  end_chunk();
}

void Build::psys() {
  if (B.m_particle_systems.empty()) return;
  begin_chunk(TAG_PSYS);
  WritePsysBody(W, S, SeqSlots(B.m_particle_systems));
  end_chunk();
}

void Build::uilr() {
  if (B.m_ui_layers.empty()) return;
  begin_chunk(TAG_UILR);
  WriteUilrBody(W, S, B.m_ui_layers);
  end_chunk();
}

void Build::gmen() {
  if (B.m_game_end.empty()) return;
  begin_chunk(TAG_GMEN);
  list_of_ints(B.m_game_end);
  end_chunk();
}

void Build::tmln() {
  if (timelines.empty()) return;
  begin_chunk(TAG_TMLN);
  int n = SlotCount(timelines);
  auto tl = Labels(W, timelines, n);
  table(n, [&](int k) { return tl[size_t(k)]; });
  for (auto& [i, t] : timelines) {
    W.place(tl[size_t(i)]);
    S.ref(W, t->name);
    W.i32(int32_t(t->moments.size()));
    std::vector<int> actions;
    // The moment list comes first as pairs of time and offset, and the action records follow it.
    // actions runs parallel to the moments, with -1 for a moment without code, whose offset is 0.
    for (const Moment& m : t->moments) {
      W.i32(m.time);
      if (m.code < 0) {
        actions.push_back(-1);
        W.u32(0);
      } else {
        actions.push_back(W.label());
        W.ref(actions.back());
      }
    }
    // Each moment's action list: one action record carrying the code index.
    for (size_t k = 0; k < t->moments.size(); ++k) {
      if (actions[k] < 0) continue;
      W.place(actions[k]);
      W.u32(1);
      int action = W.label();
      W.ref(action);
      W.place(action);
      // The code index sits at a fixed offset in the action record, and the fields before it are
      // left zero.
      W.zeros(ACTION_CODE_INDEX);
      W.i32(t->moments[k].code);
    }
  }
  end_chunk();
}

void Build::objt() {
  if (objects.empty()) return;
  begin_chunk(TAG_OBJT);
  int n = SlotCount(objects);
  auto ol = Labels(W, objects, n);
  table(n, [&](int k) { return ol[size_t(k)]; });
  for (auto& [i, o] : objects) {
    W.place(ol[size_t(i)]);
    S.ref(W, o->name);
    W.i32(o->sprite);
    W.u32(o->visible);
    W.u32(o->managed);
    W.u32(o->solid);
    W.i32(o->depth);
    W.u32(o->persistent);
    W.i32(o->parent);
    W.i32(o->mask);
    W.u32(0);       // uses physics
    W.u32(0);       // sensor
    W.i32(1);       // shape: box
    W.f32(0.5f);    // density
    W.f32(0.1f);    // restitution
    W.i32(0);       // collision group
    W.f32(0.1f);    // linear damping
    W.f32(0.1f);    // angular damping
    W.i32(0);       // vertex count
    W.f32(0.2f);    // friction
    W.u32(1);       // awake
    W.u32(0);       // kinematic
    W.u32(OBJT_EVENT_TYPE_COUNT);
    std::vector<int> type_lists;
    // There is a list for every event type, also the unused ones, because the type is the position
    // in this outer table. A type without events gets a list with a count of 0.
    for (uint32_t t = 0; t < OBJT_EVENT_TYPE_COUNT; ++t) {
      type_lists.push_back(W.label());
      W.ref(type_lists.back());
    }
    for (uint32_t t = 0; t < OBJT_EVENT_TYPE_COUNT; ++t) {
      std::vector<const Event*> evs;
      for (const Event& e : o->events)
        if (uint32_t(e.type) == t) evs.push_back(&e);
      // Sorted by number so that the output does not depend on the order events were added.
      // validate allows each type and number once, so there are no ties for the unstable sort to
      // reorder.
      std::sort(evs.begin(), evs.end(), [](const Event* a, const Event* b) { return a->number < b->number; });
      W.place(type_lists[t]);
      std::vector<int> el;
      for (size_t k = 0; k < evs.size(); ++k) el.push_back(W.label());
      table(int(el.size()), [&](int k) { return el[size_t(k)]; });
      for (size_t k = 0; k < evs.size(); ++k) {
        W.place(el[k]);
        W.i32(evs[k]->number);
        W.u32(1);
        int action = W.label();
        W.ref(action);
        W.place(action);
        W.zeros(ACTION_CODE_INDEX);
        W.i32(evs[k]->code);
      }
    }
  }
  end_chunk();
}

void Build::room() {
  if (rooms.empty()) return;
  begin_chunk(TAG_ROOM);
  int n = SlotCount(rooms);
  auto rl = Labels(W, rooms, n);
  table(n, [&](int k) { return rl[size_t(k)]; });
  // Placed directly after the table and before the first room record, so it lies inside the chunk
  // but outside every record. Any number of references can point to it.
  empty_list = W.label();
  W.place(empty_list);
  W.u32(0);
  for (auto& [ri, r] : rooms) {
    const RoomData& rd = room_data.at(ri);
    int views = W.label(), insts = W.label(), order = W.label(), layers = W.label();
    W.place(rl[size_t(ri)]);
    S.ref(W, r->name);
    S.ref(W, r->caption);
    W.i32(r->width);
    W.i32(r->height);
    W.i32(r->speed);
    W.u32(r->persistent);
    W.zeros(8);
    W.i32(r->creation_code);
    bool any_view = false;
    for (const View& v : r->views) any_view = any_view || v.enabled;
    uint32_t flags = ROOM_RECORD_VERSION << ROOM_VERSION_SHIFT;
    // An explicit setting wins in either direction. When it is absent, views are switched on if at
    // least one view of the room is enabled.
    if (r->views_enabled.value_or(any_view)) flags |= ROOM_FLAG_VIEWS_ENABLED;
    if (r->view_clear) flags |= ROOM_FLAG_VIEW_CLEAR;
    // This bit is inverted: it is set when the display is not to be cleared.
    if (!r->clear_display) flags |= ROOM_FLAG_NO_DISPLAY_CLEAR;
    W.u32(flags);
    W.ref(empty_list);
    W.ref(views);
    W.ref(insts);
    W.ref(empty_list);
    W.ref(order);
    W.u32(r->physics);
    W.zeros(16);
    W.f32(r->gravity_x);
    W.f32(r->gravity_y);
    W.f32(r->pixels_to_metres);
    W.ref(layers);
    // The label is made only when there are sequences, and the same condition guards the place
    // call further down. The two must stay in step.
    int seqs = r->sequences.empty() ? empty_list : W.label();
    W.ref(seqs);
    // views
    W.place(views);
    std::vector<int> vl;
    for (size_t k = 0; k < r->views.size(); ++k) vl.push_back(W.label());
    table(int(vl.size()), [&](int k) { return vl[size_t(k)]; });
    for (size_t k = 0; k < r->views.size(); ++k) {
      const View& v = r->views[k];
      W.place(vl[k]);
      W.u32(v.enabled);
      for (int x : {v.x, v.y, v.width, v.height, v.port_x, v.port_y, v.port_width, v.port_height, v.border_x,
                    v.border_y, v.speed_x, v.speed_y, v.follow})
        W.i32(x);
    }
    // instances
    W.place(insts);
    std::vector<int> il;
    for (size_t k = 0; k < r->instances.size(); ++k) il.push_back(W.label());
    table(int(il.size()), [&](int k) { return il[size_t(k)]; });
    for (size_t k = 0; k < r->instances.size(); ++k) {
      const Instance& in = r->instances[k];
      W.place(il[k]);
      W.i32(in.x);
      W.i32(in.y);
      W.i32(in.object);
      W.i32(rd.ids[k]);
      W.i32(in.creation_code);
      W.f32(in.scale_x);
      W.f32(in.scale_y);
      W.f32(in.image_speed);
      W.i32(in.frame);
      W.u32(in.colour);
      W.f32(in.angle);
      W.i32(in.pre_creation_code);
    }
    W.place(order);
    // Holds instance ids, not positions, either in the explicit order or as the instances were
    // added.
    list_of_ints(rd.order);
    if (!r->sequences.empty()) {
      W.place(seqs);
      list_of_ints(r->sequences);
    }
    // layers
    std::vector<const Layer*> ls;
    for (const Layer& l : rd.layers) ls.push_back(&l);
    W.place(layers);
    std::vector<int> ll;
    for (size_t k = 0; k < ls.size(); ++k) ll.push_back(W.label());
    table(int(ll.size()), [&](int k) { return ll[size_t(k)]; });
    for (size_t k = 0; k < ls.size(); ++k) {
      const Layer& l = *ls[k];
      W.place(ll[k]);
      S.ref(W, l.name);
      W.i32(l.id);
      W.i32(l.kind);
      W.i32(l.depth);
      W.f32(l.x);
      W.f32(l.y);
      W.f32(l.hspeed);
      W.f32(l.vspeed);
      W.i32(l.visible);
      W.i32(l.effect_enabled ? 1 : 0);
      if (l.effect_type.empty()) W.u32(0);  // no effect
      else S.ref(W, l.effect_type);
      W.i32(int32_t(l.effect_values.size()));
      // Each number is an entry: kind 0 (a number written as text), name, value.
      for (size_t e = 0; e < l.effect_values.size(); ++e) {
        const LayerEffectValue& v = l.effect_values[e];
        W.i32(0);
        S.ref(W, v.parameter);
        char text[32];
        // Nine significant digits are enough to get the same float back from the text. A text
        // supplied by the caller takes precedence, so its exact spelling is kept.
        std::snprintf(text, sizeof text, "%.9g", double(v.value));
        const bool given = e < l.effect_texts.size() && !l.effect_texts[e].empty();
        S.ref(W, given ? l.effect_texts[e] : std::string(text));
      }
      switch (l.kind) {
        case LAYER_BACKGROUND:
          W.i32(l.bg_visible);
          W.i32(l.bg_foreground);
          W.i32(l.bg_sprite);
          W.i32(l.bg_htiled);
          W.i32(l.bg_vtiled);
          W.i32(l.bg_stretch);
          W.u32(l.bg_colour);
          W.f32(l.bg_frame);
          W.f32(l.bg_speed);
          W.i32(l.bg_speed_type);
          break;
        case LAYER_INSTANCES:
          list_of_ints(l.instances);
          break;
        case LAYER_ASSETS: {
          // Each empty list uses the shared label, so only lists with content get a label and a
          // block of their own. The blocks must follow in code that tests the same emptiness.
          int tiles = l.tiles.empty() ? empty_list : W.label();
          int sprs = l.sprites.empty() ? empty_list : W.label();
          int seqs = l.sequences.empty() ? empty_list : W.label();
          int parts = l.particles.empty() ? empty_list : W.label();
          W.ref(tiles);
          W.ref(sprs);
          W.ref(seqs);
          W.ref(parts);
          W.ref(empty_list);
          if (!l.tiles.empty()) {
            W.place(tiles);
            std::vector<int> tl;
            for (size_t j = 0; j < l.tiles.size(); ++j) tl.push_back(W.label());
            table(int(tl.size()), [&](int j) { return tl[size_t(j)]; });
            for (size_t j = 0; j < l.tiles.size(); ++j) {
              const LayerTile& t = l.tiles[j];
              W.place(tl[j]);
              for (int x : {t.x, t.y, t.sprite, t.left, t.top, t.width, t.height, t.depth, t.id}) W.i32(x);
              W.f32(t.scale_x);
              W.f32(t.scale_y);
              W.u32(t.colour);
            }
          }
          // Sprites and sequences on an asset layer have the same record layout, so one writer
          // serves both. An empty list returns early, because its label is the shared one and is
          // already placed.
          auto spriteRecords = [&](const std::vector<LayerSprite>& list, int label) {
            if (list.empty()) return;
            W.place(label);
            std::vector<int> sl;
            for (size_t j = 0; j < list.size(); ++j) sl.push_back(W.label());
            table(int(sl.size()), [&](int j) { return sl[size_t(j)]; });
            for (size_t j = 0; j < list.size(); ++j) {
              const LayerSprite& s = list[j];
              W.place(sl[j]);
              S.ref(W, s.name);
              W.i32(s.sprite);
              W.i32(s.x);
              W.i32(s.y);
              W.f32(s.scale_x);
              W.f32(s.scale_y);
              W.u32(s.colour);
              W.f32(s.image_speed);
              W.i32(s.speed_type);
              W.f32(s.frame);
              W.f32(s.angle);
            }
          };
          spriteRecords(l.sprites, sprs);
          spriteRecords(l.sequences, seqs);
          if (!l.particles.empty()) {
            W.place(parts);
            std::vector<int> pl;
            for (size_t j = 0; j < l.particles.size(); ++j) pl.push_back(W.label());
            table(int(pl.size()), [&](int j) { return pl[size_t(j)]; });
            for (size_t j = 0; j < l.particles.size(); ++j) {
              const LayerParticles& p = l.particles[j];
              W.place(pl[j]);
              S.ref(W, p.name);
              W.i32(p.handle);
              W.i32(p.asset);
              W.i32(p.x);
              W.i32(p.y);
              W.f32(p.scale_x);
              W.f32(p.scale_y);
              W.u32(p.colour);
              W.f32(p.angle);
            }
          }
          break;
        }
        case LAYER_TILEMAP: {
          W.i32(l.tileset);
          W.i32(l.map_width);
          W.i32(l.map_height);
          // Runs: equal neighbours become repeat runs, the rest literal runs.
          size_t k2 = 0, total = l.cells.size();
          while (k2 < total) {
            // The run stops at the longest length the count bits can hold; a longer stretch of
            // equal cells continues as another run. The cells 5 5 5 7 8 give a repeat run of three
            // and then a literal run of two.
            size_t run = 1;
            while (k2 + run < total && run < TILE_RUN_MAX_REPEAT && l.cells[k2 + run] == l.cells[k2]) ++run;
            if (run >= 2) {
              // The byte stores the length minus one beside the repeat flag, so three equal cells
              // are written as flag | 2. A literal run below stores its length unchanged.
              W.u8(uint8_t(TILE_RUN_REPEAT | (run - 1)));
              W.u32(l.cells[k2]);
              k2 += run;
              continue;
            }
            size_t lit = 0;
            // The literal run ends just before two equal neighbours, which the next pass then
            // writes as a repeat run: 7 9 9 gives a literal 7 and a repeat of two.
            while (k2 + lit < total && lit < TILE_RUN_MAX_LITERAL &&
                   !(k2 + lit + 1 < total && l.cells[k2 + lit + 1] == l.cells[k2 + lit]))
              ++lit;
            // At least one cell has to be consumed in each pass, or the loop would not advance.
            if (lit == 0) lit = 1;
            W.u8(uint8_t(lit));
            for (size_t j = 0; j < lit; ++j) W.u32(l.cells[k2 + j]);
            k2 += lit;
          }
          // Runs mix single bytes with 32-bit cells, so the end can fall anywhere. The next record
          // needs an aligned start.
          W.align();
          break;
        }
        default:
          // Path and effect layers have nothing beyond the common fields above. Unknown kinds do
          // not get this far, since validate_rooms refuses them.
          break;
      }
    }
  }
  end_chunk();
}

void Build::embi() {
  if (B.m_embedded.empty()) return;
  begin_chunk(TAG_EMBI);
  W.u32(EMBI_VERSION_VALUE);
  W.u32(uint32_t(B.m_embedded.size()));
  for (size_t i = 0; i < B.m_embedded.size(); ++i) {
    S.ref(W, B.m_embedded[i].name);
    W.ref(items[size_t(item_of.at({3, int(i)}))].label);
  }
  end_chunk();
}

void Build::tpag() {
  if (items.empty()) return;
  begin_chunk(TAG_TPAG);
  table(int(items.size()), [&](int k) { return items[size_t(k)].label; });
  for (const PackItem& it : items) {
    W.place(it.label);
    // The position on the page comes first, then the crop size, the crop's offset within the
    // frame, the size again, and the full frame size. The drawn size equals the stored size
    // because pack does not scale images.
    W.i16(it.px);
    W.i16(it.py);
    W.i16(it.cw);
    W.i16(it.ch);
    W.i16(it.cx);
    W.i16(it.cy);
    W.i16(it.cw);
    W.i16(it.ch);
    W.i16(it.frame_w);
    W.i16(it.frame_h);
    W.i16(it.page);
    // The eleven 16-bit values take 22 bytes, so padding is needed before the next record.
    W.align();
  }
  end_chunk();
}

void Build::tgin() {
  begin_chunk(TAG_TGIN);
  W.u32(TGIN_VERSION_VALUE);
  int n = SlotCount(tgroups);
  auto gl = Labels(W, tgroups, n);
  table(n, [&](int k) { return gl[size_t(k)]; });
  for (auto& [g, grp] : tgroups) {
    W.place(gl[size_t(g)]);
    S.ref(W, grp->name);
    S.ref(W, grp->directory);
    S.ref(W, grp->extension);
    W.i32(grp->load_type);
    // The four lists are pages, sprites, fonts and tilesets, in that order. Pages appear by their
    // number across all groups. Embedded images are not listed.
    std::vector<int> lists[4];
    for (size_t p = 0; p < pages.size(); ++p)
      if (pages[p].group == g) lists[0].push_back(int(p));
    for (auto& [i, s] : sprites)
      if (group_index(s->group, "") == g) lists[1].push_back(i);
    for (auto& [i, f] : fonts)
      if (group_index(f->group, "") == g) lists[2].push_back(i);
    for (auto& [i, t] : tilesets)
      if (group_index(t->group, "") == g) lists[3].push_back(i);
    int ll[4];
    for (int k = 0; k < 4; ++k) {
      ll[k] = W.label();
      W.ref(ll[k]);
    }
    for (int k = 0; k < 4; ++k) {
      W.place(ll[k]);
      list_of_ints(lists[k]);
    }
  }
  end_chunk();
}

void Build::codechunk() {
  if (code.empty()) return;
  begin_chunk(TAG_CODE);
  auto cl = Labels(W, code, code_count);
  table(code_count, [&](int k) { return cl[size_t(k)]; });
  std::map<int, uint32_t> position_fields;
  for (auto& [i, c] : code) {
    W.place(cl[size_t(i)]);
    S.ref(W, c->name);
    auto a = assembled.find(i);
    if (a == assembled.end()) {
      // A row without bytecode has only its name; the rest of the entry is zero, so it keeps the
      // same size as the others.
      W.zeros(CODE_ENTRY_SIZE - 4);
      continue;
    }
    const Assembly& code_of = a->second;
    W.u32(uint32_t(code_of.code.size()));
    W.u16(uint16_t(code_of.locals));
    // Two values share one 16-bit word: the argument count in the low 13 bits and the flags in the
    // top 3. Two arguments with flags 1 give 0x2002.
    W.u16(uint16_t((code_of.args & 0x1FFF) | (code_of.flags & 7) << 13));
    // The bytecode is written after all entries, so the place of the field is noted here and
    // patched below.
    position_fields[i] = W.pos();
    W.u32(0);  // bytecode position, relative to this field
    W.u32(0);  // start offset
  }
  // The bytecode follows the entries; variable and function operands are chained
  // by file offset for the VARI and FUNC chunks, string operands patched with the
  // string table's order.
  for (auto& [i, a] : assembled) {
    W.align(4);
    const uint32_t at = W.pos();
    // The distance is counted from the field itself: a field at 1000 and bytecode at 1400 store
    // 400. The difference stays the same wherever the chunk lies in the file.
    W.patch_u32(position_fields[i], at - position_fields[i]);
    W.bytes(a.code.data(), a.code.size());
    for (const BytecodeReference& r : a.variables) {
      // Names are listed when first met, walking the code rows by index. That makes the order of
      // undeclared names in VARI and FUNC repeatable, which the sorted map alone would not tie to
      // use.
      if (!variable_uses.count(r.name)) variable_order.push_back(r.name);
      variable_uses[r.name].push_back(at + r.offset);
    }
    for (const BytecodeReference& r : a.functions) {
      if (!function_uses.count(r.name)) function_order.push_back(r.name);
      function_uses[r.name].push_back(at + r.offset);
    }
    for (const BytecodeReference& r : a.strings) {
      // Registers the text now, so that strg finds it in the pool. The operand itself can only be
      // filled in there.
      S.entry(W, r.name);
      string_operands.push_back({at + r.offset, r.name});
    }
  }
  end_chunk();
}

// Threads the operand words of one name into a chain: each holds the distance to
// the next (VARI keeps the reference flags in bits 28-31). The first offset.
uint32_t Chain(Writer& w, const std::vector<uint32_t>& uses, bool keep_flags) {
  for (size_t k = 0; k < uses.size(); ++k) {
    // Operands at 100, 140 and 200 store 40, 60 and 0, and the function returns 100. The last link
    // is 0. The bytecode must already be in the buffer, as its words are read and overwritten in
    // place.
    const uint32_t distance = k + 1 < uses.size() ? uses[k + 1] - uses[k] : 0;
    uint32_t word = 0;
    std::memcpy(&word, w.buf.data() + uses[k], 4);
    w.patch_u32(uses[k], keep_flags ? (word & 0xF0000000u) | (distance & 0x0FFFFFFFu) : distance);
  }
  return uses.empty() ? 0 : uses[0];
}

void Build::vari() {
  std::vector<std::string> names;
  // Declared variables come first, in index order, so their position equals their index. Names
  // that only the bytecode uses are added after them, each once.
  for (auto& [i, v] : variables) names.push_back(v->text);
  for (const std::string& n : variable_order) {
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  if (names.empty()) return;
  begin_chunk(TAG_VARI);
  W.u32(uint32_t(names.size()));
  W.u32(uint32_t(names.size()));
  W.u32(0);
  for (const std::string& n : names) {
    S.ref(W, n);
    W.zeros(8);
    auto uses = variable_uses.find(n);
    if (uses == variable_uses.end()) {
      // A declared name that no bytecode uses keeps its place, with a zero count and a zero first
      // offset.
      W.zeros(8);
      continue;
    }
    W.u32(uint32_t(uses->second.size()));
    // The first occurrence is given 4 bytes before its operand word.
    W.u32(Chain(W, uses->second, true) - 4);
  }
  end_chunk();
}

void Build::func() {
  std::vector<std::string> names;
  for (auto& [i, f] : functions) names.push_back(f->text);
  for (const std::string& n : function_order) {
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  if (names.empty()) return;
  begin_chunk(TAG_FUNC);
  W.u32(uint32_t(names.size()));
  for (const std::string& n : names) {
    S.ref(W, n);
    auto uses = function_uses.find(n);
    if (uses == function_uses.end()) {
      // Unused functions are zero after the name. For used ones, the offset below is that of the
      // operand word itself, without the 4-byte step back that VARI applies.
      W.zeros(FUNC_ENTRY_SIZE - 4);
      continue;
    }
    W.u32(uint32_t(uses->second.size()));
    W.u32(Chain(W, uses->second, false));
  }
  end_chunk();
}

// Must follow every chunk that refers to a string, because the pool has to be complete when its
// texts are placed. The table lists declared strings first, so their position equals their index,
// and then the remaining texts in pool order.
void Build::strg() {
  begin_chunk(TAG_STRG);
  std::vector<int> table_labels;
  std::set<std::string> explicit_texts;
  for (auto& [i, s] : strings) {
    // Declared strings may repeat. Equal texts share one label, so both table positions lead to
    // the same stored text and it is written only once.
    table_labels.push_back(S.entry(W, s->text));
    explicit_texts.insert(s->text);
  }
  for (const std::string& t : S.order())
    if (!explicit_texts.count(t)) table_labels.push_back(S.entry(W, t));
  table(int(table_labels.size()), [&](int k) { return table_labels[size_t(k)]; });
  // String operands of bytecode hold their text's position in this table.
  for (const auto& [at, text] : string_operands) {
    const int label = S.entry(W, text);
    // When a declared text repeats, more than one position matches and the last one stays in the
    // operand. Either position leads to the same text.
    for (size_t k = 0; k < table_labels.size(); ++k) {
      if (table_labels[k] == label) W.patch_u32(at, uint32_t(k));
    }
  }
  for (const std::string& t : S.order()) {
    W.place(S.entry(W, t));
    // The length does not count the terminating zero that follows the text.
    W.u32(uint32_t(t.size()));
    W.bytes(t.data(), t.size());
    W.u8(0);
    W.align();
  }
  end_chunk();
}

void Build::txtr() {
  if (pages.empty()) return;
  begin_chunk(TAG_TXTR);
  table(int(pages.size()), [&](int k) { return pages[size_t(k)].label; });
  for (Page& p : pages) {
    const TextureGroup* g = tgroups.at(p.group);
    bool external = g->load_type != TEXGROUP_DEFAULT;
    W.place(p.label);
    W.u32(0);
    W.u32(0);
    // Pages of any other load type are stored outside the data file, so both their size and their
    // offset are 0. Width, height and the page's number in its group are still recorded.
    W.u32(external ? 0 : uint32_t(p.bytes.size()));
    W.u32(uint32_t(p.width));
    W.u32(uint32_t(p.height));
    W.u32(uint32_t(p.index_in_group));
    if (external) W.u32(0);
    else W.ref(p.data_label);
  }
  for (Page& p : pages) {
    const TextureGroup* g = tgroups.at(p.group);
    if (g->load_type != TEXGROUP_DEFAULT) {
      // For a group "ui" with extension ".png", the first page becomes "ui_0.png". The number is
      // the one in the page record above, so the file can be found from the record.
      std::string file = g->name + "_" + std::to_string(p.index_in_group) + g->extension;
      out.side_files.push_back({g->directory.empty() ? file : g->directory + "/" + file, p.bytes});
      continue;
    }
    W.place(p.data_label);
    W.bytes(p.bytes.data(), p.bytes.size());
    W.align();
  }
  end_chunk();
}

void Build::audo() {
  // Group 0 in this file; every other group in its own FORM/AUDO file.
  std::map<int, std::vector<int>> per_group;
  for (auto& [i, s] : sounds)
    if (sound_entry.at(i) >= 0) per_group[s->group].push_back(i);
  // Only groups with stored sounds appear here. A group without any gets no side file, and without
  // sounds in group 0 the data file has no AUDO chunk.
  for (auto& [g, list] : per_group) {
    if (g == 0) {
      begin_chunk(TAG_AUDO);
      std::vector<int> el;
      for (size_t k = 0; k < list.size(); ++k) el.push_back(W.label());
      table(int(el.size()), [&](int k) { return el[size_t(k)]; });
      for (size_t k = 0; k < list.size(); ++k) {
        const std::vector<uint8_t>& data = sound_data.at(list[k]);
        W.place(el[k]);
        W.u32(uint32_t(data.size()));
        W.bytes(data.data(), data.size());
        W.align();
      }
      end_chunk();
    } else {
      // Uses its own writer, so offsets and labels count from the start of the side file. Labels
      // of W have no meaning in it.
      Writer gw;
      gw.u32(TAG_FORM);
      gw.u32(0);
      gw.u32(TAG_AUDO);
      gw.u32(0);
      std::vector<int> el;
      for (size_t k = 0; k < list.size(); ++k) el.push_back(gw.label());
      gw.u32(uint32_t(el.size()));
      for (int l : el) gw.ref(l);
      for (size_t k = 0; k < list.size(); ++k) {
        const std::vector<uint8_t>& data = sound_data.at(list[k]);
        gw.place(el[k]);
        gw.u32(uint32_t(data.size()));
        gw.bytes(data.data(), data.size());
        gw.align();
      }
      if (!gw.resolve()) throw BuildError("internal fault: unplaced label in an audio group file");
      // Both lengths are filled in at the end: the FORM length leaves out its 8-byte header, and
      // the AUDO length leaves out both headers, 16 bytes.
      gw.patch_u32(4, uint32_t(gw.buf.size() - 8));
      gw.patch_u32(12, uint32_t(gw.buf.size() - 16));
      out.side_files.push_back({agroups.at(g)->file, std::move(gw.buf)});
    }
  }
}

// The calls follow the file's chunk order, and some of them depend on it. codechunk must precede
// vari, func and strg, which patch its bytecode, and strg must come after the last chunk that uses
// a string. A new chunk with strings has to go before strg.
BuildOutput Build::run() {
  validate();
  pack();
  W.u32(TAG_FORM);
  W.u32(0);
  gen8();
  optn();
  extn();
  sond();
  agrp();
  sprt();
  bgnd();
  path();
  scpt();
  glob();
  gmen();
  shdr();
  feds();
  font();
  tmln();
  acrv();
  seqn();
  psem();
  psys();
  uilr();
  objt();
  room();
  embi();
  tpag();
  tgin();
  codechunk();
  out.debug_side_file = WriteDebugSideFile(assembled, code_count);
  vari();
  func();
  strg();
  txtr();
  audo();
  // Offsets and lengths are 32-bit words, so a larger file could not be described. The test comes
  // before the FORM length is narrowed to 32 bits.
  if (W.buf.size() > 0xFFFFFFF0ull) throw BuildError("the data file would exceed 4 GiB");
  // Fills in the references once all chunks are written and every position is known. A failure
  // here means a label was referred to and not placed, which is an error in the chunk code and not
  // in the game's assets.
  if (!W.resolve()) throw BuildError("internal fault: unplaced label");
  W.patch_u32(4, uint32_t(W.buf.size() - FORM_HEADER_SIZE));
  // Moves the buffer out, which leaves W empty. This is why a Build object runs only once.
  out.data = std::move(W.buf);
  return std::move(out);
}

}  // namespace

BuildOutput GameFileBuilder::build_all() const {
  // Each call starts from a new Build, so the builder is not changed and can be built again, for
  // instance after more assets were added.
  Build b(*this);
  return b.run();
}

bool GameFileBuilder::try_build(BuildOutput& out, std::string& error) const {
  try {
    // out is assigned only when the whole build succeeds, so a failed one leaves the caller's
    // value alone. Only BuildError becomes a message; other exceptions pass through.
    out = build_all();
    return true;
  } catch (const BuildError& e) {
    error = e.what();
    return false;
  }
}

VectorArt VectorPolygon(const std::vector<std::pair<float, float>>& points, uint32_t rgba) {
  VectorArt a;
  a.fills.push_back(rgba);
  VectorPart p;
  p.fill = 0;
  const size_t n = points.size();
  // The bounds start at the first point. Starting from the defaults of VectorArt would let those
  // values take part in the minimum and maximum.
  if (n >= 3) {
    a.min_x = a.max_x = points[0].first;
    a.min_y = a.max_y = points[0].second;
  }
  float cx = 0, cy = 0;
  for (const auto& [x, y] : points) {
    p.vertices.push_back(x);
    p.vertices.push_back(y);
    // The centre is the average of the corners, not of the area. It is only used to decide which
    // way the normals point.
    cx += x / float(n), cy += y / float(n);
    a.min_x = std::min(a.min_x, x), a.max_x = std::max(a.max_x, x);
    a.min_y = std::min(a.min_y, y), a.max_y = std::max(a.max_y, y);
  }
  // A fan from the first corner: four points give the triangles 0 1 2 and 0 2 3. This fills the
  // outline exactly when the polygon is convex. Indices are 16-bit, which limits the number of
  // points.
  for (size_t k = 1; k + 1 < n; ++k) p.triangles.insert(p.triangles.end(), {0, uint16_t(k), uint16_t(k + 1)});
  for (size_t k = 0; k < n; ++k) {
    // The modulo joins the last corner to the first, so four points give the edges 0-1, 1-2, 2-3
    // and 3-0.
    p.edges.insert(p.edges.end(), {uint16_t(k), uint16_t((k + 1) % n)});
    // Away from the centre, one unit long.
    const float dx = points[k].first - cx, dy = points[k].second - cy;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A corner that coincides with the centre has no direction, so its normal is 0, 0 instead of
    // the result of a division by zero.
    p.normals.push_back(len > 0 ? dx / len : 0);
    p.normals.push_back(len > 0 ? dy / len : 0);
  }
  // Fewer than three points enclose no area, so the art is returned with its fill colour but
  // without a part.
  if (n >= 3) a.parts.push_back(std::move(p));
  return a;
}

}  // namespace orvbuild
