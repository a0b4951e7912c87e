// JSON description -> GameFileBuilder.
#include "tools/builder/description.h"

#include <json-c/json.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>

#include "tools/builder/audio.h"
#include "tools/builder/image.h"

namespace orvbuild {

namespace {

using J = json_object*;
using namespace gamedata;

// Gives the ending of the "must be ..., not ..." messages. json-c represents JSON null as a null
// pointer and json_object_get_type() answers json_type_null for it, so a null array element can be
// passed in here. The final return covers a value outside the enum.
const char* TypeName(J v) {
  switch (json_object_get_type(v)) {
    case json_type_null: return "null";
    case json_type_boolean: return "a boolean";
    case json_type_double: return "a number";
    case json_type_int: return "an integer";
    case json_type_object: return "an object";
    case json_type_array: return "an array";
    case json_type_string: return "a text";
  }
  return "?";
}

// The table of these serves two places: Read() collects the names of the listed kinds for
// references, and Obj::ref() takes the singular from it for its message. A list without a row,
// such as "strings" or "variables", can't be referred to by name.
struct Kind {
  const char* key;       // top-level list
  const char* singular;  // in messages
};
const Kind kKinds[] = {
    {"code", "code row"},      {"scripts", "script"},       {"texture_groups", "texture group"},
    {"sprites", "sprite"},     {"tilesets", "tileset"},     {"fonts", "font"},
    {"shaders", "shader"},     {"audio_groups", "audio group"}, {"sounds", "sound"},
    {"extensions", "extension"}, {"objects", "object"},     {"rooms", "room"},
    {"paths", "path"},         {"timelines", "time line"},
    {"particle_emitters", "particle emitter"}, {"particle_systems", "particle system"},
};

// Read() refuses a top-level field that is not here. A new list needs its key in this array, and a
// row in kKinds as well if other entries are to name its entries.
const char* const kTopKeys[] = {"header",  "options", "code",   "scripts", "globals",        "strings",
                                "variables", "functions", "texture_groups", "sprites", "tilesets",
                                "fonts",   "shaders", "audio_groups", "sounds", "extensions", "objects",
                                "rooms",   "paths",   "timelines", "game_end", "particle_emitters",
                                "particle_systems"};

// Event names for the "type" field of an object's event, matched exactly and with case, so
// "create" is refused. An event without a row can still be given by its number.
struct EventName {
  const char* name;
  int type;
};
const EventName kEvents[] = {
    {"Create", EV_CREATE},     {"Destroy", EV_DESTROY},     {"Alarm", EV_ALARM},
    {"Step", EV_STEP},         {"Collision", EV_COLLISION}, {"Keyboard", EV_KEYBOARD},
    {"Mouse", EV_MOUSE},       {"Other", EV_OTHER},         {"Draw", EV_DRAW},
    {"KeyPress", EV_KEYPRESS}, {"KeyRelease", EV_KEYRELEASE}, {"CleanUp", EV_CLEANUP},
    {"Gesture", EV_GESTURE},   {"PreCreate", EV_PRECREATE},
};

// State shared by one load: how messages name the source, where relative files are looked up, the
// builder being filled and the name table. An Obj keeps a reference to it, so it must outlive
// them; LoadDescriptionText() holds it on the stack around Read().
class Ctx {
 public:
  Ctx(std::string file, std::string dir, GameFileBuilder& b) : m_file(std::move(file)), m_dir(std::move(dir)), B(b) {}

  // Errors in the description's contents leave through here as a BuildError reading "file: entry:
  // reason", which LoadDescriptionText() turns into a false return. Because it is [[noreturn]],
  // methods that return a value can end in a call to it.
  [[noreturn]] void fail(const std::string& entry, const std::string& reason) const {
    throw BuildError(m_file + ": " + entry + ": " + reason);
  }
  // With m_dir "data", "a.png" becomes "data/a.png", while "/tmp/a.png" is left as it is. An empty
  // m_dir leaves the path relative to the working directory.
  std::string path(const std::string& p) const {
    if (p.empty() || p[0] == '/' || m_dir.empty()) return p;
    return m_dir + "/" + p;
  }

  const std::string m_file, m_dir;
  GameFileBuilder& B;
  // Filled by Read() before the lists themselves are read. A kind without entries has no inner map
  // at all, which Obj::ref() has to allow for.
  std::map<std::string, std::map<std::string, int>> names;  // list key -> name -> index
};

// One JSON object with the entry name used in messages.
class Obj {
 public:
  // The type is checked at once because the other methods treat m_o as an object without a further
  // test. A null element arrives as a null pointer and is reported as "null". The Obj only borrows
  // m_o; the tree belongs to whoever holds the root, so no Obj may be used after the root is
  // released.
  Obj(const Ctx& c, J o, std::string entry) : C(c), m_o(o), m_entry(std::move(entry)) {
    if (!json_object_is_type(o, json_type_object)) C.fail(m_entry, std::string("must be an object, not ") + TypeName(o));
  }
  const std::string& entry() const { return m_entry; }
  // Messages from here on use the new label. Callers start with a rough one and switch once the
  // entry's own name has been read.
  void rename(std::string e) { m_entry = std::move(e); }
  [[noreturn]] void fail(const std::string& reason) const { C.fail(m_entry, reason); }

  // Makes a misspelt field an error instead of a default that is used without notice. Only the
  // names are compared, so a field set to null must be a known one too.
  void keys(std::initializer_list<const char*> allowed) const {
    json_object_object_foreach(m_o, key, val) {
      (void)val;
      bool ok = false;
      for (const char* a : allowed) ok = ok || std::strcmp(a, key) == 0;
      if (!ok) fail(std::string("unknown field \"") + key + "\"");
    }
  }
  // An absent field and one set to null both give nullptr, since json-c stores null as a null
  // pointer. So "depth": null means the default depth, and need() reports a null field as missing.
  J get(const char* key) const {
    J v = nullptr;
    if (!json_object_object_get_ex(m_o, key, &v)) return nullptr;
    return v;
  }
  bool has(const char* key) const { return get(key) != nullptr; }
  J need(const char* key) const {
    J v = get(key);
    if (!v) fail(std::string("missing field \"") + key + "\"");
    return v;
  }
  // Also takes whole numbers that were written as doubles: 3.0 and 1e3 pass, 3.5 fails. The bound
  // of 9e15 lies just under 2^53 (about 9.007e15), below which a double holds whole numbers
  // exactly, so the cast loses nothing.
  int64_t integer(J v, const std::string& what) const {
    if (json_object_is_type(v, json_type_int)) return json_object_get_int64(v);
    if (json_object_is_type(v, json_type_double)) {
      double d = json_object_get_double(v);
      if (d == std::floor(d) && std::fabs(d) < 9e15) return int64_t(d);
    }
    fail(what + " must be an integer, not " + TypeName(v));
  }
  // The range is checked before the cast, so 2147483648 is refused instead of wrapping to a
  // negative number. A field that needs more than 31 bits has to use the overload above, which
  // returns 64 bits.
  int integer(const char* key, int def) const {
    J v = get(key);
    if (!v) return def;
    int64_t x = integer(v, std::string("field \"") + key + "\"");
    if (x < INT32_MIN || x > INT32_MAX) fail(std::string("field \"") + key + "\" is out of range");
    return int(x);
  }
  // need() throws when the field is absent, so the 0 handed on is never the result of a missing
  // field.
  int need_int(const char* key) const {
    need(key);
    return integer(key, 0);
  }
  double number(J v, const std::string& what) const {
    if (json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double))
      return json_object_get_double(v);
    fail(what + " must be a number, not " + TypeName(v));
  }
  // The default stands in for an absent or null field only; a value of the wrong type still fails.
  // The boolean and text versions work the same way.
  double number(const char* key, double def) const {
    J v = get(key);
    return v ? number(v, std::string("field \"") + key + "\"") : def;
  }
  bool boolean(const char* key, bool def) const {
    J v = get(key);
    if (!v) return def;
    if (!json_object_is_type(v, json_type_boolean))
      fail(std::string("field \"") + key + "\" must be true or false, not " + TypeName(v));
    return json_object_get_boolean(v) != 0;
  }
  std::string text(J v, const std::string& what) const {
    if (!json_object_is_type(v, json_type_string)) fail(what + " must be a text, not " + TypeName(v));
    return json_object_get_string(v);
  }
  std::string text(const char* key, const std::string& def) const {
    J v = get(key);
    return v ? text(v, std::string("field \"") + key + "\"") : def;
  }
  std::string need_text(const char* key) const { return text(need(key), std::string("field \"") + key + "\""); }
  // An array field (empty when absent).
  std::vector<J> array(const char* key) const {
    std::vector<J> out;
    J v = get(key);
    if (!v) return out;
    if (!json_object_is_type(v, json_type_array))
      fail(std::string("field \"") + key + "\" must be an array, not " + TypeName(v));
    // Null elements are kept as null pointers so that positions match the text; the method that
    // reads the element then reports them.
    for (size_t i = 0; i < json_object_array_length(v); ++i) out.push_back(json_object_array_get_idx(v, i));
    return out;
  }
  // A fixed-length array of numbers, or def when absent.
  std::vector<double> numbers(const char* key, std::vector<double> def) const {
    // The default also sets the required length: called with {0, 0}, this accepts exactly two
    // numbers. Callers index the result without looking at its size, so the default they pass must
    // have as many entries as they read.
    if (!has(key)) return def;
    std::vector<J> a = array(key);
    if (a.size() != def.size())
      fail(std::string("field \"") + key + "\" must hold " + std::to_string(def.size()) + " numbers");
    std::vector<double> out;
    for (J v : a) out.push_back(number(v, std::string("field \"") + key + "\""));
    return out;
  }

  // A reference to an asset of list `kind`: an index, or a name; absent gives def.
  int ref(J v, const char* kind, const std::string& what) const {
    // A name is looked up in the table Read() filled beforehand. That table keeps the first entry
    // when two share a name, so the reference goes to the earlier one.
    if (json_object_is_type(v, json_type_string)) {
      std::string n = json_object_get_string(v);
      auto k = C.names.find(kind);
      if (k != C.names.end()) {
        auto it = k->second.find(n);
        if (it != k->second.end()) return it->second;
      }
      // The plural key is the fallback wording in case kKinds has no row for the kind.
      const char* sing = kind;
      for (const Kind& kk : kKinds)
        if (std::strcmp(kk.key, kind) == 0) sing = kk.singular;
      fail(what + " names unknown " + sing + " \"" + n + "\"");
    }
    // An index is checked to fit an int but is not compared with the list, so -1, which many
    // callers use as the default, can also be written out.
    int64_t x = integer(v, what);
    if (x < INT32_MIN || x > INT32_MAX) fail(what + " is out of range");
    return int(x);
  }
  int ref(const char* key, const char* kind, int def) const {
    J v = get(key);
    return v ? ref(v, kind, std::string("field \"") + key + "\"") : def;
  }

  // "#RRGGBB" / "#RRGGBBAA" as 0xRRGGBBAA (alpha FF when absent), or an integer as is.
  uint32_t rgba(J v, const std::string& what) const {
    if (json_object_is_type(v, json_type_string)) {
      std::string s = json_object_get_string(v);
      bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
      // The cast keeps bytes above 127 inside the range isxdigit() is defined for. Once the digits
      // have passed, std::stoul() has no bad input left to throw on, and eight hex digits fit in
      // 32 bits.
      for (size_t i = 1; ok && i < s.size(); ++i) ok = std::isxdigit(uint8_t(s[i])) != 0;
      if (!ok) fail(what + " must be \"#RRGGBB\" or \"#RRGGBBAA\", not \"" + s + "\"");
      uint32_t x = uint32_t(std::stoul(s.substr(1), nullptr, 16));
      // "#102030" parses to 0x102030 and is shifted to 0x102030FF; "#10203040" is returned as
      // parsed.
      return s.size() == 7 ? (x << 8 | 0xFF) : x;
    }
    int64_t x = integer(v, what);
    if (x < 0 || x > 0xFFFFFFFFll) fail(what + " is out of range");
    return uint32_t(x);
  }
  // An engine colour: alpha in the top byte, then blue, green, red.
  uint32_t engine_colour(const char* key, uint32_t def) const {
    J v = get(key);
    if (!v) return def;
    // An integer is taken to be in engine order already and passes through unchanged; only the
    // text form is reordered below.
    if (!json_object_is_type(v, json_type_string)) return rgba(v, std::string("field \"") + key + "\"");
    uint32_t c = rgba(v, std::string("field \"") + key + "\"");
    // "#FF8000" arrives as 0xFF8000FF and splits into r FF, g 80, b 00 and a FF, which gives
    // 0xFF0080FF.
    uint32_t r = c >> 24, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF, a = c & 0xFF;
    return a << 24 | b << 16 | g << 8 | r;
  }

 private:
  // A reference member lets an Obj be copied but not assigned. Items can therefore be appended to
  // a vector, but not sorted or erased from the middle.
  const Ctx& C;
  J m_o;
  std::string m_entry;
};

// The list `key` as objects, each with its index and name read.
struct Item {
  Obj o;
  int index;
  std::string name;
};

// Reads the two fields an entry must have and labels it for messages: the third sprite fails as
// "sprites[2]" until both are known, then as sprite 7 "hero". An absent list gives an empty
// result. Other fields are not looked at, so callers still have to run keys() on the entry.
// Duplicate indexes are not looked for here.
std::vector<Item> Items(const Ctx& c, const Obj& top, const char* key, const char* singular,
                        const char* name_key = "name") {
  std::vector<Item> out;
  std::vector<J> list = top.array(key);
  for (size_t i = 0; i < list.size(); ++i) {
    Obj o(c, list[i], std::string(key) + "[" + std::to_string(i) + "]");
    int index = o.need_int("index");
    std::string name = o.need_text(name_key);
    o.rename(std::string(singular) + " " + std::to_string(index) + " \"" + name + "\"");
    out.push_back({o, index, name});
  }
  return out;
}

// Without a "header" the builder's header stays as it is. With one, the texts, the window size,
// fps and page_size fall back on the values already there, while the ids, the port and debug are
// set to 0 or false when left out.
void ReadHeader(Ctx& c, const Obj& top) {
  J hv = top.get("header");
  if (!hv) return;
  Obj h(c, hv, "header");
  h.keys({"project", "display_name", "config", "game_id", "second_id_counter", "window", "window_flags",
          "option_flags", "debugger_port", "fps", "debug", "room_order", "page_size"});
  Header& H = c.B.header();
  H.project = h.text("project", H.project);
  H.display_name = h.text("display_name", H.display_name);
  H.config = h.text("config", H.config);
  H.game_id = uint32_t(h.integer("game_id", 0));
  H.second_id_counter = uint32_t(h.integer("second_id_counter", 0));
  auto win = h.numbers("window", {double(H.window_width), double(H.window_height)});
  // Compared as doubles before the conversion, so a negative or huge size fails here instead of
  // being cast to uint32_t. The default size goes through the same test.
  if (win[0] < 1 || win[1] < 1 || win[0] > 16384 || win[1] > 16384)
    h.fail("bad size: window " + std::to_string(int(win[0])) + " x " + std::to_string(int(win[1])));
  H.window_width = uint32_t(win[0]);
  H.window_height = uint32_t(win[1]);
  if (J wf = h.get("window_flags")) {
    if (json_object_is_type(wf, json_type_array)) {
      static const std::pair<const char*, uint32_t> flags[] = {
          {"fullscreen", WINDOW_FULLSCREEN}, {"swap_interval", WINDOW_SWAP_INTERVAL}, {"resizable", WINDOW_RESIZABLE},
          {"f11_fullscreen", WINDOW_F11_TOGGLES}, {"store", WINDOW_STORE}, {"extensions", WINDOW_EXTENSIONS}};
      for (J f : h.array("window_flags")) {
        std::string n = h.text(f, "window flag");
        bool found = false;
        // Named flags are added to the bits already in the header, whereas the integer form below
        // replaces them.
        for (auto& [fn, bit] : flags)
          if (n == fn) H.window_flags |= bit, found = true;
        if (!found) h.fail("unknown window flag \"" + n + "\"");
      }
    } else {
      H.window_flags = uint32_t(h.integer("window_flags", 0));
    }
  }
  // Goes through the 64-bit overload, because integer(key, def) would refuse a value above
  // 2147483647.
  if (J of = h.get("option_flags")) H.option_flags = uint64_t(h.integer(of, "field \"option_flags\""));
  H.debugger_port = uint32_t(h.integer("debugger_port", 0));
  H.fps = float(h.number("fps", H.fps));
  H.debug = h.boolean("debug", false);
  H.page_size = uint32_t(h.integer("page_size", int(H.page_size)));
  // An empty list is still assigned, while an absent field leaves the header's own order alone.
  // Rooms can be named here although ReadRooms() runs later, since the names are already
  // collected.
  if (h.has("room_order")) {
    std::vector<int> order;
    for (J r : h.array("room_order")) order.push_back(h.ref(r, "rooms", "room order entry"));
    H.room_order = order;
  }
}

void ReadOptions(Ctx& c, const Obj& top) {
  J ov = top.get("options");
  if (!ov) return;
  Obj o(c, ov, "options");
  o.keys({"bits", "window_colour", "constants"});
  Options& O = c.B.options();
  // A given list replaces the default bits instead of adding to them: [0, 3] gives 9, and an empty
  // list gives 0. The shift needs 1ull because positions up to 63 are allowed.
  if (o.has("bits")) {
    O.bits = 0;
    for (J b : o.array("bits")) {
      int64_t bit = o.integer(b, "option bit");
      if (bit < 0 || bit > 63) o.fail("option bit " + std::to_string(bit) + " is outside 0..63");
      O.bits |= 1ull << bit;
    }
  }
  // The mask drops the alpha byte: "#FF8000" ends up as 0x0080FF.
  O.window_colour = o.engine_colour("window_colour", O.window_colour) & 0xFFFFFF;
  if (J cv = o.get("constants")) {
    if (!json_object_is_type(cv, json_type_object)) o.fail("field \"constants\" must be an object");
    // Values have to be texts even when they stand for numbers: "5" is accepted and 5 is not.
    json_object_object_foreach(cv, key, val) {
      O.constants.push_back({key, o.text(val, std::string("constant \"") + key + "\"")});
    }
  }
}

// Walks the fields that are present instead of asking for each in turn. Fields left out keep the
// defaults of Placeholder, and the last branch refuses unknown ones, so no keys() call is needed.
// Errors are reported against the sprite.
Placeholder ReadPlaceholder(const Obj& s) {
  Placeholder look;
  J pv = s.get("placeholder");
  if (!pv) return look;
  if (!json_object_is_type(pv, json_type_object)) s.fail("field \"placeholder\" must be an object");
  json_object_object_foreach(pv, key, val) {
    std::string k = key;
    if (k == "shape") {
      std::string n = s.text(val, "placeholder shape");
      if (!ParseShape(n, look.shape)) s.fail("unknown placeholder shape \"" + n + "\"");
    } else if (k == "colour") {
      look.colour = s.rgba(val, "placeholder colour");
    } else if (k == "label") {
      look.label = s.text(val, "placeholder label");
    } else if (k == "label_colour") {
      look.label_colour = s.rgba(val, "placeholder label colour");
    } else if (k == "marker") {
      if (!json_object_is_type(val, json_type_boolean)) s.fail("placeholder marker must be true or false");
      look.marker = json_object_get_boolean(val) != 0;
    } else {
      s.fail("unknown placeholder field \"" + k + "\"");
    }
  }
  return look;
}

// The access() test comes first so that a missing or unreadable file is reported under the name
// written in the description. What goes wrong after that is worded by LoadPngFile().
Image LoadImage(const Ctx& c, const Obj& o, const std::string& file) {
  std::string p = c.path(file);
  if (access(p.c_str(), R_OK) != 0) o.fail("missing file \"" + file + "\"");
  Image img;
  std::string err;
  if (!LoadPngFile(p, img, err)) o.fail(err);
  return img;
}

// {"insets": [left, top, right, bottom], "modes": [left, top, right, bottom,
// centre], "enabled": true}; modes by name or number.
NineSlice ReadNineSlice(const Obj& o, int width, int height) {
  o.keys({"insets", "modes", "enabled"});
  NineSlice n;
  auto in = o.numbers("insets", {0, 0, 0, 0});
  for (double v : in) {
    if (v < 0 || v != std::floor(v)) o.fail("insets must be whole numbers of 0 or more");
  }
  n.left = int(in[0]), n.top = int(in[1]), n.right = int(in[2]), n.bottom = int(in[3]);
  // Opposite insets may meet but not overlap: on a frame 16 pixels wide, 8 and 8 fit, 9 and 8 do
  // not.
  if (n.left + n.right > width || n.top + n.bottom > height)
    o.fail("insets " + std::to_string(n.left) + ", " + std::to_string(n.top) + ", " + std::to_string(n.right) + ", " +
           std::to_string(n.bottom) + " do not fit the " + std::to_string(width) + " x " + std::to_string(height) +
           " frame");
  static const char* const kModes[] = {"stretch", "repeat", "mirror", "single", "hide"};
  std::vector<J> modes = o.array("modes");
  // Either all five modes are given or none, in which case the defaults of NineSlice stay.
  if (!modes.empty() && modes.size() != 5) o.fail("field \"modes\" must hold 5 tile modes (left, top, right, bottom, centre)");
  for (size_t i = 0; i < modes.size(); ++i) {
    // A name yields its position in kModes, so "mirror" is 2, and reordering that array would
    // change what descriptions mean. An unknown name leaves -1, which the range check below
    // refuses together with bad numbers.
    int m = -1;
    if (json_object_is_type(modes[i], json_type_string)) {
      const std::string name = json_object_get_string(modes[i]);
      for (int k = 0; k < 5; ++k) {
        if (name == kModes[k]) m = k;
      }
    } else {
      m = int(o.integer(modes[i], "tile mode"));
    }
    if (m < 0 || m > 4) o.fail("unknown tile mode (stretch, repeat, mirror, single or hide)");
    n.modes[i] = m;
  }
  // Giving the object at all turns the feature on unless it says "enabled": false.
  n.enabled = o.boolean("enabled", true);
  return n;
}

// Settles the frames and the size first, since add_sprite() needs the size, and then sets the
// remaining fields on the sprite it returns. Frames come from one of four sources: a strip of
// frames side by side in "image", a file per frame in "images", polygons in "vector", or
// placeholders when none of these is given.
void ReadSprites(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "sprites", "sprite")) {
    const Obj& s = it.o;
    s.keys({"index", "name", "width", "height", "frames", "origin", "image", "images", "placeholder", "collision",
            "bbox", "separate_masks", "speed", "speed_type", "group", "transparent", "smooth", "preload",
            "nineslice", "vector"});
    int frames = s.integer("frames", 1);
    if (frames < 0 || frames > 4096) s.fail("bad size: " + std::to_string(frames) + " frames");
    std::vector<Image> images;
    int w = s.integer("width", 0), h = s.integer("height", 0);
    if (s.has("image") && s.has("images")) s.fail("give \"image\" or \"images\", not both");
    if (s.has("image")) {
      Image strip = LoadImage(c, s, s.need_text("image"));
      // Without a width the strip is divided evenly: 128 pixels and 4 frames give 32. The test on
      // frames avoids a division by zero, and the width of 0 it leaves is refused by the size
      // check below.
      if (!s.has("width")) w = frames ? strip.width / frames : 0;
      if (!s.has("height")) h = strip.height;
      if (strip.height != h) s.fail("bad size: image is " + std::to_string(strip.height) + " pixels high, the sprite " + std::to_string(h));
      std::string err;
      if (frames > 0 && !SplitStrip(strip, w, frames, images, err)) s.fail("bad size: " + err);
    } else if (s.has("images")) {
      for (J f : s.array("images")) images.push_back(LoadImage(c, s, s.text(f, "image file")));
      // "frames" may be left out, and the files are counted; when it is given, it must agree with
      // their number.
      if (!s.has("frames")) frames = int(images.size());
      if (int(images.size()) != frames) s.fail("bad size: " + std::to_string(images.size()) + " images for " + std::to_string(frames) + " frames");
      if (!images.empty()) {
        // A size that is left out comes from the first image.
        if (!s.has("width")) w = images[0].width;
        if (!s.has("height")) h = images[0].height;
      }
    } else {
      // Placeholders and vector shapes have no pixels to measure, so both sizes must be written.
      if (!s.has("width") || !s.has("height")) s.fail("needs \"width\" and \"height\" (or an image)");
    }
    // Placed after the branches so that sizes read from the description and sizes taken from
    // images pass the same limits.
    if (w < 1 || h < 1 || w > 0x7FFF || h > 0x7FFF) s.fail("bad size " + std::to_string(w) + " x " + std::to_string(h));
    Sprite* sp;
    if (images.empty()) {
      // Vector sprites draw their shapes, not placeholder frames.
      sp = s.has("vector") ? &c.B.add_sprite(it.index, it.name, w, h)
                           : &c.B.add_sprite(it.index, it.name, w, h, frames, ReadPlaceholder(s));
    } else {
      if (s.has("placeholder")) s.fail("give an image or a placeholder, not both");
      sp = &c.B.add_sprite(it.index, it.name, w, h);
      // The local list is empty in effect from here on, so the checks further down look at
      // sp->frames instead.
      sp->frames = std::move(images);
    }
    auto origin = s.numbers("origin", {0, 0});
    // Fractions are cut toward zero: an origin of 7.9 becomes 7.
    sp->origin_x = int(origin[0]);
    sp->origin_y = int(origin[1]);
    std::string coll = s.text("collision", "box");
    if (coll == "box") sp->collision = COLLISION_BOX;
    else if (coll == "precise") sp->collision = COLLISION_PRECISE;
    else if (coll == "rotated") sp->collision = COLLISION_ROTATED_BOX;
    else s.fail("unknown collision kind \"" + coll + "\" (box, precise or rotated)");
    // When the field is left out, the sprite keeps the mode it got from add_sprite(). A text
    // selects a mode by name; any other value has to be an array of four numbers, which also
    // switches the mode to manual.
    if (J bb = s.get("bbox")) {
      if (json_object_is_type(bb, json_type_string)) {
        std::string m = json_object_get_string(bb);
        if (m == "auto") sp->bbox_mode = BBOX_AUTOMATIC;
        else if (m == "full") sp->bbox_mode = BBOX_FULL_IMAGE;
        else s.fail("unknown bounding box \"" + m + "\" (auto, full or [left, top, right, bottom])");
      } else {
        auto b = s.numbers("bbox", {0, 0, 0, 0});
        sp->bbox_mode = BBOX_MANUAL;
        sp->bbox_left = int(b[0]), sp->bbox_top = int(b[1]), sp->bbox_right = int(b[2]), sp->bbox_bottom = int(b[3]);
      }
    }
    sp->separate_masks = s.boolean("separate_masks", true);
    sp->speed = float(s.number("speed", 1.0));
    sp->speed_type = s.integer("speed_type", 0);
    sp->group = s.text("group", "");
    sp->transparent = s.boolean("transparent", true);
    sp->smooth = s.boolean("smooth", false);
    sp->preload = s.boolean("preload", true);
    // w and h are the size of one frame, not of the whole strip, so the insets are measured
    // against what is drawn.
    if (J nv = s.get("nineslice")) sp->nine_slice = ReadNineSlice(Obj(c, nv, s.entry() + ": nineslice"), w, h);
    for (J fv : s.array("vector")) {
      // One filled convex polygon per frame: {"polygon": [[x, y], ...], "colour": "#RRGGBB[AA]"}.
      Obj f(c, fv, s.entry() + ": vector frame " + std::to_string(sp->vector_shapes.size()));
      f.keys({"polygon", "colour"});
      std::vector<std::pair<float, float>> points;
      for (J pv : f.array("polygon")) {
        if (!json_object_is_type(pv, json_type_array) || json_object_array_length(pv) != 2)
          f.fail("polygon points must be [x, y] pairs");
        points.emplace_back(float(f.number(json_object_array_get_idx(pv, 0), "x")),
                            float(f.number(json_object_array_get_idx(pv, 1), "y")));
      }
      // Fewer than three points enclose no area.
      if (points.size() < 3 || points.size() > 4096) f.fail("a polygon needs 3 to 4096 points");
      sp->vector_shapes.push_back(VectorPolygon(points, f.rgba(f.need("colour"), "field \"colour\"")));
    }
    // Known only once both sources have been read: a sprite with "image" and "vector" has bitmap
    // frames from above and shapes from the loop.
    if (!sp->vector_shapes.empty() && !sp->frames.empty()) s.fail("give bitmap frames or vector frames, not both");
  }
}

// Sizes and counts left out default to 16 x 16 tiles, one column and one tile. They go to
// add_tileset() as read, with no range check here.
void ReadTilesets(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "tilesets", "tileset")) {
    const Obj& t = it.o;
    t.keys({"index", "name", "tile_width", "tile_height", "columns", "tiles", "image", "group"});
    Tileset& ts = c.B.add_tileset(it.index, it.name, t.integer("tile_width", 16), t.integer("tile_height", 16),
                                  t.integer("columns", 1), t.integer("tiles", 1));
    if (t.has("image")) ts.image = LoadImage(c, t, t.need_text("image"));
    ts.group = t.text("group", "");
  }
}

void ReadFonts(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "fonts", "font")) {
    const Obj& f = it.o;
    f.keys({"index", "name", "file", "size", "bold", "italic", "first", "last", "face_name", "group"});
    // Without "file" the font at kLabelFontPath is used, and it has to be readable as well,
    // because the test below covers both cases. The message shows a given file as it was written,
    // not as resolved.
    std::string file = f.has("file") ? c.path(f.need_text("file")) : std::string(kLabelFontPath);
    if (access(file.c_str(), R_OK) != 0) f.fail("missing file \"" + f.text("file", file) + "\"");
    Font& font = c.B.add_font(it.index, it.name, file, f.integer("size", 12));
    font.bold = f.boolean("bold", false);
    font.italic = f.boolean("italic", false);
    font.first = f.integer("first", 32);
    font.last = f.integer("last", 127);
    font.face_name = f.text("face_name", "");
    font.group = f.text("group", "");
  }
}

// Gets a text that can be written in the description or kept in a file beside it. File contents
// are taken byte for byte, with line ends unchanged. When neither field is there the result is an
// empty text, so a caller that needs one has to check for itself.
std::string ReadTextOrFile(const Ctx& c, const Obj& o, const char* inline_key, const char* file_key) {
  if (o.has(inline_key) && o.has(file_key))
    o.fail(std::string("give \"") + inline_key + "\" or \"" + file_key + "\", not both");
  if (o.has(file_key)) {
    std::string f = o.need_text(file_key);
    std::vector<uint8_t> bytes;
    std::string err;
    if (access(c.path(f).c_str(), R_OK) != 0) o.fail("missing file \"" + f + "\"");
    if (!ReadFileBytes(c.path(f), bytes, err)) o.fail(err);
    return std::string(bytes.begin(), bytes.end());
  }
  return o.text(inline_key, "");
}

void ReadShaders(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "shaders", "shader")) {
    const Obj& s = it.o;
    s.keys({"index", "name", "vertex", "fragment", "vertex_file", "fragment_file", "attributes", "type"});
    Shader& sh = c.B.add_shader(it.index, it.name, ReadTextOrFile(c, s, "vertex", "vertex_file"),
                                ReadTextOrFile(c, s, "fragment", "fragment_file"));
    if (s.has("attributes")) {
      // A given list replaces the attributes the shader came with; an empty list leaves it with
      // none.
      sh.attributes.clear();
      for (J a : s.array("attributes")) sh.attributes.push_back(s.text(a, "attribute name"));
    }
    sh.type = uint32_t(s.integer("type", 0));
  }
}

void ReadSounds(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "audio_groups", "audio group")) {
    it.o.keys({"index", "name", "file"});
    // The file defaults to the group's name with ".dat" added, so "music" gives "music.dat".
    c.B.add_audio_group(it.index, it.name, it.o.text("file", it.name + ".dat"));
  }
  for (Item& it : Items(c, top, "sounds", "sound")) {
    const Obj& s = it.o;
    s.keys({"index", "name", "file", "tone", "kind", "file_name", "gain", "group", "duration", "quality"});
    int kind = s.integer("kind", SOUND_KIND_WAV);
    std::vector<uint8_t> data;
    if (s.has("file") && s.has("tone")) s.fail("give \"file\" or \"tone\", not both");
    if (s.has("file")) {
      std::string f = s.need_text("file");
      std::string err;
      if (access(c.path(f).c_str(), R_OK) != 0) s.fail("missing file \"" + f + "\"");
      if (!ReadFileBytes(c.path(f), data, err)) s.fail(err);
    } else if (kind == SOUND_KIND_WAV || kind == SOUND_KIND_OGG_MEMORY || kind == SOUND_KIND_OGG_DECODED ||
               (kind == SOUND_KIND_OGG_FILE && s.has("tone"))) {
      // With no "file", the kinds tested above get a generated tone: 440 Hz for 0.15 seconds at
      // volume 0.5 unless "tone" says otherwise. A sound of SOUND_KIND_OGG_FILE comes here only if
      // it asks for a tone. In the remaining cases data stays empty and is passed on that way.
      double freq = 440, secs = 0.15, vol = 0.5;
      if (J tv = s.get("tone")) {
        Obj t(c, tv, s.entry() + ": tone");
        t.keys({"frequency", "seconds", "volume"});
        freq = t.number("frequency", freq);
        secs = t.number("seconds", secs);
        vol = t.number("volume", vol);
      }
      // Written as negated ranges so that NaN, for which the comparisons are false, is refused as
      // well. The quality check below follows the same pattern.
      if (!(freq > 0 && freq < 20000) || !(secs > 0 && secs <= 600))
        s.fail("bad size: tone of " + std::to_string(freq) + " Hz for " + std::to_string(secs) + " s");
      data = MakeToneWav(freq, secs, vol);
    }
    Sound& snd = c.B.add_sound(it.index, it.name, std::move(data));
    snd.kind = kind;
    snd.file_name = s.text("file_name", "");
    snd.gain = float(s.number("gain", 1.0));
    snd.group = s.ref("group", "audio_groups", 0);
    // Assigned only when given, so that otherwise the duration add_sound() left in place stands.
    if (s.has("duration")) snd.duration = float(s.number("duration", 0));
    snd.ogg_quality = float(s.number("quality", snd.ogg_quality));
    if (!(snd.ogg_quality >= -0.1f && snd.ogg_quality <= 1.0f)) s.fail("quality must be between -0.1 and 1");
  }
}

// Numbers pass through without a check, so a kind that has no name here can still be written.
int ArgKind(const Obj& o, J v) {
  if (json_object_is_type(v, json_type_string)) {
    std::string k = json_object_get_string(v);
    if (k == "string") return EXTN_KIND_STRING;
    if (k == "real") return EXTN_KIND_REAL;
    o.fail("unknown argument kind \"" + k + "\" (string or real)");
  }
  return int(o.integer(v, "argument kind"));
}

// Files, functions and options are built in locals and moved into the package when complete. The
// labels nest as the reader goes down, so a bad function is reported under extension 0 "net": file
// "net.so": function.
void ReadExtensions(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "extensions", "extension")) {
    const Obj& e = it.o;
    e.keys({"index", "name", "identifier", "version", "fourth", "files", "options"});
    ExtensionPackage& p = c.B.add_extension(it.index, e.text("identifier", it.name), it.name);
    p.version = e.text("version", p.version);
    p.fourth = e.text("fourth", "");
    for (J fv : e.array("files")) {
      Obj f(c, fv, e.entry() + ": file");
      f.keys({"name", "init", "final", "kind", "functions"});
      ExtensionFile file;
      file.name = f.need_text("name");
      // Renamed before the functions are read, because their labels are made from this one.
      f.rename(e.entry() + ": file \"" + file.name + "\"");
      file.init = f.text("init", "");
      file.final = f.text("final", "");
      file.kind = f.integer("kind", EXTN_FILE_KIND_NATIVE);
      for (J fnv : f.array("functions")) {
        Obj fn(c, fnv, f.entry() + ": function");
        fn.keys({"name", "external_name", "id", "call_kind", "result", "args"});
        ExtensionFunction func;
        func.name = fn.need_text("name");
        func.external_name = fn.text("external_name", "");
        func.id = fn.need_int("id");
        func.call_kind = fn.integer("call_kind", EXTN_CALL_KIND_CDECL);
        // Without "result" the function keeps the default kind of ExtensionFunction. The arguments
        // keep the order in which they are written.
        if (J r = fn.get("result")) func.result_kind = ArgKind(fn, r);
        for (J a : fn.array("args")) func.args.push_back(ArgKind(fn, a));
        file.functions.push_back(std::move(func));
      }
      p.files.push_back(std::move(file));
    }
    for (J ov : e.array("options")) {
      Obj o(c, ov, e.entry() + ": option");
      o.keys({"name", "value", "kind"});
      ExtensionOption opt;
      opt.name = o.need_text("name");
      opt.value = o.text("value", "");
      std::string kind = o.text("kind", "string");
      if (kind == "bool") opt.kind = EXTN_OPTION_BOOL;
      else if (kind == "real") opt.kind = EXTN_OPTION_REAL;
      else if (kind == "string") opt.kind = EXTN_OPTION_STRING;
      else o.fail("unknown option kind \"" + kind + "\" (bool, real or string)");
      p.options.push_back(std::move(opt));
    }
  }
}

// Sprite, mask and parent take a name or an index and are -1 when left out. A parent may stand
// further down the list than its child, since references use the names collected beforehand.
void ReadObjects(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "objects", "object")) {
    const Obj& o = it.o;
    o.keys({"index", "name", "sprite", "mask", "parent", "depth", "visible", "solid", "persistent", "managed", "events"});
    Object& ob = c.B.add_object(it.index, it.name);
    ob.sprite = o.ref("sprite", "sprites", -1);
    ob.mask = o.ref("mask", "sprites", -1);
    ob.parent = o.ref("parent", "objects", -1);
    ob.depth = o.integer("depth", 0);
    ob.visible = o.boolean("visible", true);
    ob.solid = o.boolean("solid", false);
    ob.persistent = o.boolean("persistent", false);
    ob.managed = o.boolean("managed", false);
    for (J ev : o.array("events")) {
      Obj e(c, ev, o.entry() + ": event");
      e.keys({"type", "number", "code"});
      J tv = e.need("type");
      // Stays -1 when no row of kEvents matches, which is how an unknown name is noticed.
      int type = -1;
      if (json_object_is_type(tv, json_type_string)) {
        std::string n = json_object_get_string(tv);
        for (const EventName& en : kEvents)
          if (n == en.name) type = en.type;
        if (type < 0) o.fail("unknown event \"" + n + "\"");
      } else {
        type = int(e.integer(tv, "event type"));
      }
      // For a collision the number is the other object, so it may be a name: "number": "wall"
      // stores the index of the object "wall". For other events it has to be an integer.
      int number = type == EV_COLLISION ? e.ref("number", "objects", 0) : e.integer("number", 0);
      int code = e.ref(e.need("code"), "code", "event code");
      ob.on(type, number, code);
    }
  }
}

// Besides the two lists in its name, this reads the top-level "game_end" list, whose code
// references are added in the order written.
void ReadPathsAndTimelines(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "paths", "path")) {
    const Obj& o = it.o;
    o.keys({"index", "name", "smooth", "closed", "precision", "points"});
    Path& p = c.B.add_path(it.index, it.name);
    p.kind = o.boolean("smooth", false) ? 1 : 0;
    p.closed = o.boolean("closed", true);
    p.precision = o.integer("precision", 4);
    for (J pv : o.array("points")) {
      Obj pt(c, pv, o.entry() + ": point");
      pt.keys({"x", "y", "speed"});
      p.point(float(pt.number("x", 0)), float(pt.number("y", 0)), float(pt.number("speed", 100)));
    }
  }
  for (Item& it : Items(c, top, "timelines", "time line")) {
    const Obj& o = it.o;
    o.keys({"index", "name", "moments"});
    Timeline& t = c.B.add_timeline(it.index, it.name);
    for (J mv : o.array("moments")) {
      Obj m(c, mv, o.entry() + ": moment");
      m.keys({"time", "code"});
      // A moment without "code" is kept and gets -1.
      t.at(m.integer("time", 0), m.ref("code", "code", -1));
    }
  }
  for (J g : top.array("game_end")) c.B.add_game_end_code(top.ref(g, "code", "game-end code"));
}

// Emitter assets (each with its particle type) and the systems that list them.
void ReadParticles(Ctx& c, const Obj& top) {
  // Nearly everything left out is set to the default written here, whatever the asset came with.
  // The exception is "colours", which is touched only when three are given.
  for (Item& it : Items(c, top, "particle_emitters", "particle emitter")) {
    const Obj& o = it.o;
    o.keys({"index", "name", "enabled", "mode", "number", "relative", "delay", "delay_unit", "interval",
            "interval_unit", "distribution", "region_shape", "region", "sprite", "shape", "frame", "animate",
            "stretch", "random_frame", "colours", "additive", "life", "scale", "size", "size_change", "speed",
            "gravity", "direction", "orientation", "orientation_relative", "death", "step"});
    ParticleEmitterAsset& e = c.B.add_particle_emitter(it.index, it.name);
    e.enabled = o.boolean("enabled", true);
    e.mode = o.integer("mode", 0);
    e.number = float(o.number("number", 1));
    e.relative = o.boolean("relative", false);
    const auto delay = o.numbers("delay", {0, 0}), interval = o.numbers("interval", {0, 0});
    e.delay_min = float(delay[0]);
    e.delay_max = float(delay[1]);
    e.delay_unit = o.integer("delay_unit", 1);
    e.interval_min = float(interval[0]);
    e.interval_max = float(interval[1]);
    e.interval_unit = o.integer("interval_unit", 1);
    e.distribution = o.integer("distribution", 0);
    e.region_shape = o.integer("region_shape", 0);
    const auto region = o.numbers("region", {0, 0, 0, 0});  // centre x, y, width, height
    e.x = float(region[0]);
    e.y = float(region[1]);
    e.width = float(region[2]);
    e.height = float(region[3]);
    e.sprite = o.ref("sprite", "sprites", -1);
    e.shape = o.integer("shape", 1);
    e.frame = float(o.number("frame", 0));
    e.animate = o.boolean("animate", false);
    e.stretch = o.boolean("stretch", false);
    e.random_frame = o.boolean("random_frame", false);
    const std::vector<J> colours = o.array("colours");
    if (!colours.empty() && colours.size() != 3) o.fail("field \"colours\" must hold 3 colours");
    for (size_t k = 0; k < colours.size(); ++k) {
      // Integers are read as 0xRRGGBBAA here too and then reordered, unlike in engine_colour(),
      // which passes them through. So 0x11223344 becomes 0x44332211.
      const uint32_t rgba = o.rgba(colours[k], "field \"colours\"");
      // 0xRRGGBBAA to the chunk's 0xAABBGGRR.
      e.colours[k] = (rgba & 0xFF) << 24 | ((rgba >> 8) & 0xFF) << 16 | ((rgba >> 16) & 0xFF) << 8 | rgba >> 24;
    }
    e.additive = o.boolean("additive", false);
    const auto life = o.numbers("life", {100, 100}), scale = o.numbers("scale", {1, 1});
    e.life_min = float(life[0]);
    e.life_max = float(life[1]);
    e.scale_x = float(scale[0]);
    e.scale_y = float(scale[1]);
    // The reference to an array of four makes the compiler refuse any other length, and the
    // default makes numbers() insist on as many values as it holds. Each call therefore has to
    // pass a default of four entries, or v would be read past its end.
    auto four = [&](const char* key, float (&out)[4], std::vector<double> def) {
      const auto v = o.numbers(key, std::move(def));
      for (int k = 0; k < 4; ++k) out[k] = float(v[size_t(k)]);
    };
    four("size", e.size, {1, 1, 1, 1});
    four("size_change", e.size_change, {0, 0, 0, 0});
    four("speed", e.speed, {0, 0, 0, 0});
    four("direction", e.direction, {0, 0, 0, 0});
    four("orientation", e.orientation, {0, 0, 0, 0});
    const auto gravity = o.numbers("gravity", {0, 270});
    e.gravity_amount = float(gravity[0]);
    e.gravity_direction = float(gravity[1]);
    e.orientation_relative = o.boolean("orientation_relative", false);
    const auto death = o.numbers("death", {0, 0}), step = o.numbers("step", {0, 0});  // type, number
    e.death_type = int(death[0]);
    e.death_number = int(death[1]);
    e.step_type = int(step[0]);
    e.step_number = int(step[1]);
  }
  for (Item& it : Items(c, top, "particle_systems", "particle system")) {
    const Obj& o = it.o;
    o.keys({"index", "name", "origin", "draw_order", "global_space", "emitters"});
    ParticleSystemAssetDesc& p = c.B.add_particle_system(it.index, it.name);
    const auto origin = o.numbers("origin", {0, 0});
    p.origin_x = int(origin[0]);
    p.origin_y = int(origin[1]);
    p.draw_order = o.integer("draw_order", 0);
    p.global_space = o.boolean("global_space", false);
    for (J v : o.array("emitters")) p.emitters.push_back(o.ref(v, "particle_emitters", "emitter"));
  }
}

// Takes one room at a time: its settings, then views, instances and layers. An instance may carry
// a layer's name and an instances layer may list instance ids; both are only recorded here,
// without looking for the other side. Width and height are required, the other settings have
// defaults.
void ReadRooms(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "rooms", "room")) {
    const Obj& r = it.o;
    r.keys({"index", "name", "caption", "width", "height", "speed", "persistent", "creation_code", "views_enabled",
            "view_clear", "clear_display", "physics", "gravity", "pixels_to_metres", "views", "instances",
            "creation_order", "layers"});
    Room& room = c.B.add_room(it.index, it.name, r.need_int("width"), r.need_int("height"));
    room.caption = r.text("caption", "");
    room.speed = r.integer("speed", 60);
    room.persistent = r.boolean("persistent", false);
    room.creation_code = r.ref("creation_code", "code", -1);
    // Overwritten only when given, so the room otherwise keeps the value it has in the builder.
    if (r.has("views_enabled")) room.views_enabled = r.boolean("views_enabled", false);
    room.view_clear = r.boolean("view_clear", false);
    room.clear_display = r.boolean("clear_display", true);
    room.physics = r.boolean("physics", false);
    auto g = r.numbers("gravity", {0, 10});
    room.gravity_x = float(g[0]);
    room.gravity_y = float(g[1]);
    room.pixels_to_metres = float(r.number("pixels_to_metres", 0.1));
    for (J vv : r.array("views")) {
      Obj v(c, vv, r.entry() + ": view");
      v.keys({"enabled", "view", "port", "border", "speed", "follow"});
      View& view = room.add_view();
      view.enabled = v.boolean("enabled", true);
      auto a = v.numbers("view", {0, 0, 480, 270});
      view.x = int(a[0]), view.y = int(a[1]), view.width = int(a[2]), view.height = int(a[3]);
      auto p = v.numbers("port", {0, 0, 960, 540});
      view.port_x = int(p[0]), view.port_y = int(p[1]), view.port_width = int(p[2]), view.port_height = int(p[3]);
      auto b = v.numbers("border", {0, 0});
      view.border_x = int(b[0]), view.border_y = int(b[1]);
      auto s = v.numbers("speed", {-1, -1});
      view.speed_x = int(s[0]), view.speed_y = int(s[1]);
      view.follow = v.ref("follow", "objects", -1);
    }
    for (J iv : r.array("instances")) {
      Obj i(c, iv, r.entry() + ": instance");
      i.keys({"id", "object", "x", "y", "creation_code", "pre_creation_code", "scale", "image_speed", "frame",
              "colour", "angle", "layer"});
      // The object is required, so it goes through need() and the form of ref() that has no
      // default; position falls back to 0, 0.
      Instance& in = room.place(i.ref(i.need("object"), "objects", "field \"object\""), i.integer("x", 0), i.integer("y", 0));
      in.id = i.integer("id", 0);
      in.creation_code = i.ref("creation_code", "code", -1);
      in.pre_creation_code = i.ref("pre_creation_code", "code", -1);
      auto sc = i.numbers("scale", {1, 1});
      in.scale_x = float(sc[0]);
      in.scale_y = float(sc[1]);
      in.image_speed = float(i.number("image_speed", 1.0));
      in.frame = i.integer("frame", 0);
      in.colour = i.engine_colour("colour", 0xFFFFFFFF);
      in.angle = float(i.number("angle", 0));
      in.layer = i.text("layer", "");
    }
    if (r.has("creation_order")) {
      std::vector<int> order;
      // Entries are plain integers, not names, and are not compared with the instances read above.
      for (J v : r.array("creation_order")) order.push_back(int(r.integer(v, "creation order entry")));
      room.creation_order = order;
    }
    for (J lv : r.array("layers")) {
      Obj l(c, lv, r.entry() + ": layer");
      std::string name = l.need_text("name");
      l.rename(r.entry() + ": layer \"" + name + "\"");
      J kv = l.need("kind");
      // 0 marks a name that was not found, so the constants in the table below must not be 0. A
      // kind written as a number skips the lookup and may be one the table lacks; the switch then
      // treats it as a layer with the shared fields alone.
      int kind = 0;
      if (json_object_is_type(kv, json_type_string)) {
        static const std::pair<const char*, int> kinds[] = {{"background", LAYER_BACKGROUND}, {"instances", LAYER_INSTANCES},
                                                            {"assets", LAYER_ASSETS},         {"tilemap", LAYER_TILEMAP},
                                                            {"path", LAYER_PATH},             {"effect", LAYER_EFFECT}};
        std::string k = json_object_get_string(kv);
        for (auto& [kn, kk] : kinds)
          if (k == kn) kind = kk;
        if (!kind) l.fail("unknown layer kind \"" + k + "\"");
      } else {
        kind = int(l.integer(kv, "field \"kind\""));
      }
      // Added before its field names are checked, because which ones are allowed depends on the
      // kind. A bad field throws and ends the whole load, leaving this layer partly filled in a
      // builder whose load has failed.
      Layer& layer = room.add_layer(name, l.need_int("id"), kind, l.integer("depth", 0));
      layer.x = float(l.number("x", 0));
      layer.y = float(l.number("y", 0));
      layer.hspeed = float(l.number("hspeed", 0));
      layer.vspeed = float(l.number("vspeed", 0));
      layer.visible = l.boolean("visible", true);
      // Each case repeats the shared names in its own list, so a new field meant for layers of
      // every kind has to be added to each of the keys() calls below.
      switch (kind) {
        case LAYER_INSTANCES:
          l.keys({"name", "id", "kind", "depth", "x", "y", "hspeed", "vspeed", "visible", "instances"});
          for (J v : l.array("instances")) layer.instances.push_back(int(l.integer(v, "instance id")));
          break;
        case LAYER_BACKGROUND:
          l.keys({"name", "id", "kind", "depth", "x", "y", "hspeed", "vspeed", "visible", "sprite", "colour", "htiled",
                  "vtiled", "stretch", "foreground", "frame", "image_speed", "speed_type"});
          layer.bg_sprite = l.ref("sprite", "sprites", -1);
          layer.bg_colour = l.engine_colour("colour", 0xFFFFFFFF);
          layer.bg_htiled = l.boolean("htiled", false);
          layer.bg_vtiled = l.boolean("vtiled", false);
          layer.bg_stretch = l.boolean("stretch", false);
          layer.bg_foreground = l.boolean("foreground", false);
          layer.bg_frame = float(l.number("frame", 0));
          layer.bg_speed = float(l.number("image_speed", 1));
          layer.bg_speed_type = l.integer("speed_type", 0);
          break;
        case LAYER_TILEMAP:
          l.keys({"name", "id", "kind", "depth", "x", "y", "hspeed", "vspeed", "visible", "tileset", "width", "height",
                  "cells"});
          layer.tileset = l.ref("tileset", "tilesets", -1);
          layer.map_width = l.need_int("width");
          layer.map_height = l.need_int("height");
          for (J v : l.array("cells")) {
            // A cell is a full 32-bit word, so it is read as 64 bits and checked here: 2147483648
            // is a valid cell, but integer(key, def) would refuse it.
            int64_t cell = l.integer(v, "tile cell");
            if (cell < 0 || cell > 0xFFFFFFFFll) l.fail("tile cell out of range");
            layer.cells.push_back(uint32_t(cell));
          }
          break;
        case LAYER_ASSETS:
          l.keys({"name", "id", "kind", "depth", "x", "y", "hspeed", "vspeed", "visible", "sprites", "tiles",
                  "particles"});
          // The three lists of an assets layer are independent, and each keeps the order written.
          // An element must name what it shows, in "system" or "sprite"; the rest has defaults.
          // Elements are completed in a local before they are appended.
          for (J pv : l.array("particles")) {
            Obj p(c, pv, l.entry() + ": particles");
            p.keys({"name", "system", "x", "y", "scale", "colour", "angle"});
            LayerParticles lp;
            lp.name = p.text("name", "");
            lp.asset = p.ref(p.need("system"), "particle_systems", "field \"system\"");
            lp.x = p.integer("x", 0);
            lp.y = p.integer("y", 0);
            auto sc = p.numbers("scale", {1, 1});
            lp.scale_x = float(sc[0]);
            lp.scale_y = float(sc[1]);
            lp.colour = p.engine_colour("colour", 0xFFFFFFFF);
            lp.angle = float(p.number("angle", 0));
            layer.particles.push_back(lp);
          }
          for (J sv : l.array("sprites")) {
            Obj s(c, sv, l.entry() + ": sprite");
            s.keys({"name", "sprite", "x", "y", "scale", "colour", "image_speed", "speed_type", "frame", "angle"});
            LayerSprite ls;
            ls.name = s.text("name", "");
            ls.sprite = s.ref(s.need("sprite"), "sprites", "field \"sprite\"");
            ls.x = s.integer("x", 0);
            ls.y = s.integer("y", 0);
            auto sc = s.numbers("scale", {1, 1});
            ls.scale_x = float(sc[0]);
            ls.scale_y = float(sc[1]);
            ls.colour = s.engine_colour("colour", 0xFFFFFFFF);
            ls.image_speed = float(s.number("image_speed", 1));
            ls.speed_type = s.integer("speed_type", 0);
            ls.frame = float(s.number("frame", 0));
            ls.angle = float(s.number("angle", 0));
            layer.sprites.push_back(ls);
          }
          for (J tv : l.array("tiles")) {
            Obj t(c, tv, l.entry() + ": tile");
            t.keys({"x", "y", "sprite", "left", "top", "width", "height", "depth", "id", "scale", "colour"});
            LayerTile lt;
            lt.sprite = t.ref(t.need("sprite"), "sprites", "field \"sprite\"");
            lt.x = t.integer("x", 0);
            lt.y = t.integer("y", 0);
            lt.left = t.integer("left", 0);
            lt.top = t.integer("top", 0);
            lt.width = t.integer("width", 16);
            lt.height = t.integer("height", 16);
            lt.depth = t.integer("depth", 0);
            lt.id = t.integer("id", 0);
            auto sc = t.numbers("scale", {1, 1});
            lt.scale_x = float(sc[0]);
            lt.scale_y = float(sc[1]);
            lt.colour = t.engine_colour("colour", 0xFFFFFFFF);
            layer.tiles.push_back(lt);
          }
          break;
        default:
          // Path and effect layers end up here, as do kinds given by a number that has no case
          // above.
          l.keys({"name", "id", "kind", "depth", "x", "y", "hspeed", "vspeed", "visible"});
          break;
      }
    }
  }
}

// Reads the code rows and what belongs to them: scripts, global code, the string, variable and
// function tables, and the texture groups. The bytecode is stored as text and is not parsed here,
// so a mistake inside it does not show up in this step.
void ReadCode(Ctx& c, const Obj& top) {
  for (Item& it : Items(c, top, "code", "code row")) {
    it.o.keys({"index", "name", "bytecode", "bytecode_file"});
    c.B.add_code(it.index, it.name).bytecode = ReadTextOrFile(c, it.o, "bytecode", "bytecode_file");
  }
  for (Item& it : Items(c, top, "scripts", "script")) {
    it.o.keys({"index", "name", "code", "constructor"});
    c.B.add_script(it.index, it.name, it.o.ref(it.o.need("code"), "code", "field \"code\""),
                   it.o.boolean("constructor", false));
  }
  for (J g : top.array("globals")) c.B.add_global_script(top.ref(g, "code", "global script"));
  // A string has no name, so Items() is told to take "text" in its place. it.name is therefore the
  // string itself, and it also appears in the labels of messages.
  for (Item& it : Items(c, top, "strings", "string", "text")) {
    it.o.keys({"index", "text"});
    c.B.add_string(it.index, it.name);
  }
  for (Item& it : Items(c, top, "variables", "variable")) {
    it.o.keys({"index", "name"});
    c.B.add_variable(it.index, it.name);
  }
  for (Item& it : Items(c, top, "functions", "function")) {
    it.o.keys({"index", "name"});
    c.B.add_function(it.index, it.name);
  }
  for (Item& it : Items(c, top, "texture_groups", "texture group")) {
    it.o.keys({"index", "name", "load_type", "directory", "extension", "format"});
    TextureGroup& g = c.B.add_texture_group(it.index, it.name, it.o.integer("load_type", TEXGROUP_DEFAULT));
    // These three fields always overwrite what the group came with, using the defaults given here.
    g.directory = it.o.text("directory", "");
    g.extension = it.o.text("extension", ".png");
    g.format = it.o.text("format", "png");
  }
}

// Checks the top-level fields, collects the names, then runs the readers one after another.
// Items() goes over the lists in kKinds once for the names and again in the readers, so a missing
// index or name in one of them is reported before any entry's other fields are looked at. The
// first error throws, and what was added until then stays in the builder.
void Read(Ctx& c, J root) {
  // Has to come before the loop: its constructor refuses a root that is not an object, and the
  // loop macro works on objects only.
  Obj top(c, root, "description");
  json_object_object_foreach(root, key, val) {
    (void)val;
    bool ok = false;
    for (const char* k : kTopKeys) ok = ok || std::strcmp(k, key) == 0;
    if (!ok) top.fail(std::string("unknown field \"") + key + "\"");
  }
  // Names first, so entries may refer to each other by name in any order.
  for (const Kind& k : kKinds)
    for (Item& it : Items(c, top, k.key, k.singular)) c.names[k.key].emplace(it.name, it.index);
  ReadCode(c, top);
  ReadHeader(c, top);
  ReadOptions(c, top);
  ReadSprites(c, top);
  ReadTilesets(c, top);
  ReadFonts(c, top);
  ReadShaders(c, top);
  ReadSounds(c, top);
  ReadExtensions(c, top);
  ReadObjects(c, top);
  ReadRooms(c, top);
  ReadPathsAndTimelines(c, top);
  ReadParticles(c, top);
}

// "a/b.json" gives "a", and "b.json" gives an empty text, which Ctx::path() takes as the working
// directory. For "/b.json" the slash itself is kept; cutting at position 0 would leave an empty
// text and so point to the wrong directory.
std::string DirOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? std::string() : path.substr(0, s == 0 ? 1 : s);
}

}  // namespace

// Parses the text and fills out from it. Relative file names are resolved against base_dir, while
// source_name only heads the messages. out is filled as reading goes along, so after a false
// return it may hold part of the description and should be dropped. error is written on failure
// only.
bool LoadDescriptionText(const std::string& text, const std::string& source_name, const std::string& base_dir,
                         GameFileBuilder& out, std::string& error) {
  json_tokener* tok = json_tokener_new();
  J root = json_tokener_parse_ex(tok, text.c_str(), int(text.size()));
  // Both values live in the tokener, so they are fetched before it is freed.
  json_tokener_error jerr = json_tokener_get_error(tok);
  size_t at = json_tokener_get_parse_end(tok);
  json_tokener_free(tok);
  std::string why;
  // json_tokener_continue means the input ran out inside a value. A null root without an error is
  // turned away here as well, so Read() gets a real value. The last test is needed because the
  // parser stops after the first complete value and would accept "{} x" without complaint.
  if (jerr == json_tokener_continue || (!root && jerr == json_tokener_success)) why = "the text ends too early";
  else if (jerr != json_tokener_success) why = json_tokener_error_desc(jerr);
  else if (text.find_first_not_of(" \t\r\n", at) != std::string::npos) why = "text after the end of the description";
  if (!why.empty()) {
    size_t line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
    error = source_name + ": line " + std::to_string(line) + ": not valid JSON: " + why;
    // There is a tree to release when a complete value was followed by stray text.
    if (root) json_object_put(root);
    return false;
  }
  Ctx c(source_name, base_dir, out);
  try {
    Read(c, root);
  } catch (const BuildError& e) {
    // The tree is released once on either way out, and only after Read() has returned or thrown,
    // since the Obj values inside it point into the tree.
    json_object_put(root);
    error = e.what();
    return false;
  }
  json_object_put(root);
  return true;
}

// File names inside the description are relative to the description's own directory, so it can be
// loaded from any working directory.
bool LoadDescription(const std::string& path, GameFileBuilder& out, std::string& error) {
  std::vector<uint8_t> bytes;
  std::string err;
  if (!ReadFileBytes(path, bytes, err)) {
    error = path + ": " + err;
    return false;
  }
  return LoadDescriptionText(std::string(bytes.begin(), bytes.end()), path, DirOf(path), out, error);
}

// The builder lives for this call only; the result goes to out. Errors from loading already begin
// with the path, while those from try_build() get it put in front here.
bool BuildFromDescription(const std::string& path, BuildOutput& out, std::string& error) {
  GameFileBuilder b;
  if (!LoadDescription(path, b, error)) return false;
  std::string err;
  if (!b.try_build(out, err)) {
    error = path + ": " + err;
    return false;
  }
  return true;
}

}  // namespace orvbuild
