// The player ids the server hands out: 1..65534 (65535 would read as -1 in the game's
// signed fields). Freed ids are reused, but only after every other free id has been
// handed out: players refer to each other by id, and an unreliable message about a
// player who left (a relayed state, a ping) can arrive after the id's next holder is
// announced; taking the id that has been free longest makes such a mix-up as unlikely
// as the id space allows.
#pragma once

#include <cstdint>
#include <deque>

namespace matchserver {

class PlayerIds {
 public:
  static constexpr uint16_t kLast = 0xFFFE;

  // A free id, or 0 when every id is held.
  uint16_t Take();
  // Returns a taken id; it comes back after every id freed before it.
  void Give(uint16_t id);

 private:
  uint32_t m_next_fresh = 1;     // it and the ids above have never been taken: free the longest
  std::deque<uint16_t> m_freed;  // in the order they were freed
};

}  // namespace matchserver
