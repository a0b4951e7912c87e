// The local player's palette taken from the unlockables' owned palettes.
#include "game/globals/globals.h"
#include "game/net/net.h"
#include "game/palettes/palettes.h"

using namespace kwl;

namespace game::palette {

namespace {

struct Unlockables : View {
  Unlockables() : View(Place::Target(game::object::obj_unlockables)) {}
  Field<"palettes"> palettes{*this};
};

struct PaletteRecord : View {
  using View::View;
  Field<"from"> from{*this};
  Field<"to"> to{*this};
  Field<"name"> name{*this};
};

}  // namespace

// The unlockables keep one palette for every character; a key without one (a
// damaged save, unlockables that have not made their table) leaves the palette
// as it was.
void TakeOwned(Num key) {
  if (!instance_exists(ObjectRef(game::object::obj_unlockables))) return;
  const Value owner = Call(kFn<"instance_find">, ObjectRef(game::object::obj_unlockables), 0);
  if (!Call(kFn<"variable_instance_exists">, owner, "palettes").truthy()) return;
  const Value palettes = Unlockables().palettes.value();
  if (!Call(kFn<"is_numeric">, palettes).truthy() && RValue_Kind(&palettes) != VALUE_REF) return;
  if (!Call(kFn<"ds_map_exists">, palettes, key).truthy()) return;
  const Value record = Call(kFn<"ds_map_find_value">, palettes, key);
  if (!Call(kFn<"is_struct">, record).truthy()) return;
  const PaletteRecord palette(Place::Of(record));
  global.palleteFrom = palette.from.value();
  global.palleteTo = palette.to.value();
  global.palleteName = palette.name.value();
}

}  // namespace game::palette
