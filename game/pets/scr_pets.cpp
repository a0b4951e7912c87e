// scr_pets: the pet registry, built once at start-up. Global `pets` names the
// pet object of each pet number (0 to 6 the shop pets, 7 the secret pet);
// global `petPallettes` holds each pet's own colours as a palette array: the
// colours of its sprite that the owner's chosen colours replace.
#include <cstdint>
#include <initializer_list>

#include "game/palettes/palettes.h"
#include "game/pets/pets.h"

using namespace kwl;

namespace game::pets {

namespace {

struct Registry : View {
  Registry() : View(Place::Global()) {}
  Field<"pets"> pets{*this};
  Field<"petPallettes"> petPallettes{*this};
};
const Registry registry;

constexpr int32_t kPetObjects[] = {obj_pet_flicky, obj_pet_chao,  obj_pet_metal, obj_pet_dadol,
                                   obj_pet_majin,  obj_pet_mknux, obj_pet_egg,   obj_pet_secret};

// The shop pets' own colours (0xBBGGRR), by pet number.
const std::initializer_list<uint32_t> kOwnColours[kShopPets] = {
    {0xE78484, 0xA54242, 0x842121},
    {0xF8DEAD, 0xE9BE2E, 0x896D0E, 0x2FDEEC, 0x36B9DC, 0x005098},
    {0x0000E0, 0x000080},
    {0x0000E0, 0x000080},
    {0x220000, 0x900000, 0x902448, 0xB4486C},
    {0x0000FF, 0x000070, 0x0000BA},
    {0x0000FC, 0x000090},
};

Value NewArray() { return Call(kFn<"@@NewKwLArray@@">); }

Value ColourList(std::initializer_list<uint32_t> colours) {
  Value list = NewArray();
  int32_t i = 0;
  for (uint32_t c : colours) array_set(list, i++, double(c));
  return list;
}

}  // namespace

}  // namespace game::pets

RValue* kwl_GlobalScript_scr_pets(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game::pets;
  Frame frame(__func__, self, other);
  Value pets = NewArray();
  int32_t i = 0;
  for (int32_t object : kPetObjects) array_set(pets, i++, ObjectRef(object));
  registry.pets = pets;
  // The secret variants draw in their sprites' own colours: one black colour
  // each, which no sprite pixel is meant to match.
  Value palettes = NewArray();
  for (int32_t k = 0; k < kPaletteEntries; ++k) {
    const Value colours = k < kShopPets ? ColourList(kOwnColours[k]) : ColourList({0});
    array_set(palettes, k, game::palette::Array(colours));
  }
  registry.petPallettes = palettes;
  return result;
}
