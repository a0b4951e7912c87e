// obj_lobby: the lobby room's controller. The server moves its state (players
// gathering, map vote, character select, leaving for the map) through the
// message handlers; its own step reads the chat line being typed and the four
// action keys: the vote cursor and vote, the ready flag, and leaving.
#include "game/lobby/chat_line.h"

using namespace kwl;

namespace game::lobby {

namespace {

constexpr int kVoteMessage = 119, kReadyMessage = 104;
constexpr int kChatLength = 48;
constexpr int kCursorLift = 4, kFadeDepth = -100;

// The character portraits: survivors 1 to 6, then killers 1 to 4.
constexpr int32_t kPortraits[] = {
    game::sprite::spr_595, game::sprite::spr_577, game::sprite::spr_569, game::sprite::spr_558, game::sprite::spr_565,
    game::sprite::spr_588, game::sprite::spr_572, game::sprite::spr_561, game::sprite::spr_574, game::sprite::spr_573};

void MoveCursor(const Lobby& self, int step) {
  if (!(self.canUse && self.state == lobby_state::kVote && !self.mapChose && self.mapFade >= 1)) return;
  Num chosen = self.mapChosen + step;
  if (chosen < 0) chosen = 2;
  if (chosen > 2) chosen = 0;
  self.mapChosen = chosen;
  self.mapOff = kCursorLift;
  audio_play_sound(SoundRef(sound::snd_lobby_cursor), 0, false);
}

void Accept(const Lobby& self) {
  if (!self.canUse) return;
  if (self.state == lobby_state::kVote && !self.mapChose && self.mapFade >= 1) {
    const Value buffer = cpacket_tcp(kVoteMessage, false);
    BufferWrite(buffer, buf::kU8, self.mapChosen.value());
    send_server_tcp(buffer);
    audio_play_sound(SoundRef(sound::snd_lobby_vote), 0, false);
    self.mapChose = true;
    return;
  }
  if (!self.chatMode && !self.voteKick && obj_netclient.isReady && obj_netclient.state == client_state::kLobby) {
    self.isReady = !self.isReady;
    const Value buffer = cpacket_tcp(kReadyMessage);
    BufferWrite(buffer, buf::kBool, self.isReady.value());
    send_server_tcp(buffer);
    audio_play_sound(SoundRef(sound::snd_ready), 0, false);
  }
}

void Back(const Lobby& self) {
  if (self.canUse && !self.voteKick && !self.chatMode && obj_netclient.isReady &&
      self.state == lobby_state::kGathering) {
    net_reset();
  }
}

}  // namespace

}  // namespace game::lobby

void kwl_Object_obj_lobby_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Lobby self(selfInstance);
  self.playerCnt = 0;
  self.countdown = -1;
  self.isCounting = false;
  self.isReady = false;
  self.state = lobby_state::kGathering;
  self.nextMap = -1;
  self.fade = 0;
  self.countScale = 1;
  self.chat = Call(kFn<"array_create">, 0);
  self.chatMsg = "";
  self.chatMode = false;
  self.charIndex = 0;
  Value chars = Call(kFn<"array_create">, 0);
  for (int32_t sprite : kPortraits) Call(kFn<"array_push">, chars, SpriteRef(sprite));
  self.chars = chars;
  self.map1 = 0;
  self.map2 = 0;
  self.map3 = 0;
  self.mapOff = kCursorLift;
  self.map1Votes = 0;
  self.map2Votes = 0;
  self.map3Votes = 0;
  self.mapChose = false;
  self.mapFade = 0;
  self.mapChosen = 0;
  self.voteTimer = 20;
  self.canUse = false;
  self.charTimer = 30;
  self.voteKick = false;
  // A lobby entered on an admitted connection starts black and fades in.
  if (instance_exists(ObjectRef(game::object::obj_netclient)) && obj_netclient.isConnected && obj_netclient.isReady &&
      obj_netclient.nid != -1) {
    instance_create_depth(0, 0, kFadeDepth, ObjectRef(lobby::object::obj_blackfadeout));
  }
}

void kwl_Object_obj_lobby_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Lobby self(selfInstance);
  const Num left = global.KeyLeft, right = global.KeyRight, accept = global.KeyA, back = global.KeyB;
  if (self.chatMode) chat::FollowTyping(self, kChatLength);
  // One action per step: the first of the four keys pressed.
  if (keyboard_check_pressed(left)) {
    MoveCursor(self, -1);
  } else if (keyboard_check_pressed(right)) {
    MoveCursor(self, 1);
  } else if (keyboard_check_pressed(accept)) {
    Accept(self);
  } else if (keyboard_check_pressed(back)) {
    Back(self);
  }
}
