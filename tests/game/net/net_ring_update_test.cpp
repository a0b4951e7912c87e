// Rings on the server's word (message 57): placed at a spawn point found by its
// number in instance order, or at a position (cream's placement), ordinary or
// red; removed by id, one ring at a time, with a sparkle only for a
// survivor; other kinds and relayed copies change nothing.
#include <algorithm>
#include <string>

#include "../stage/stage_fixture.h"

namespace {

using namespace gametest;

constexpr int kRingUpdate = 57;
constexpr int32_t kSpawner = 210, kRedRing = 243, kRing = 249;

struct Ring : kwl::View {
  using View::View;
  Field<"iid"> iid{*this};
  Field<"nid"> nid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

std::vector<int> S16(int v) { return {v & 0xFF, (v >> 8) & 0xFF}; }
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class RingUpdateTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    game::global.character = 5;
    // Spawn points in instance order at x = 100, 200, 300 on y = 300.
    for (int k = 0; k < 3; ++k) Make(kSpawner, 100 * (k + 1), 300);
  }
  void ClearRings() {
    Run_ProcessDeferred();
    for (int32_t object : {kRing, kRedRing})
      for (CInstance* r : All(object)) Instance_Destroy(r);
    g_RunRoom->RemoveDestroyedInstances(true);
    Recorded().calls.clear();
  }
  static double N(const kwl::Num& n) { return n.real(); }
};

TEST_F(RingUpdateTest, RingsArePlacedAtSpawnPointsOrPositions) {
  struct Case {
    const char* what;
    std::vector<int> message;
    int32_t object;  // what was placed; 0: nothing
    double x, y, iid, nid;
  };
  const Case cases[] = {
      {"a ring at spawn point 1", Join({{0, kRingUpdate, 0, 1}, U16(7), {0}}), kRing, 200, 300, 1, 7},
      {"a red ring at spawn point 0", Join({{0, kRingUpdate, 0, 0}, U16(300), {1}}), kRedRing, 100, 300, 0, 300},
      {"no spawn point 3", Join({{0, kRingUpdate, 0, 3}, U16(7), {0}}), 0, 0, 0, 0, 0},
      {"a relayed copy", Join({{1, kRingUpdate, 0, 1}, U16(7), {0}}), 0, 0, 0, 0, 0},
      {"a ring at a position", Join({{0, kRingUpdate, 2}, S16(488), S16(366), {255}, U16(12), {0}}), kRing, 488, 366,
       255, 12},
      {"a red ring at a negative position", Join({{0, kRingUpdate, 2}, S16(-20), S16(-5), {9}, U16(13), {1}}), kRedRing,
       -20, -5, 9, 13},
      {"an unknown kind", {0, kRingUpdate, 3, 1, 7, 0, 0}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRings();
    EXPECT_FALSE(Deliver(c.message));
    const auto rings = All(kRing), red = All(kRedRing);
    EXPECT_EQ(rings.size(), c.object == kRing ? 1u : 0u);
    EXPECT_EQ(red.size(), c.object == kRedRing ? 1u : 0u);
    if (c.object == 0) continue;
    const Ring r(c.object == kRing ? rings[0] : red[0]);
    EXPECT_EQ(N(r.x), c.x);
    EXPECT_EQ(N(r.y), c.y);
    EXPECT_EQ(N(r.iid), c.iid);
    EXPECT_EQ(N(r.nid), c.nid);
  }
  // A spawn point used takes the number it was found by.
  EXPECT_EQ(N(Ring(All(kSpawner)[1]).iid), 1);
  EXPECT_EQ(N(Ring(All(kSpawner)[0]).iid), 0);
}

TEST_F(RingUpdateTest, ARemovalTakesOneRingOfItsIdWithASparkleForSurvivors) {
  struct Case {
    const char* what;
    int character;
    int id;
    size_t removed;  // rings of the id that go: one of them, or none
    bool sparkle;
  };
  const Case cases[] = {
      {"a survivor sees the sparkle", 5, 5, 1, true},
      {"the killer does not", 0, 5, 1, false},
      {"the id of one ring", 5, 6, 1, true},
      {"an id of no ring", 5, 9, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearRings();
    game::global.character = c.character;
    // Two rings of id 5 and one of id 6; a red ring of id 5 is not walked.
    for (auto [x, id] : {std::pair{10, 5}, {20, 5}, {30, 6}}) {
      const Ring r(Make(kRing, x, 300));
      r.nid = id;
    }
    Ring(Make(kRedRing, 40, 300)).nid = 5;
    EXPECT_FALSE(Deliver(Join({{0, kRingUpdate, 1, 0}, U16(c.id)})));
    Run_ProcessDeferred();
    g_RunRoom->RemoveDestroyedInstances(true);
    std::vector<double> left;
    size_t ofId = 0;
    for (CInstance* i : All(kRing)) {
      left.push_back(N(Ring(i).x));
      if (N(Ring(i).nid) == c.id) ++ofId;
    }
    const size_t before = c.id == 5 ? 2 : (c.id == 6 ? 1 : 0);
    EXPECT_EQ(ofId, before - c.removed);
    EXPECT_EQ(left.size(), 3 - c.removed);
    EXPECT_EQ(All(kRedRing).size(), 1u);
    if (!c.sparkle) {
      EXPECT_TRUE(Recorded().calls.empty());
      continue;
    }
    // The sparkle stands where the removed ring stood.
    ASSERT_EQ(Recorded().calls.size(), 1u);
    double gone = 0;
    for (double x : {10.0, 20.0, 30.0})
      if (std::find(left.begin(), left.end(), x) == left.end()) gone = x;
    EXPECT_EQ(Recorded().calls[0], "effect " + std::to_string(int(gone)) + " 300 770");
  }
}

}  // namespace
