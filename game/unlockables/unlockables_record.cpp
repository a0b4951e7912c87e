// The unlockables record in the object's variables: the maps of palette entries
// and pet palette entries, the purchase keys, the icon and the pet, and the
// copies between them and the record the file holds.
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "game/unlockables/unlockables.h"
#include "runtime/script/arguments.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

RValue* kwl_Script____struct___61_40_anon_40_318_40_kwl_Object_obj_unlockables_Create_0(CInstance* self,
                                                                                         CInstance* other,
                                                                                         RValue* result, int argc,
                                                                                         RValue** args);
RValue* kwl_Script____struct___62_40_anon_40_318_40_kwl_Object_obj_unlockables_Create_0(CInstance* self,
                                                                                         CInstance* other,
                                                                                         RValue* result, int argc,
                                                                                         RValue** args);

namespace game::unlockables {

namespace {

constexpr int kMapKind = 1;  // ds_exists: a map

Value Numbers(const std::vector<double>& numbers) {
  Value array = Call(kFn<"array_create">, int(numbers.size()));
  for (size_t i = 0; i < numbers.size(); ++i) array_set(array, int32_t(i), Value(numbers[i]));
  return array;
}

// A colour list read back; anything but numbers counts as 0, a value that is
// not a list as none.
std::vector<double> NumbersOf(const Value& array) {
  std::vector<double> out;
  if (array.kindOf() != VALUE_ARRAY) return out;
  const int32_t n = Real_ToInt32(array_length(array).real());
  for (int32_t i = 0; i < n; ++i) {
    const Value v = array_get(array, i);
    const uint32_t k = v.kindOf();
    out.push_back(k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL ? v.num().real() : 0);
  }
  return out;
}

std::optional<double> NumberOrUnset(const Value& v) {
  const uint32_t k = v.kindOf();
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) return v.num().real();
  return std::nullopt;
}

// A value in the file's form (a text, a number, or unset) and back.
Trade TradeOf(const Value& v) {
  if (v.kindOf() == VALUE_STRING) return std::string(QkGetString(&v, 0));
  if (const std::optional<double> number = NumberOrUnset(v)) return *number;
  return std::monostate{};
}
Value TradeValue(const Trade& t) {
  if (const auto* text = std::get_if<std::string>(&t)) return Value(text->c_str());
  if (const auto* number = std::get_if<double>(&t)) return Value(*number);
  return Value();
}

// A member of an entry, undefined when the struct has none (another object may
// have put an entry of its own there).
Value Member(const Value& entry, const Var& name) {
  if (!Call(kFn<"variable_struct_exists">, entry, name.name()).truthy()) return Value();
  KwlValue scratch;
  return Value::Of(*Place::Of(entry).Peek(name, &scratch));
}

Value NewEntry(CompiledScriptFn constructor) { return Call(kFn<"@@NewKwLObject@@">, MethodOf(constructor, nullptr)); }

bool IsMap(const Value& map) {
  const uint32_t k = map.kindOf();
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_REF) return false;
  return Call(kFn<"ds_exists">, map, kMapKind).truthy();
}

bool IsStructure(const Value& v) { return v.kindOf() == VALUE_REAL || v.kindOf() == VALUE_REF; }

Value Entry(const Value& map, double key) {
  if (!IsMap(map)) return Value();
  const Value entry = Call(kFn<"ds_map_find_value">, map, key);
  return entry.kindOf() == VALUE_OBJECT ? entry : Value();
}

// The pet registry's own colours of pet i; none before the registry is made.
std::vector<double> PetOwnColours(int i) {
  if (!Call(kFn<"variable_global_exists">, "petPallettes").truthy()) return {};
  const Value table = Call(kFn<"variable_global_get">, "petPallettes");
  if (table.kindOf() != VALUE_ARRAY || array_length(table) <= i) return {};
  std::vector<double> colours = NumbersOf(array_get(table, i));
  if (colours.size() % 4 != 0) colours.clear();
  return colours;
}

// The record with its nested values as the document map holds them: the
// indices json_decode gave the lists and maps it made for them.
Record WithNested(const Record& r, const Value& document) {
  Record out = r;
  out.nested.clear();
  for (const Nested& n : r.nested) {
    Value v = document;
    bool found = true;
    for (const auto& step : n.path) {
      // Each step is a map or a list the decoder made (the text was read as this document).
      if (!IsStructure(v)) {
        found = false;
        break;
      }
      if (const auto* name = std::get_if<std::string>(&step)) {
        v = Call(kFn<"ds_map_find_value">, v, name->c_str());
      } else {
        v = Call(kFn<"ds_list_find_value">, v, double(std::get<size_t>(step)));
      }
    }
    if (found && v.kindOf() == VALUE_REAL) n.put(&out, v.real);
  }
  return out;
}

// The record's palettes in the order the document map yields their members,
// the order in which a load sets them (of two names for one number, such as
// "1" and "1.0", the later stands); in the record's order when the map does
// not name them all.
std::vector<const Palette*> InMapOrder(const Record& r, const Value& document) {
  std::vector<const Palette*> out;
  std::unordered_map<std::string, const Palette*> byMember;
  for (const Palette& p : r.palettes) byMember.emplace(p.member, &p);
  const Value map = IsStructure(document) ? Call(kFn<"ds_map_find_value">, document, "palettes") : Value();
  if (byMember.size() == r.palettes.size() && IsMap(map)) {
    for (Value key = Call(kFn<"ds_map_find_first">, map); key.kindOf() == VALUE_STRING;
         key = Call(kFn<"ds_map_find_next">, map, key)) {
      const auto found = byMember.find(QkGetString(&key, 0));
      if (found == byMember.end()) break;
      out.push_back(found->second);
    }
  }
  if (out.size() != r.palettes.size()) {
    out.clear();
    for (const Palette& p : r.palettes) out.push_back(&p);
  }
  return out;
}

Palette DefaultPalette(int key) {
  Palette p;
  p.key = key;
  p.name = "default";
  p.custom = false;
  p.character = double(key);
  p.colours = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  return p;
}

}  // namespace

Record FirstRunRecord() {
  Record r;
  for (int i = 0; i < kShopPets; ++i) {
    const std::vector<double> own = PetOwnColours(i);
    r.pets.push_back({own, own});
  }
  for (int key : CharacterKeys()) r.palettes.push_back(DefaultPalette(key));
  return r;
}

void SetDefaults(const Unlockables& self) {
  self.palettes = Call(kFn<"ds_map_create">);
  self.petPallettes = Call(kFn<"ds_map_create">);
  self.trades = Call(kFn<"array_create">, 0);
  self.lobbyIcon = 0;
  self.pet = -1;
  const Value document = Call(kFn<"ds_map_create">);
  Call(kFn<"ds_map_set">, document, "lobbyIcon", 0);
  Call(kFn<"ds_map_set">, document, "pet", -1);
  Call(kFn<"ds_map_set">, document, "petPaletteFrom", Call(kFn<"array_create">, kShopPets));
  Call(kFn<"ds_map_set">, document, "petPaletteTo", Call(kFn<"array_create">, kShopPets));
  Call(kFn<"ds_map_set">, document, "trades", Call(kFn<"array_create">, 0));
  self.buffer = document;
}

void SetDocument(const Unlockables& self, const std::string& text) {
  const Value old = self.buffer.value();
  self.buffer = Call(kFn<"json_decode">, text.c_str());
  if (IsMap(old)) Call(kFn<"ds_map_destroy">, old);
}

void RecordToVariables(const Unlockables& self, const Record& record, const std::string& document) {
  SetDocument(self, document);
  const Record r = record.nested.empty() ? record : WithNested(record, self.buffer.value());
  self.lobbyIcon = r.lobbyIcon ? Value(*r.lobbyIcon) : Value();
  self.pet = r.pet ? Value(*r.pet) : Value();
  Value trades = Call(kFn<"array_create">, 0);
  for (const Trade& key : r.trades) {
    if (const auto* text = std::get_if<std::string>(&key)) {
      Call(kFn<"array_push">, trades, text->c_str());
    } else if (const auto* number = std::get_if<double>(&key)) {
      Call(kFn<"array_push">, trades, *number);
    } else {
      Call(kFn<"array_push">, trades, Value());
    }
  }
  self.trades = trades;
  // The maps are kept (other objects hold their indices); only their entries change.
  if (!IsMap(self.petPallettes.value())) self.petPallettes = Call(kFn<"ds_map_create">);
  if (!IsMap(self.palettes.value())) self.palettes = Call(kFn<"ds_map_create">);
  const Value pets = self.petPallettes.value();
  for (size_t i = 0; i < r.pets.size(); ++i) {
    const Value entry = NewEntry(kwl_Script____struct___61_40_anon_40_318_40_kwl_Object_obj_unlockables_Create_0);
    const PaletteEntry e(Place::Of(entry));
    e.from = Numbers(r.pets[i].from);
    e.to = Numbers(r.pets[i].to);
    Call(kFn<"ds_map_set">, pets, double(i), entry);
  }
  const Value palettes = self.palettes.value();
  for (const Palette* each : InMapOrder(r, self.buffer.value())) {
    const Palette& p = *each;
    const Value entry = NewEntry(kwl_Script____struct___62_40_anon_40_318_40_kwl_Object_obj_unlockables_Create_0);
    const PaletteEntry e(Place::Of(entry));
    e.to = Numbers(p.colours.to);
    e.from = Numbers(p.colours.from);
    e.custom = p.custom;
    e.name = TradeValue(p.name);
    e.character = TradeValue(p.character);
    Call(kFn<"ds_map_set">, palettes, p.key, entry);
  }
  // A file without some character's palette: the skin pages read every
  // character's entry, so one the map lacks is the first run's.
  for (int key : CharacterKeys()) {
    if (Entry(palettes, key).kindOf() == VALUE_OBJECT) continue;
    const Palette p = DefaultPalette(key);
    const Value entry = NewEntry(kwl_Script____struct___62_40_anon_40_318_40_kwl_Object_obj_unlockables_Create_0);
    const PaletteEntry e(Place::Of(entry));
    e.character = TradeValue(p.character);
    Call(kFn<"ds_map_set">, palettes, double(key), entry);
  }
}

Record RecordFromVariables(const Unlockables& self) {
  Record r;
  r.lobbyIcon = NumberOrUnset(self.lobbyIcon.value());
  r.pet = NumberOrUnset(self.pet.value());
  const Value trades = self.trades.value();
  if (trades.kindOf() == VALUE_ARRAY) {
    const int32_t n = Real_ToInt32(array_length(trades).real());
    for (int32_t i = 0; i < n; ++i) {
      r.trades.push_back(TradeOf(array_get(trades, i)));
    }
  }
  const Value pets = self.petPallettes.value();
  for (int i = 0; i < kShopPets; ++i) {
    const std::vector<double> own = PetOwnColours(i);
    const Value entry = Entry(pets, i);
    if (entry.kindOf() != VALUE_OBJECT) {
      r.pets.push_back({own, own});
      continue;
    }
    r.pets.push_back({NumbersOf(Member(entry, kVar<"from">)), NumbersOf(Member(entry, kVar<"to">))});
  }
  const Value palettes = self.palettes.value();
  for (int key : CharacterKeys()) {
    const Value entry = Entry(palettes, key);
    if (entry.kindOf() != VALUE_OBJECT) {
      r.palettes.push_back(DefaultPalette(key));
      continue;
    }
    Palette p = DefaultPalette(key);
    p.name = TradeOf(Member(entry, kVar<"name">));
    p.custom = Member(entry, kVar<"custom">).truthy();
    p.character = TradeOf(Member(entry, kVar<"character">));
    p.colours = {NumbersOf(Member(entry, kVar<"from">)), NumbersOf(Member(entry, kVar<"to">))};
    r.palettes.push_back(std::move(p));
  }
  return r;
}

}  // namespace game::unlockables
