// Stage objects that players ask for during a match: the egg character's
// tracks, the cream character's rings and the killer's black rings. The server
// numbers them, tells every player in the round, and decides what a trigger or
// a take does.
#include <algorithm>

#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Message;
namespace msg = quelnet::msg;

namespace {

constexpr int kEggCharacter = 3, kCreamCharacter = 5;
// Rings placed at a position carry no spawn point.
constexpr int kRingAtPosition = 2, kNoSpawner = 255;
// cream's rings: a row of three, or one red ring from the exe form.
constexpr int kCreamRingCount = 3, kCreamRingGap = 16;
constexpr int kTrackPlaced = 0, kTrackSprung = 1;
constexpr int kRingRemoved = 1;
// Objects of one kind alive at once: a flood of requests places no more.
constexpr size_t kMaxStageObjects = 64;

int ToS16(int v) { return std::clamp(v, -32768, 32767); }

uint16_t NextId(uint16_t* next) {
  uint16_t id = (*next)++;
  if (*next == 0) *next = 1;
  return id;
}

}  // namespace

bool Session::OnStageMessage(Player& p, const Message& m) {
  auto field = [&](size_t i) { return int(m.fields[i].value.i); };
  switch (m.id) {
    case msg::kEggTrackRequest: {
      if (p.character != kEggCharacter || p.dead) return ++m_counters.forged, true;
      if (m_egg_tracks.size() >= kMaxStageObjects) {
        m_log.Line("player %u: egg track refused, %zu already placed", unsigned(p.nid), m_egg_tracks.size());
        return true;
      }
      uint16_t id = NextId(&m_next_egg_track_id);
      m_egg_tracks.insert(id);
      TellStage(Player::Stage::Round, msg::kEggTrack, {kTrackPlaced, id, field(0), field(1)});
      return true;
    }
    case msg::kEggTrackSprung: {
      // The first report closes the track everywhere; later ones (two players on
      // it before the answer came) change nothing.
      uint16_t id = uint16_t(field(0));
      if (m_egg_tracks.erase(id) == 0) return true;
      TellStage(Player::Stage::Round, msg::kEggTrack, {kTrackSprung, id, p.nid});
      return true;
    }
    case msg::kCreamRings: {
      if (p.character != kCreamCharacter || p.dead) return ++m_counters.forged, true;
      size_t placed = 0;
      for (const auto& [id, ring] : m_rings) placed += ring.placed ? 1 : 0;
      if (placed >= kMaxStageObjects) {
        m_log.Line("player %u: cream rings refused, %zu already placed", unsigned(p.nid), placed);
        return true;
      }
      const bool strong = m.fields[2].value.i != 0;
      const int count = strong ? 1 : kCreamRingCount;
      for (int i = 0; i < count; ++i) {
        const int x = field(0) + (i - count / 2) * kCreamRingGap;
        uint16_t id = NextId(&m_next_ring_id);
        m_rings[id] = Ring{kNoSpawner, strong, true};
        TellStage(Player::Stage::Round, msg::kRingUpdate, {kRingAtPosition, ToS16(x), ToS16(field(1)), kNoSpawner, id, strong});
      }
      return true;
    }
    case msg::kBlackRingRequest: {
      if (p.character != 0) return ++m_counters.forged, true;
      if (m_black_rings.size() >= kMaxStageObjects) {
        m_log.Line("player %u: black ring refused, %zu already placed", unsigned(p.nid), m_black_rings.size());
        return true;
      }
      uint16_t id = NextId(&m_next_black_ring_id);
      m_black_rings.insert(id);
      TellStage(Player::Stage::Round, msg::kBlackRingSpawn, {id, field(0), field(1)});
      return true;
    }
    case msg::kBlackRingTouched: {
      // Taken once: the taker is struck, the ring leaves every client.
      uint16_t id = uint16_t(field(0));
      if (!p.survivor() || p.dead || m_black_rings.erase(id) == 0) return true;
      Tell(p, msg::kBlackRingHit, {});
      TellStage(Player::Stage::Round, msg::kBlackRing, {kRingRemoved, id});
      return true;
    }
    default:
      return false;
  }
}

}  // namespace matchserver
