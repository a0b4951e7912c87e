// "-join ADDRESS" on the runner's command line: the menu joins that server as
// soon as it first appears, as the join page's button would, so a local match
// can be started without touching the keyboard. Once per run: a failed join
// comes back to the menu, which then stays.
#include "game/menu/menu.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::menu {

namespace {

const Script net_join("kwl_Script_net_join");
bool s_joinTried = false;

}  // namespace

std::string JoinOptionAddress(const std::vector<std::string>& tokens) {
  for (size_t k = 0; k + 1 < tokens.size(); ++k) {
    if (tokens[k] != "-join") continue;
    const std::string& address = tokens[k + 1];
    // A switch where the address belongs means the address was left out.
    return address.empty() || address[0] == '-' ? std::string() : address;
  }
  return std::string();
}

void JoinFromCommandLine() {
  if (s_joinTried) return;
  s_joinTried = true;
  std::vector<std::string> tokens;
  const int count = Real_ToInt32(Call(kFn<"parameter_count">).num().real());
  for (int k = 0; k < count; ++k) {
    const Value token = Call(kFn<"parameter_string">, k);
    tokens.push_back(RValue_Kind(&token) == VALUE_STRING && token.str != nullptr && token.str->text != nullptr
                         ? token.str->text
                         : "");
  }
  const std::string address = JoinOptionAddress(tokens);
  if (!address.empty()) net_join(address.c_str(), Value());
}

}  // namespace game::menu
