// net_send_palette: the local player's colours for the other players' puppets.
// Two reliable messages 131 (the colours to replace, then their replacements)
// and, with a pet chosen, two messages 132 for the pet. Each carries one colour
// list as bytes: the integer part of component (0 to 1) times 255.
#include <algorithm>
#include <cmath>

#include "game/net/net.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kPlayerPalette = 131, kPetPalette = 132;
// Pets from this number on have no replacement colours of their own: one black.
constexpr int kFirstPetWithoutPalette = 7;

struct PaletteGlobals : View {
  PaletteGlobals() : View(Place::Global()) {}
  Field<"petPallettes"> petPallettes{*this};
};

struct Unlockables : View {
  using View::View;
  Field<"pet"> pet{*this};
  Field<"petPallettes"> petPallettes{*this};
};

struct PaletteRecord : View {
  using View::View;
  Field<"to"> to{*this};
};

// The chosen pet and the unlockables object's map of pet palettes; pet -1
// when there is no unlockables object or it has chosen none.
void LocalPet(Value* pet, Value* records) {
  *pet = -1;
  *records = Value();
  With(ObjectRef(object::obj_unlockables), [&](CInstance* i) {
    const Unlockables u(i);
    const Value chosen = u.pet.value();
    if (!RValue_IsUnset(&chosen)) *pet = chosen;
    *records = u.petPallettes.value();
    return false;
  });
}

// The source colours of pet `pet` (global petPallettes), empty when missing.
Value PetSource(int32_t pet) {
  const Value table = PaletteGlobals().petPallettes.value();
  if (!Call(kFn<"is_array">, table).truthy() || pet < 0 || pet >= Real_ToInt32(array_length(table).real())) return Value();
  return array_get(table, pet);
}

// The pet's replacement colours: one black colour for the pets without a
// palette, else the `to` list of the pet's chosen palette record.
Value PetReplacement(int32_t pet, const Value& records) {
  if (pet >= kFirstPetWithoutPalette) {
    Value black;
    for (int32_t k = 0; k < 4; ++k) array_set(black, k, Value(0));
    return black;
  }
  if (!Call(kFn<"ds_exists">, records, 1).truthy()) return Value();  // 1: a map
  const Value record = Call(kFn<"ds_map_find_value">, records, pet);
  if (!Call(kFn<"is_struct">, record).truthy()) return Value();
  return PaletteRecord(Place::Of(record)).to.value();
}

int PaletteByte(const Value& component) {
  if (!Call(kFn<"is_numeric">, component).truthy()) return 0;
  const double scaled = std::trunc(component.num().real() * 255);
  if (!std::isfinite(scaled)) return 0;
  // The low 8 bits of the integer part (components outside 0..1 wrap).
  const double low = std::fmod(scaled, 256);
  return int(low < 0 ? low + 256 : low);
}

void WritePaletteList(const Value& buffer, const Value& list) {
  const int32_t length = Call(kFn<"is_array">, list).truthy() ? Real_ToInt32(array_length(list).real()) : 0;
  // The count travels as a u8, and the message must fit its 256-byte buffer:
  // a longer list is cut there, so that the count always matches the bytes.
  const int32_t room = buf::kMessageSize - 1 - Real_ToInt32(Call(kFn<"buffer_tell">, buffer).num().real());
  const int32_t count = std::max(0, std::min({length, 255, room}));
  if (count < length) {
    Call(kFn<"show_debug_message">,
         Call(kFn<"string_concat">, "client: a palette of ", length, " components is sent cut to ", count));
  }
  BufferWrite(buffer, buf::kU8, count);
  for (int32_t k = 0; k < count; ++k) BufferWrite(buffer, buf::kU8, PaletteByte(array_get(list, k)));
}

}  // namespace

}  // namespace game

RValue* kwl_Script_net_send_palette(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value nid = obj_netclient.nid.value();
  const Value name = global.palleteName.value();
  const Value lists[] = {global.palleteFrom.value(), global.palleteTo.value()};
  for (int half = 0; half < 2; ++half) {
    const Value b = cpacket_tcp(kPlayerPalette, true);
    BufferWrite(b, buf::kBool, half == 0);
    BufferWrite(b, buf::kU16, nid);
    BufferWrite(b, buf::kString, name);
    WritePaletteList(b, lists[half]);
    send_server_tcp(b);
  }
  Value pet, records;
  LocalPet(&pet, &records);
  if (pet == -1) return result;
  const int32_t number = Call(kFn<"is_numeric">, pet).truthy() ? Real_ToInt32(pet.num().real()) : -1;
  const Value petLists[] = {PetSource(number), PetReplacement(number, records)};
  for (int half = 0; half < 2; ++half) {
    const Value b = cpacket_tcp(kPetPalette, true);
    BufferWrite(b, buf::kBool, half == 0);
    BufferWrite(b, buf::kU16, nid);
    WritePaletteList(b, petLists[half]);
    send_server_tcp(b);
  }
  return result;
}
