// The exeller's clones: the killer asks for one where it stands (86) and to
// swap places with one (87); the server numbers them, keeps who owns each, and
// tells every player in the round of a clone placed or used (69). Only the
// exeller places clones, at most two of its own alive at once, and only the
// owner uses one, once.
#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Message;
namespace msg = quelnet::msg;

namespace {

constexpr int kExellerKind = 3;
constexpr int kClonePlaced = 0, kCloneUsed = 1;
constexpr size_t kClonesPerOwner = 2;

}  // namespace

void Session::OnPlaceClone(Player& p, const Message& m) {
  if (p.character != 0 || p.killer_kind != kExellerKind || p.gone) return void(++m_counters.forged);
  size_t owned = 0;
  for (const auto& [id, owner] : m_clones) owned += owner == p.nid;
  if (owned >= kClonesPerOwner) {
    m_log.Line("player %u: clone refused, %zu already placed", unsigned(p.nid), owned);
    return;
  }
  // Ids from 1, none of a clone still standing (the counter may have wrapped).
  uint16_t id = m_next_clone_id;
  while (id == 0 || m_clones.count(id) != 0) ++id;
  m_next_clone_id = uint16_t(id + 1);
  m_clones[id] = p.nid;
  TellStage(Player::Stage::Round, msg::kClone,
            {kClonePlaced, id, p.nid, m.fields[0].value.i, m.fields[1].value.i, m.fields[2].value.i});
}

void Session::OnUseClone(Player& p, const Message& m) {
  const uint16_t id = uint16_t(m.fields[0].value.i);
  auto it = m_clones.find(id);
  // A repeated request (the key pressed again before the answer came) finds
  // the clone gone already: nothing to do.
  if (it == m_clones.end()) return;
  if (it->second != p.nid) return void(++m_counters.forged);
  m_clones.erase(it);
  TellStage(Player::Stage::Round, msg::kClone, {kCloneUsed, id});
}

}  // namespace matchserver
