// net_indentity: the identity message (0) the client answers the server's
// request with: protocol number, wanted lobby, nickname, device id, lobby icon
// and pet.
#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kIdentity = 0;
constexpr int kProtocol = 1101;

struct Unlockables : View {
  using View::View;
  Field<"lobbyIcon"> lobbyIcon{*this};
  Field<"pet"> pet{*this};
};

// The chosen lobby icon and pet; until the unlockables have chosen any (or
// where there is no unlockables object) no icon (0) and no pet (-1), so that
// joining never fails for want of cosmetics.
void WriteCosmetics(const Value& b) {
  Value icon(0), pet(-1);
  With(ObjectRef(object::obj_unlockables), [&](CInstance* i) {
    const Unlockables u(i);
    const Value chosenIcon = u.lobbyIcon.value(), chosenPet = u.pet.value();
    if (!RValue_IsUnset(&chosenIcon)) icon = chosenIcon;
    if (!RValue_IsUnset(&chosenPet)) pet = chosenPet;
    return false;
  });
  BufferWrite(b, buf::kS8, icon);
  BufferWrite(b, buf::kS8, pet);
}

}  // namespace

}  // namespace game

RValue* kwl_Script_net_identity(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value nickname = global.nickname.value();
  const Value b = cpacket_tcp(kIdentity, false);
  const Value info = Call(kFn<"os_get_info">);
  BufferWrite(b, buf::kU16, kProtocol);
  BufferWrite(b, buf::kS32, obj_netclient.want_lobby.value());
  BufferWrite(b, buf::kString, nickname);
  BufferWrite(b, buf::kString, Call(kFn<"string">, "mod-{0}", Call(kFn<"ds_map_find_value">, info, "udid")));
  // The map was wanted only for the device id.
  Call(kFn<"ds_map_destroy">, info);
  WriteCosmetics(b);
  BufferWrite(b, buf::kU64, 0);
  BufferWrite(b, buf::kU64, 0);
  send_server_tcp(b);
  return result;
}

// The script file's top-level code: the identity as a global function.
RValue* kwl_GlobalScript_net_indentity(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"net_identity">, kwl_Script_net_identity}});
  return result;
}
