/*
 * Hands out fresh ids in ascending order first, then recycles freed ones from the front of a
 * queue.
 */
#include "tools/match-server/player_ids.h"

namespace matchserver {

uint16_t PlayerIds::Take() {
  if (m_next_fresh <= kLast) return uint16_t(m_next_fresh++);
  if (m_freed.empty()) return 0;
  uint16_t id = m_freed.front();
  m_freed.pop_front();
  return id;
}

void PlayerIds::Give(uint16_t id) {
  if (id != 0 && id <= kLast) m_freed.push_back(id);
}

}  // namespace matchserver
