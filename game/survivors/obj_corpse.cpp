// obj_corpse and its per-character objects (tails, knux, eggman, amy, cream):
// scenery bodies placed hidden in map rooms. A corpse shows once some remote
// player is present and nobody in the match, as listed when the corpse was
// made, plays its character; it never hides again. The per-character objects
// differ only in the number their Create event gives; they take obj_corpse's
// Step event as its children.
#include "game/net/net.h"
#include "game/survivors/survivor.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kDsMap = 1;

struct Corpse : View {
  using View::View;
  Field<"char"> character{*this};
  Field<"exists"> exists{*this};
  Field<"visible"> visible{*this};
};

struct PlayerRecord : View {
  using View::View;
  Field<"character"> character{*this};
};

// A record of the player list that names a character; a damaged entry names
// none.
bool PlaysCharacter(const Value& record, const Corpse& self) {
  if (!Call(kFn<"is_struct">, record).truthy()) return false;
  if (!Call(kFn<"variable_struct_exists">, record, "character").truthy()) return false;
  return PlayerRecord(Place::Of(record)).character == self.character;
}

void CreateCorpse(CInstance* selfInstance, int character) {
  const Corpse self(selfInstance);
  self.character = character;
  self.exists = false;
  // Without a client or its list (no match) nobody plays the character.
  if (!instance_exists(ObjectRef(object::obj_netclient))) return;
  const Value players = obj_netclient.players.value();
  if (!Call(kFn<"ds_exists">, players, kDsMap).truthy()) return;
  Value key = Call(kFn<"ds_map_find_first">, players);
  while (RValue_Kind(&key) != VALUE_UNDEFINED) {
    if (PlaysCharacter(Call(kFn<"ds_map_find_value">, players, key), self)) self.exists = true;
    key = Call(kFn<"ds_map_find_next">, players, key);
  }
}

}  // namespace

}  // namespace game

void kwl_Object_obj_corpse_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::CreateCorpse(self, 0);
}

void kwl_Object_obj_corpse_tails_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::CreateCorpse(self, 1);
}

void kwl_Object_obj_corpse_knux_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::CreateCorpse(self, 2);
}

void kwl_Object_obj_corpse_eggman_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::CreateCorpse(self, 3);
}

void kwl_Object_obj_corpse_amy_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::CreateCorpse(self, 4);
}

void kwl_Object_obj_corpse_cream_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::CreateCorpse(self, 5);
}

void kwl_Object_obj_corpse_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Corpse self(selfInstance);
  if (self.visible) return;
  if (global.character == self.character) return;
  if (instance_exists(ObjectRef(object::obj_player_puppet)) && !self.exists) self.visible = true;
}
