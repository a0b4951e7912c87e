// Stage objects that only the server makes or moves: no client places or moves
// them, so without these messages some maps never show them. Each map's rule is plain: the
// objects come a few seconds into the match (when every client has its room),
// then move or change on a fixed rhythm. Positions come from a small table of
// the map's own, inside its room.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Channel;
using quelnet::Message;

namespace {

// The maps, as the vote numbers them.
constexpr int kRavineMist = 1, kYouCantRun = 4, kNotPerfect = 6, kAct9 = 8, kNastyParadise = 9, kDarkTower = 16,
              kWeedZone = 18;

constexpr uint8_t kRingEater = 47, kShardEvent = 49, kMapTurn = 52, kSmokeBurst = 54, kAct9Walls = 59, kSnowball = 60,
                  kDollHaunt = 70, kTowerBalls = 71, kSisi = 72, kLanternLit = 74, kEaterKilled = 89, kTakeShard = 99,
                  kSisiLanded = 101;

constexpr int kFirstStep = 2 * 60;   // the objects' first appearance
constexpr int kMoveEvery = 6;        // steps between two streamed positions
constexpr int kChangeEvery = 15 * 60;  // a new eater, a map turn, the smoke moving on

// RavineMist: where eaters appear and how far they roam either side; the six
// shards, resting, spread over the room (2048 x 2304).
struct Spot {
  int x, y;
};
constexpr Spot kEaterHomes[] = {{512, 1856}, {1536, 1856}, {1024, 1152}};
constexpr int kEaterRoam = 96, kEaterStep = 2;
constexpr size_t kMaxEaters = 3;
constexpr Spot kShardSpots[] = {{256, 512}, {1024, 448}, {1792, 512}, {256, 1664}, {1024, 1728}, {1792, 1664}};
constexpr int kEaterRight = 0, kEaterLeft = 1;  // its state: sprite facing

// ShardEvent kinds.
constexpr int kShardResting = 0, kShardCollected = 2, kShardCount = 3;
// RingEater kinds.
constexpr int kEaterPlaced = 0, kEaterRemoved = 2;

// NotPerfect shows one quarter at a time (0 to 3); YouCantRun has eight smoke areas;
// the Weed zone lights one of its six lanterns (numbered 1 to 6) at a time.
constexpr int kQuarters = 4, kSmokeAreas = 8, kLanterns = 6;

// NastyParadise's snowball tracks, with their last marker's number: a ball
// rolls one stretch between markers a second through all its sprite's frames
// (8 and above hurt), shatters at the end and rolls again at the next change.
struct Track {
  int id, last;
};
constexpr Track kTracks[] = {{0, 9}, {1, 7}, {2, 10}, {3, 8}, {4, 4}};
constexpr int kSnowballStart = 0, kSnowballRolling = 1, kSnowballShatter = 2, kStretchSteps = 60, kSnowballFrames = 16;

// DarkTower's sisis hang under the tower's top, creak for a second, then fall
// until a client reports one on the floor, or the room's bottom (1024) breaks it.
constexpr Spot kSisiSpots[] = {{448, 96}, {1024, 96}, {1600, 96}};
constexpr int kSisiPlaced = 0, kSisiShatter = 1, kSisiCue = 2, kSisiFallAfter = 60, kSisiFall = 4,
              kSisiFloor = 1024;

// DarkTower's balls swing up and down together on one phase, -1 to 1 (each
// client scales it by a ball's own reach and direction): once every 4 seconds.
// Without it they hang still at their start heights the whole match.
constexpr int kBallSwingSteps = 4 * 60;
constexpr double kTau = 6.283185307179586;

// DarkTower's doll floats along the tower between two heights (room 2048 x 1024).
constexpr int kDollX = 1024, kDollTop = 256, kDollBottom = 768, kDollFrames = 4;

// Act9's walls close in evenly over the match: the side walls each take up to
// 640 px of the room's 2048, the wall above comes down to 448 px over its floor
// (at 960). Each message says how far its wall has come, as the client reads
// it: the left wall's right edge is x - 2240, the right wall's left edge the
// room's width - x, the bottom of the wall above y - 768; the side walls stand
// on the room's bottom (1024).
constexpr int kAct9Side = 640, kAct9Above = 448, kAct9Left = 2240, kAct9AboveStart = 768, kAct9Bottom = 1024;
constexpr int kWallAbove = 0, kWallLeft = 1, kWallRight = 2;

}  // namespace

void Session::StartServerObjects() {
  m_eaters.clear();
  m_next_eater_id = 1;
  m_shards.clear();
  m_shards_taken = 0;
  m_map_turn = 0;
  m_smoke_area = -1;
  m_lantern = 0;
  m_sisis.clear();
}

void Session::StepServerObjects() {
  const int64_t t = m_phase_step - kFirstStep;
  if (t < 0) return;
  const bool change = t % kChangeEvery == 0, move = t % kMoveEvery == 0;
  switch (m_map) {
    case kRavineMist: {
      if (t == 0) {
        for (size_t i = 0; i < std::size(kShardSpots); ++i) {
          const uint16_t id = uint16_t(i + 1);
          m_shards.insert(id);
          TellStage(Player::Stage::Round, kShardEvent, {kShardResting, id, kShardSpots[i].x, kShardSpots[i].y});
        }
        TellStage(Player::Stage::Round, kShardEvent, {kShardCount, 0});
      }
      if (change && m_eaters.size() < kMaxEaters) {
        // The removal names an eater by one byte: ids stay within it.
        const uint16_t id = m_next_eater_id;
        m_next_eater_id = uint16_t(m_next_eater_id % 255 + 1);
        const Spot home = kEaterHomes[(id - 1) % std::size(kEaterHomes)];
        if (m_eaters.count(id) == 0) {
          m_eaters[id] = Eater{home.x, home.y, 1, home.x};
          TellStage(Player::Stage::Round, kRingEater, {kEaterPlaced, id, home.x, home.y, kEaterRight});
        }
      }
      if (move && !m_eaters.empty()) {
        for (auto& [id, e] : m_eaters) {
          e.x += e.dir * kEaterStep * kMoveEvery;
          if (std::abs(e.x - e.home) >= kEaterRoam) e.dir = -e.dir;
          quelnet::Bytes out;
          if (Build(Channel::Unreliable, kRingEater, {1, id, e.x, e.y, e.dir > 0 ? kEaterRight : kEaterLeft}, out))
            SendStage(Player::Stage::Round, Channel::Unreliable, out);
        }
      }
      return;
    }
    case kNotPerfect:
      if (change) {
        const int previous = m_map_turn;
        m_map_turn = (m_map_turn + 1) % kQuarters;
        TellStage(Player::Stage::Round, kMapTurn, {true, m_map_turn, previous});
      }
      return;
    case kYouCantRun:
      if (change) {
        // The old area clears before the next one smokes.
        if (m_smoke_area >= 0) TellStage(Player::Stage::Round, kSmokeBurst, {false, m_smoke_area});
        m_smoke_area = (m_smoke_area + 1) % kSmokeAreas;
        TellStage(Player::Stage::Round, kSmokeBurst, {true, m_smoke_area});
      }
      return;
    case kWeedZone:
      // Lighting one puts out the one before on every client.
      if (change) {
        m_lantern = m_lantern % kLanterns + 1;
        TellStage(Player::Stage::Round, kLanternLit, {true, m_lantern});
      }
      return;
    case kAct9: {
      if (!move) return;
      const int64_t span = std::max<int64_t>(1, m_match_steps - kFirstStep);
      const double closed = double(std::min(t, span)) / double(span);
      const int side = int(closed * kAct9Side), above = int(closed * kAct9Above);
      const int walls[][3] = {{kWallLeft, kAct9Left + side, kAct9Bottom},
                              {kWallRight, side, kAct9Bottom},
                              {kWallAbove, 0, kAct9AboveStart + above}};
      for (const auto& w : walls) {
        quelnet::Bytes out;
        if (Build(Channel::Unreliable, kAct9Walls, {w[0], w[1], w[2]}, out))
          SendStage(Player::Stage::Round, Channel::Unreliable, out);
      }
      return;
    }
    case kNastyParadise:
      for (const Track& track : kTracks) {
        const int64_t at = t % kChangeEvery, stretch = at / kStretchSteps, end = int64_t(track.last) * kStretchSteps;
        const int facing = track.id == 1 || track.id == 4 ? 1 : -1;
        if (at == 0) TellStage(Player::Stage::Round, kSnowball, {kSnowballStart, track.id, facing});
        if (at == end) TellStage(Player::Stage::Round, kSnowball, {kSnowballShatter, track.id});
        if (at >= end || !move) continue;
        const double progress = double(at % kStretchSteps) / kStretchSteps;
        const int frame = int(at / kMoveEvery % kSnowballFrames);
        quelnet::Bytes out;
        if (Build(Channel::Unreliable, kSnowball, {kSnowballRolling, track.id, int(stretch), frame, progress}, out))
          SendStage(Player::Stage::Round, Channel::Unreliable, out);
      }
      return;
    case kDarkTower: {
      if (change) {
        for (size_t i = 0; i < std::size(kSisiSpots); ++i) {
          const uint8_t id = uint8_t(i + 1);
          if (m_sisis.count(id)) continue;
          m_sisis[id] = Sisi{kSisiSpots[i].x, kSisiSpots[i].y, t};
          TellStage(Player::Stage::Round, kSisi, {kSisiPlaced, id, kSisiSpots[i].x, kSisiSpots[i].y});
        }
      }
      for (auto it = m_sisis.begin(); it != m_sisis.end();) {
        auto& [id, sisi] = *it;
        const int64_t age = t - sisi.placed;
        if (age == kSisiFallAfter) TellStage(Player::Stage::Round, kSisi, {kSisiCue, id});
        if (age > kSisiFallAfter) sisi.y += kSisiFall;
        if (sisi.y >= kSisiFloor) {
          TellStage(Player::Stage::Round, kSisi, {kSisiShatter, id});
          it = m_sisis.erase(it);
          continue;
        }
        quelnet::Bytes out;
        if (age > kSisiFallAfter && move && Build(Channel::Unreliable, kSisi, {id, sisi.x, sisi.y}, out))
          SendStage(Player::Stage::Round, Channel::Unreliable, out);
        ++it;
      }
      if (move) {
        const double phase = std::sin(kTau * double(t % kBallSwingSteps) / kBallSwingSteps);
        quelnet::Bytes out;
        if (Build(Channel::Unreliable, kTowerBalls, {phase}, out)) SendStage(Player::Stage::Round, Channel::Unreliable, out);
      }
      // Up and down the tower, one frame of its float per second.
      const int span = kDollBottom - kDollTop, phase = int(t % (2 * span));
      const int y = kDollTop + (phase < span ? phase : 2 * span - phase);
      const int frame = int(t / 60 % kDollFrames);
      if (t == 0) TellStage(Player::Stage::Round, kDollHaunt, {0, kDollX, y, frame});
      if (move) {
        quelnet::Bytes out;
        if (Build(Channel::Unreliable, kDollHaunt, {kDollX, y, frame}, out))
          SendStage(Player::Stage::Round, Channel::Unreliable, out);
      }
      return;
    }
    default:
      return;
  }
}

// What a hostile or broken server may send on any map: the maps' own handlers
// must let it pass without ending the game. Besides values that are no number,
// finite ones so large that what they place lands beyond any room.
void Session::SendHostileStage() {
  constexpr uint8_t kLavaColumn = 65, kLavaPlatforms = 76, kRingPieces = 93;
  const double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
  const double kHuge = std::numeric_limits<float>::max();
  for (double bad : {kNaN, kInf, -kInf, kHuge, -kHuge}) {
    quelnet::Bytes out;
    for (int nid = 0; nid < 16; ++nid)
      if (Build(Channel::Unreliable, kLavaColumn, {nid, 2, bad}, out)) SendStage(Player::Stage::Round, Channel::Unreliable, out);
    if (Build(Channel::Unreliable, kTowerBalls, {bad}, out)) SendStage(Player::Stage::Round, Channel::Unreliable, out);
    if (Build(Channel::Unreliable, kLavaPlatforms, {2, bad}, out)) SendStage(Player::Stage::Round, Channel::Unreliable, out);
  }
  // A snowball's point along its stretch, in 64 bits: far beyond the stretch.
  for (double bad : {1e300, -1e300, kNaN}) {
    for (int track = 0; track < 6; ++track) {
      quelnet::Bytes out;
      if (Build(Channel::Unreliable, kSnowball, {kSnowballRolling, track, 0, 0, bad}, out))
        SendStage(Player::Stage::Round, Channel::Unreliable, out);
    }
  }
  for (int id : {0, 7, 200}) TellStage(Player::Stage::Round, kLanternLit, {true, id});
  TellStage(Player::Stage::Round, kLanternLit, {false, 3});
  for (int i = 0; i < 400; ++i) TellStage(Player::Stage::Round, kRingPieces, {100, 50, kNaN});
}

bool Session::OnServerObjectMessage(Player& p, const Message& m) {
  switch (m.id) {
    case kEaterKilled: {
      // Any player in the round may kill an eater; the first report removes it.
      const uint16_t id = uint16_t(m.fields[0].value.i);
      if (m_map != kRavineMist || p.dead || m_eaters.erase(id) == 0) return true;
      TellStage(Player::Stage::Round, kRingEater, {kEaterRemoved, id});
      return true;
    }
    case kSisiLanded: {
      // Every client that saw it reports it, and shatters its own: the server
      // only stops moving it.
      if (m_map == kDarkTower) m_sisis.erase(uint8_t(m.fields[0].value.i));
      return true;
    }
    case kTakeShard: {
      const uint16_t id = uint16_t(m.fields[0].value.i);
      if (m_map != kRavineMist || !p.survivor() || p.dead || m_shards.erase(id) == 0) return true;
      ++m_shards_taken;
      TellStage(Player::Stage::Round, kShardEvent, {kShardCollected, id, p.nid});
      TellStage(Player::Stage::Round, kShardEvent, {kShardCount, m_shards_taken});
      return true;
    }
    default:
      return false;
  }
}

}  // namespace matchserver
