// obj_unlockables: the unlockables object's events, its two methods (load, save)
// and the constructors of its palette entries. One persistent instance holds
// the record for the whole run.
#include <string>

#include "game/globals/save_files.h"
#include "game/unlockables/unlockables.h"
#include "runtime/script/arguments.h"

using namespace kwl;
using game::unlockables::PaletteEntry;
using game::unlockables::Unlockables;

RValue* kwl_Script_anon_40_318_40_kwl_Object_obj_unlockables_Create_0(CInstance* self, CInstance* other,
                                                                       RValue* result, int argc, RValue** args);
RValue* kwl_Script_anon_40_1999_40_kwl_Object_obj_unlockables_Create_0(CInstance* self, CInstance* other,
                                                                        RValue* result, int argc, RValue** args);

namespace {

const Script kPetEntry("kwl_Script____struct___61@anon@318@kwl_Object_obj_unlockables_Create_0");
const Script kPaletteEntry("kwl_Script____struct___62@anon@318@kwl_Object_obj_unlockables_Create_0");
const Script kSurvivorEntry("kwl_Script____struct___63@kwl_Object_obj_unlockables_Create_0");
const Script kDemonEntry("kwl_Script____struct___64@kwl_Object_obj_unlockables_Create_0");
const Script kKillerEntry("kwl_Script____struct___65@kwl_Object_obj_unlockables_Create_0");

Value EmptyColour() { return Call(kFn<"array_create">, 4, 0); }

// A palette entry at the default colours; its owner fills in the rest.
RValue* MakePaletteEntry(const Script& constructor, CInstance* self, RValue* result) {
  BeginConstructor(self, constructor);
  const PaletteEntry e(self);
  e.name = "default";
  e.custom = false;
  e.character = Value();
  e.from = EmptyColour();
  e.to = EmptyColour();
  return result;
}

}  // namespace

// Pet palette entry: its colour pair, empty until filled.
RValue* kwl_Script____struct___61_40_anon_40_318_40_kwl_Object_obj_unlockables_Create_0(CInstance* self,
                                                                                         CInstance* other,
                                                                                         RValue* result, int,
                                                                                         RValue**) {
  Frame frame(__func__, self, other);
  BeginConstructor(self, kPetEntry);
  const PaletteEntry e(self);
  e.from = Call(kFn<"array_create">, 0);
  e.to = Call(kFn<"array_create">, 0);
  return result;
}

#define GAME_PALETTE_ENTRY(fn, constructor)                                      \
  RValue* fn(CInstance* self, CInstance* other, RValue* result, int, RValue**) { \
    Frame frame(__func__, self, other);                                          \
    return MakePaletteEntry(constructor, self, result);                          \
  }
// A palette read from the file, and the first run's of survivors, demons and killers.
GAME_PALETTE_ENTRY(kwl_Script____struct___62_40_anon_40_318_40_kwl_Object_obj_unlockables_Create_0, kPaletteEntry)
GAME_PALETTE_ENTRY(kwl_Script____struct___63_40_kwl_Object_obj_unlockables_Create_0, kSurvivorEntry)
GAME_PALETTE_ENTRY(kwl_Script____struct___64_40_kwl_Object_obj_unlockables_Create_0, kDemonEntry)
GAME_PALETTE_ENTRY(kwl_Script____struct___65_40_kwl_Object_obj_unlockables_Create_0, kKillerEntry)
#undef GAME_PALETTE_ENTRY

// load(path): reads an unlockables file; raises when it is missing or damaged,
// leaving the record as it was.
RValue* kwl_Script_anon_40_318_40_kwl_Object_obj_unlockables_Create_0(CInstance* self, CInstance* other,
                                                                       RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const std::string path = argc > 0 && RValue_Kind(args[0]) == VALUE_STRING ? QkGetString(args[0], 0) : "";
  game::unlockables::LoadOrRaise(Unlockables(self), path.c_str());
  return result;
}

// save(): writes the record and keeps the previous file as the backup; a
// failure is shown, never raised.
RValue* kwl_Script_anon_40_1999_40_kwl_Object_obj_unlockables_Create_0(CInstance* self, CInstance* other,
                                                                        RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::unlockables::SaveUnlockables(Unlockables(self));
  return result;
}

void kwl_Object_obj_unlockables_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"randomize">);
  const Unlockables record(self);
  game::unlockables::SetDefaults(record);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  record.load = MethodOf(kwl_Script_anon_40_318_40_kwl_Object_obj_unlockables_Create_0, object);
  record.save = MethodOf(kwl_Script_anon_40_1999_40_kwl_Object_obj_unlockables_Create_0, object);
  game::unlockables::RecoverUnlockables(record);
}

// Destroy: the two maps of entries go; the document is a value and goes with
// the instance.
void kwl_Object_obj_unlockables_Destroy_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Unlockables record(self);
  for (const Value& map : {record.palettes.value(), record.petPallettes.value()}) {
    if (Call(kFn<"is_numeric">, map).truthy() && Call(kFn<"ds_exists">, map, 1).truthy()) {
      Call(kFn<"ds_map_destroy">, map);
    }
  }
}

// Clean Up: the end of the instance (a restart of the game ends it without its
// Destroy event) frees the two maps of entries and the document the file was
// read into, with every list and map it holds.
void kwl_Object_obj_unlockables_CleanUp_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Unlockables record(self);
  for (const Value& map : {record.palettes.value(), record.petPallettes.value(), record.buffer.value()}) {
    if (Call(kFn<"is_numeric">, map).truthy() && Call(kFn<"ds_exists">, map, 1).truthy()) {
      Call(kFn<"ds_map_destroy">, map);
    }
  }
}

// Game End: the record is saved as the game closes; whatever the save itself
// does not catch is shown the same way.
void kwl_Object_obj_unlockables_Other_3(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  game::RunOrReport(game::unlockables::kSaveFailed, [&] { game::unlockables::SaveUnlockables(Unlockables(self)); });
}
