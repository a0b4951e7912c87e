// The unlockables file's two outer layers (bytes combined with the key, padded
// to a power of two) and its JSON document, read and checked whole before the
// game sees any of it: a damaged or foreign file is refused with a reason,
// never half taken.
#include <json-c/json.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "game/settings/settings.h"
#include "game/unlockables/unlockables.h"
#include "runtime/io/json_convert.h"
#include "runtime/script/arguments.h"
#include "runtime/value/string_parse.h"

namespace game::unlockables {

namespace {

// Owns a json-c value for the scope.
class Json {
 public:
  explicit Json(json_object* object) : m_object(object) {}
  ~Json() { json_object_put(m_object); }
  Json(const Json&) = delete;
  Json& operator=(const Json&) = delete;
  json_object* get() const { return m_object; }

 private:
  json_object* m_object;
};

bool Refuse(std::string* error, std::string why) {
  *error = std::move(why);
  return false;
}

json_object* Member(json_object* object, const char* name) {
  json_object* value = nullptr;
  return json_object_object_get_ex(object, name, &value) ? value : nullptr;
}

// What the game's decoder gives for a JSON value, as far as the readers of a
// number care: a number, a text, nothing (null, a reference to an unknown
// type) or a list or an object, whose index is known only once decoded.
struct Decoded {
  enum Kind { kNumber, kText, kNothing, kNested } kind = kNothing;
  double number = 0;
  const char* text = nullptr;
};

Decoded Decode(json_object* v) {
  Decoded d;
  switch (v != nullptr ? json_object_get_type(v) : json_type_null) {
    case json_type_null:
      break;
    case json_type_boolean:
      d.kind = Decoded::kNumber;
      d.number = json_object_get_boolean(v) ? 1.0 : 0.0;
      break;
    case json_type_int:
    case json_type_double:
      d.kind = Decoded::kNumber;
      d.number = Json_LeafReal(v);
      break;
    case json_type_array:
    case json_type_object:
      d.kind = Decoded::kNested;
      break;
    case json_type_string: {
      d.text = json_object_get_string(v);
      // The decoder's marker texts ("@@nan$$", "@i64@...$i64$", "@ref ...")
      // stand for a number, a 64-bit integer, a reference or nothing.
      RValue marker;
      RValue_SetUndefined(&marker);
      if (!Json_DecodeMarker(d.text, &marker)) {
        d.kind = Decoded::kText;
      } else if (RValue_Kind(&marker) != VALUE_UNDEFINED) {
        d.kind = Decoded::kNumber;
        d.number = RValue_ToReal(&marker);
      }
      break;
    }
  }
  return d;
}

using Path = std::vector<std::variant<std::string, size_t>>;

// A value where the game reads a number: its number, or a list or an object
// (whose number, 0 until then, only the decoded document knows), or refused.
// A text counts as the number the script's conversion reads in it (the palette
// swap and the shops read colours so, and raise on any other text).
enum class Read { kNumber, kNested, kRefused };

Read ReadNumber(json_object* v, double* out) {
  const Decoded d = Decode(v);
  *out = 0;
  switch (d.kind) {
    case Decoded::kNumber:
      *out = d.number;
      return Read::kNumber;
    case Decoded::kText:
      return String_ParseReal(d.text, out) ? Read::kNumber : Read::kRefused;
    case Decoded::kNested:
      return Read::kNested;
    case Decoded::kNothing:
      break;
  }
  return Read::kRefused;
}

// A colour list: numbers only. `path` leads to it in the document, `where`
// to it in a record.
bool ReadNumbers(json_object* list, std::vector<double>* out, Path path,
                 const std::function<std::vector<double>*(Record*)>& where, std::vector<Nested>* nested) {
  if (!json_object_is_type(list, json_type_array)) return false;
  const size_t n = json_object_array_length(list);
  out->assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const Read read = ReadNumber(json_object_array_get_idx(list, i), &(*out)[i]);
    if (read == Read::kRefused) return false;
    if (read == Read::kNested) {
      Path at = path;
      at.emplace_back(i);
      nested->push_back({std::move(at), [where, i](Record* r, double x) { (*where(r))[i] = x; }});
    }
  }
  return true;
}

// A palette pair: two colour lists, taken as they are (the palette swap counts
// whole colours of the pattern and reads a replacement as 0 past its end).
bool ReadPair(json_object* from, json_object* to, Colours* out, const Path& fromPath, const Path& toPath,
              const std::function<Colours*(Record*)>& where, std::vector<Nested>* nested) {
  return ReadNumbers(from, &out->from, fromPath, [where](Record* r) { return &where(r)->from; }, nested) &&
         ReadNumbers(to, &out->to, toPath, [where](Record* r) { return &where(r)->to; }, nested);
}

// A number as the decoder's writer gives it: NaN and the infinities as its
// marker texts.
json_object* NumberValue(double v) {
  if (std::isnan(v)) return json_object_new_string("@@nan$$");
  if (std::isinf(v)) return json_object_new_string(v > 0 ? "@@infinity$$" : "@@-infinity$$");
  return json_object_new_double(v);
}

// A purchase key, or a palette's name or character, as the decoder gives it: a
// text; a number (true and false as 1 and 0, NaN, the infinities and 64-bit
// integers also where the decoder's marker texts stand for them); a list or an
// object (the index of the structure the decoder makes for it, known once
// decoded: see Nested); anything else (null, a reference to no type of the
// game) is unset. A reference to a type of the game keeps its text, which a
// save writes back as it stood.
Trade ReadTrade(json_object* v, Path path, const std::function<Trade*(Record*)>& where, std::vector<Nested>* nested) {
  const Decoded d = Decode(v);
  switch (d.kind) {
    case Decoded::kText:
      return std::string(d.text);
    case Decoded::kNumber:
      if (d.text != nullptr && std::strncmp(d.text, "@ref ", 5) == 0) return std::string(d.text);
      return d.number;
    case Decoded::kNested:
      nested->push_back({std::move(path), [where](Record* r, double x) { *where(r) = x; }});
      return 0.0;
    case Decoded::kNothing:
      break;
  }
  return std::monostate{};
}

json_object* WriteTrade(const Trade& t) {
  if (const auto* text = std::get_if<std::string>(&t)) return json_object_new_string(text->c_str());
  if (const auto* number = std::get_if<double>(&t)) return NumberValue(*number);
  return nullptr;
}

// "lobbyIcon" and "pet": a number, or missing or null (unset). The identity
// message the client sends at a join writes both as bytes and takes a text
// only when it starts with a digit; the lobby's frame and the shops'
// comparisons read it with the script's number conversion.
bool ReadChoice(json_object* document, const char* name, std::optional<double>* out, Record* r) {
  json_object* v = Member(document, name);
  const Decoded d = Decode(v);
  if (d.kind == Decoded::kNothing) {
    out->reset();
    return true;
  }
  if (d.kind == Decoded::kText && !std::isdigit(static_cast<unsigned char>(d.text[0]))) return false;
  double number = 0;
  const Read read = ReadNumber(v, &number);
  if (read == Read::kRefused) return false;
  if (read == Read::kNested) {
    const bool icon = name[0] == 'l';
    r->nested.push_back({{std::string(name)}, [icon](Record* into, double x) { (icon ? into->lobbyIcon : into->pet) = x; }});
  }
  *out = number;
  return true;
}

// A member name converted to a number as the script's `real` converts it
// (decimal, "0x" and "0b" digits, digit groups, "ref ", NaN and the
// infinities); false where `real` raises.
bool KeyNumber(const char* name, double* out) { return String_ParseReal(name, out); }

bool ReadPalette(const char* name, json_object* entry, size_t at, Palette* out, std::vector<Nested>* nested,
                 std::string* error) {
  const std::string where = std::string("the palette \"") + name + "\"";
  if (!KeyNumber(name, &out->key)) return Refuse(error, where + " is not named by a number");
  out->member = name;
  if (!json_object_is_type(entry, json_type_object)) return Refuse(error, where + " is not an object");
  const Path base = {std::string("palettes"), std::string(name)};
  Path from = base, to = base;
  from.emplace_back(std::string("from"));
  to.emplace_back(std::string("to"));
  if (!ReadPair(Member(entry, "from"), Member(entry, "to"), &out->colours, from, to,
                [at](Record* r) { return &r->palettes[at].colours; }, nested)) {
    return Refuse(error, where + " lacks its colour lists, or they are not numbers");
  }
  // The name and the character pass on as they stand (only what the game
  // cannot read, the colour lists above and the custom flag below, is refused).
  const auto member = [&](const char* field) {
    Path path = base;
    path.emplace_back(std::string(field));
    return path;
  };
  out->name = ReadTrade(Member(entry, "name"), member("name"), [at](Record* r) { return &r->palettes[at].name; },
                        nested);
  // Read as the script's bool reads the decoded value: a number above 0.5, a
  // text it parses (a number's text, "true", "false"), nothing as false.
  const Decoded custom = Decode(Member(entry, "custom"));
  bool flag = false;
  switch (custom.kind) {
    case Decoded::kNumber:
      out->custom = custom.number > 0.5;
      break;
    case Decoded::kText:
      if (!String_ParseBool(custom.text, &flag)) return Refuse(error, where + " has a custom flag that is not true or false");
      out->custom = flag;
      break;
    case Decoded::kNested: {
      Path path = base;
      path.emplace_back(std::string("custom"));
      nested->push_back({path, [at](Record* r, double x) { r->palettes[at].custom = x > 0.5; }});
      break;
    }
    case Decoded::kNothing:
      out->custom = false;
      break;
  }
  out->character = ReadTrade(Member(entry, "character"), member("character"),
                             [at](Record* r) { return &r->palettes[at].character; }, nested);
  return true;
}

json_object* NumberList(const std::vector<double>& numbers) {
  json_object* list = json_object_new_array_ext(int(numbers.size()));
  for (double v : numbers) json_object_array_add(list, NumberValue(v));
  return list;
}

json_object* Optional(const std::optional<double>& v) { return v ? NumberValue(*v) : nullptr; }

// Element i of a document's list member, set or appended (a shorter list is
// filled up to it with empty lists).
void SetElement(json_object* list, size_t i, json_object* value) {
  while (json_object_array_length(list) < i) json_object_array_add(list, json_object_new_array());
  if (json_object_array_length(list) == i) {
    json_object_array_add(list, value);
  } else {
    json_object_array_put_idx(list, i, value);
  }
}

}  // namespace

std::vector<int> CharacterKeys() {
  std::vector<int> keys;
  for (int i = 0; i < 6; ++i) keys.push_back(i + 1);
  for (int i = 0; i < 6; ++i) keys.push_back(i + 21);
  for (int i = 0; i < 4; ++i) keys.push_back(i + 40);
  return keys;
}

std::string EncodeText(const std::string& text) {
  // The capacity a growing buffer made with size 1 reaches holding the text and its 0 byte.
  size_t capacity = 1;
  while (capacity < text.size() + 1) capacity *= 2;
  std::string bytes(capacity, '\0');
  text.copy(bytes.data(), text.size());
  for (char& c : bytes) c = char(static_cast<unsigned char>(c) ^ game::settings::kFileKey);
  return bytes;
}

std::string DecodeBytes(const std::string& bytes) { return game::settings::DecodeSettingsBytes(bytes); }

bool ParseDocument(const std::string& text, Record* out, std::string* error) {
  if (text.empty()) return Refuse(error, "is empty");
  json_tokener* tokener = json_tokener_new();
  if (tokener == nullptr) return Refuse(error, "cannot be read (out of memory)");
  Json document(json_tokener_parse_ex(tokener, text.c_str(), int(text.size() + 1)));
  const json_tokener_error status = json_tokener_get_error(tokener);
  size_t end = json_tokener_get_parse_end(tokener);
  json_tokener_free(tokener);
  if (document.get() == nullptr || status != json_tokener_success) {
    return Refuse(error, std::string("is not an unlockables file (") + json_tokener_error_desc(status) + ")");
  }
  while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  if (end < text.size()) return Refuse(error, "is not an unlockables file (something follows its document)");
  if (!json_object_is_type(document.get(), json_type_object)) return Refuse(error, "is not an unlockables file");
  Record r;
  if (!ReadChoice(document.get(), "lobbyIcon", &r.lobbyIcon, &r)) return Refuse(error, "has a lobby icon that is not a number");
  if (!ReadChoice(document.get(), "pet", &r.pet, &r)) return Refuse(error, "has a pet that is not a number");
  json_object* trades = Member(document.get(), "trades");
  if (!json_object_is_type(trades, json_type_array)) return Refuse(error, "has no list of purchases");
  for (size_t i = 0; i < json_object_array_length(trades); ++i) {
    r.trades.push_back(ReadTrade(json_object_array_get_idx(trades, i), {std::string("trades"), i},
                                 [i](Record* into) { return &into->trades[i]; }, &r.nested));
  }
  json_object* from = Member(document.get(), "petPaletteFrom");
  json_object* to = Member(document.get(), "petPaletteTo");
  if (!json_object_is_type(from, json_type_array) || !json_object_is_type(to, json_type_array) ||
      json_object_array_length(from) < size_t(kShopPets) || json_object_array_length(to) < size_t(kShopPets)) {
    return Refuse(error, "lacks the pets' colours");
  }
  r.pets.resize(kShopPets);
  for (int i = 0; i < kShopPets; ++i) {
    const size_t at = size_t(i);
    if (!ReadPair(json_object_array_get_idx(from, at), json_object_array_get_idx(to, at), &r.pets[at],
                  {std::string("petPaletteFrom"), at}, {std::string("petPaletteTo"), at},
                  [at](Record* into) { return &into->pets[at]; }, &r.nested)) {
      return Refuse(error, "lacks the colours of pet " + std::to_string(i) + ", or they are not numbers");
    }
  }
  json_object* palettes = Member(document.get(), "palettes");
  if (!json_object_is_type(palettes, json_type_object)) return Refuse(error, "has no palettes");
  json_object_object_foreach(palettes, name, entry) {
    Palette p;
    if (!ReadPalette(name, entry, r.palettes.size(), &p, &r.nested, error)) return false;
    r.palettes.push_back(std::move(p));
  }
  *out = std::move(r);
  return true;
}

bool ReadsAsUnlockables(const std::string& bytes, Record* out, std::string* error) {
  return ParseDocument(DecodeBytes(bytes), out, error);
}

std::string WriteDocument(const std::string& previous, const Record& record) {
  json_object* parsed = json_tokener_parse(previous.c_str());
  if (!json_object_is_type(parsed, json_type_object)) {
    json_object_put(parsed);
    parsed = json_object_new_object();
  }
  Json document(parsed);
  json_object_object_add(document.get(), "lobbyIcon", Optional(record.lobbyIcon));
  json_object_object_add(document.get(), "pet", Optional(record.pet));
  for (const char* name : {"petPaletteFrom", "petPaletteTo"}) {
    json_object* list = Member(document.get(), name);
    if (!json_object_is_type(list, json_type_array)) {
      list = json_object_new_array();
      json_object_object_add(document.get(), name, list);
    }
    const bool isFrom = name[10] == 'F';
    for (size_t i = 0; i < record.pets.size(); ++i) {
      SetElement(list, i, NumberList(isFrom ? record.pets[i].from : record.pets[i].to));
    }
  }
  json_object* trades = json_object_new_array();
  for (const Trade& key : record.trades) json_object_array_add(trades, WriteTrade(key));
  json_object_object_add(document.get(), "trades", trades);
  json_object* palettes = json_object_new_object();
  for (const Palette& p : record.palettes) {
    json_object* entry = json_object_new_object();
    json_object_object_add(entry, "name", WriteTrade(p.name));
    json_object_object_add(entry, "custom", json_object_new_boolean(p.custom));
    json_object_object_add(entry, "character", WriteTrade(p.character));
    json_object_object_add(entry, "from", NumberList(p.colours.from));
    json_object_object_add(entry, "to", NumberList(p.colours.to));
    char key[32];
    std::snprintf(key, sizeof key, "%.0f", p.key);
    json_object_object_add(palettes, key, entry);
  }
  json_object_object_add(document.get(), "palettes", palettes);
  return json_object_to_json_string_ext(document.get(), JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
}

}  // namespace game::unlockables
