// lobby_add_message: the one way a chat line reaches a chat log (the lobby
// controller's or the waiting screen's `chat`, whichever instance runs it):
// "name: text~", the text filtered, at most eight lines kept.
#include "game/lobby/lobby.h"

using namespace kwl;

namespace {

constexpr int kLines = 8;

struct ChatOwner : View {
  using View::View;
  Field<"chat"> chat{*this};
};

Value AsText(const Value& v) { return v.kindOf() == VALUE_STRING ? v : Call(kFn<"string">, v); }

}  // namespace

RValue* kwl_Script_lobby_add_message(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                     RValue** args) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  if (global.muteChat) return result;
  const Value name = argc > 0 ? Value::Of(*args[0]) : Value();
  const Value text = argc > 1 ? Value::Of(*args[1]) : Value();
  const Value chatSound = SoundRef(lobby::sound::snd_chat);
  audio_stop_sound(chatSound);
  audio_play_sound(chatSound, 0, false);
  const Value line =
      Call(kFn<"string_concat">, "", AsText(name), ": ", AsText(lobby::scr_chat_filter(text)), "~");
  const ChatOwner owner(selfInstance);
  Value chat = owner.chat.value();
  // An owner whose log is not there yet (or was overwritten) gets a new one
  // rather than losing the line.
  if (!Call(kFn<"is_array">, chat).truthy()) {
    chat = Call(kFn<"array_create">, 0);
    owner.chat = chat;
  }
  Call(kFn<"array_push">, chat, line);
  if (array_length(chat) > kLines) Call(kFn<"array_delete">, chat, 0, 1);
  return result;
}
