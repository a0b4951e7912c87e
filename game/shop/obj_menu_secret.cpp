// obj_menu_secret: on the credits page, a typed text that ends with one of the
// code words equips that word's hidden pet at once, saved, with a notice sound.
#include "game/menu/menu.h"
#include "game/shop/shop.h"
#include "game/unlockables/unlockables.h"

using namespace kwl;

RValue* kwl_Script_anon_40_77_40_kwl_Object_obj_menu_secret_Step_2(CInstance* self, CInstance* other,
                                                                    RValue* result, int argc, RValue** args);

namespace {

constexpr int kCreditsPage = 18;
// The hidden pets follow the shop's: the word at position i gives pet i + 7.
constexpr int kFirstHiddenPet = 7;
// The sound the lobby gives a chat line.
using game::sound::snd_chat;

// Distinct, and none the ending of another, so that one typed word matches once.
constexpr const char* kCodes[] = {
    "orvflicky", "chaogarden", "metalpal",   "dollhouse", "mahjongg",  "mightyknux", "eggorbit",   "starlight",
    "moonshade", "emberwing", "tidepool",   "thornback", "quillpup",  "glimmerbug", "cobaltfin", "duskowl",
    "pebblemole", "frostkit", "sunbeetle", "rustbolt",  "velvetbat", "zephyrfox",
};
static_assert(sizeof(kCodes) / sizeof(kCodes[0]) == 22);

struct Secret : View {
  using View::View;
  Field<"codes"> codes{*this};
};

}  // namespace

// The comparison, for one word at its position.
RValue* kwl_Script_anon_40_77_40_kwl_Object_obj_menu_secret_Step_2(CInstance* self, CInstance* other,
                                                                    RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Value word = game::menu::Arg(argc, args, 0);
  const Num pet = game::menu::Arg(argc, args, 1).num() + kFirstHiddenPet;
  KwlValue scratch;
  const Value typed = Value::Of(*Place::Builtins().Peek(kVar<"keyboard_string">, &scratch));
  const game::unlockables::Unlockables owner = game::shop::Owner();
  if (Call(kFn<"string_ends_with">, typed, word).truthy() && owner.pet.value() != pet) {
    owner.pet = pet;
    CallMethod(owner.save.value());
    game::shop::PlaySound(snd_chat);
  }
  return result;
}

void kwl_Object_obj_menu_secret_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Value codes = Call(kFn<"array_create">, 0);
  for (const char* word : kCodes) Call(kFn<"array_push">, codes, word);
  Secret(self).codes = codes;
}

// End Step: only on the credits page.
void kwl_Object_obj_menu_secret_Step_2(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  if (game::menu::TheMenu().submenu != kCreditsPage) return;
  const Value compare = MethodOf(kwl_Script_anon_40_77_40_kwl_Object_obj_menu_secret_Step_2, reinterpret_cast<QkObjectBase*>(self));
  Call(kFn<"array_foreach">, Secret(self).codes.value(), compare);
}
