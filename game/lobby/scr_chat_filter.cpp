// scr_chat_filter: chat text as the lobby shows and sends it. The listed words
// are masked with one asterisk per character, and line breaks and tabs are
// removed, so that one message stays one line of the log.
#include "game/lobby/lobby.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace {

// Lower case; a longer form comes before any shorter entry it contains, so that
// it is masked whole.
const char* const kWords[] = {
    "retarded", "retards", "retard", "tard", "spastic", "cretin",
    "\xD0\xB4\xD0\xB5\xD0\xB1\xD0\xB8\xD0\xBB",                          // debil
    "\xD0\xB4\xD0\xB0\xD1\x83\xD0\xBD",                                  // daun
    "\xD1\x82\xD0\xB5\xD0\xB9\xD0\xBB\xD0\xB7\xD0\xB8\xD0\xBA",          // teilzik
    "\xD0\xBD\xD0\xB0\xD0\xBA\xD0\xBB\xD0\xB7\xD0\xB8\xD0\xBA",          // naklzik
    "\xD1\x8D\xD0\xBC\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB0",                  // emochka
    "\xD0\xBA\xD1\x80\xD0\xB8\xD0\xBC\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB0",  // krimochka
    "\xD1\x81\xD0\xB0\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x87\xD0\xBA\xD0\xB0",  // sallichka
    "\xD1\x8D\xD0\xB3\xD0\xB3\xD0\xB8\xD0\xBA",                          // eggik
    "\xD1\x8D\xD0\xBA\xD0\xB7\xD0\xB5\xD1\x88\xD0\xBA\xD0\xB0",          // ekzeshka
};

struct Filter : View {
  Filter() : View(Place::Global()) {}
  Field<"chatFilter"> chatFilter{*this};
};

}  // namespace

RValue* kwl_Script_scr_chat_filter(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Value given = argc > 0 ? Value::Of(*args[0]) : Value();
  // A peer's text that is no string (a message cut short) is shown as the runtime writes it.
  Value text = given.kindOf() == VALUE_STRING ? given : Call(kFn<"string">, given);
  const Value words = Filter().chatFilter.value();
  if (Call(kFn<"is_array">, words).truthy()) {
    const int32_t count = Real_ToInt32(array_length(words).real());
    for (int32_t i = 0; i < count; ++i) {
      const Value word = array_get(words, i);
      if (word.kindOf() != VALUE_STRING || Call(kFn<"string_length">, word) <= 0) continue;
      const Value mask = Call(kFn<"string_repeat">, "*", Call(kFn<"string_length">, word));
      text = Call(kFn<"string_replace_all">, text, word, mask);
    }
  }
  for (const char* control : {"\r", "\t", "\n"}) text = Call(kFn<"string_replace_all">, text, control, "");
  return game::Return(result, text);
}

// The script file's top-level code: the word list, then the filter as a global function.
RValue* kwl_GlobalScript_scr_chat_filter(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  Value list = Call(kFn<"array_create">, 0);
  for (const char* word : kWords) Call(kFn<"array_push">, list, word);
  Filter().chatFilter = list;
  game::BindScripts(self, {{kVar<"scr_chat_filter">, kwl_Script_scr_chat_filter}});
  return result;
}
