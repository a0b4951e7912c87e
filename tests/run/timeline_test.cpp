// Time lines read from the game data and run by the time-line step: moments fire
// in order, several in one step when the speed passes them, and a looping line
// starts again after its last moment.
#include <string>
#include <vector>

#include "run/run_fixture.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/world/timeline.h"

namespace {

using namespace runtest;
using Lines = std::vector<std::string>;

class TimelineRun : public RunTrace {
 protected:
  // Moments at steps 0, 2 and 3 run user event 0, alarm 0 and the outside event code.
  void StartWithLine() {
    orvbuild::GameFileBuilder b = DefaultGame();
    b.add_timeline(0, "tl_moments").at(0, R_A_USER0).at(2, R_A_ALARM0).at(3, R_A_OUTSIDE);
    Start(b);
    Take();
  }
  // Runs the line on instance 100001 from position 0.
  CInstance* Run(float speed, bool loop) {
    CInstance* a = CInstance_Find(100001);
    CPathAndTimeline* pt = a->PathTimeline();
    pt->timelineIndex = 0;
    pt->timelinePosition = 0;
    pt->timelinePositionPrevious = 0;
    pt->timelineSpeed = speed;
    a->i_flags |= INSTANCE_FLAG_TIMELINE_RUNNING;
    if (loop) a->i_flags |= INSTANCE_FLAG_TIMELINE_LOOP;
    return a;
  }
  std::vector<Lines> Steps(int count) {
    std::vector<Lines> out;
    for (int i = 0; i < count; ++i) {
      Run_TimelineStep();
      out.push_back(Take());
    }
    return out;
  }
};

const Lines kNone = {};
const Lines kUser = {"a.user0:100001"};
const Lines kAlarm = {"a.alarm0:100001"};
const Lines kOutside = {"a.outside:100001"};

TEST_F(TimelineRun, LoadedMomentsKeepTheirTimes) {
  StartWithLine();
  ASSERT_EQ(TimeLine_Find("tl_moments"), 0);
  const CTimeLine* line = TimeLine_Get(0);
  ASSERT_EQ(line->GetMomentCount(), 3);
  EXPECT_EQ(line->GetMomentTime(1), 2);
  EXPECT_EQ(line->FindMoment(3), 2);
  EXPECT_EQ(line->FindMoment(1), -1);
}

TEST_F(TimelineRun, MomentsFireOnceEachInOrder) {
  StartWithLine();
  Run(1, false);
  EXPECT_EQ(Steps(6), (std::vector<Lines>{kUser, kNone, kAlarm, kOutside, kNone, kNone}));
}

TEST_F(TimelineRun, OneStepFiresEveryMomentItPasses) {
  StartWithLine();
  Run(3, false);
  EXPECT_EQ(Steps(2), (std::vector<Lines>{{"a.user0:100001", "a.alarm0:100001"}, kOutside}));
}

TEST_F(TimelineRun, LoopingStartsAgainAfterTheLastMoment) {
  StartWithLine();
  Run(1, true);
  EXPECT_EQ(Steps(6), (std::vector<Lines>{kUser, kNone, kAlarm, kOutside, kUser, kNone}));
}

TEST_F(TimelineRun, BackwardsStepRunsOnlyTheMomentsAboveItsEnd) {
  StartWithLine();
  CInstance* a = Run(-1, false);
  a->i_pathtimeline->timelinePosition = 3;
  // From 3 down to 2: the moment at 3 runs, the one at 2 (where the step ends) does not.
  EXPECT_EQ(Steps(1), (std::vector<Lines>{kOutside}));
  EXPECT_EQ(a->i_pathtimeline->timelinePosition, 2);
}

TEST_F(TimelineRun, ScriptMomentsAreAddedInTimeOrder) {
  StartWithLine();
  CTimeLine* line = TimeLine_Get(0);
  line->AddMoment(1, 0);
  line->AddMoment(2, 0);  // the time is taken: nothing changes
  ASSERT_EQ(line->GetMomentCount(), 4);
  EXPECT_EQ(line->GetMomentTime(1), 1);
  EXPECT_TRUE(TimeLine_IsScriptAction(line->GetEvent(1)));
  EXPECT_FALSE(TimeLine_IsScriptAction(line->GetEvent(2)));
  line->ClearMoment(1);
  EXPECT_EQ(line->FindMoment(1), -1);
  EXPECT_EQ(line->GetMomentCount(), 3);
}

TEST(TimelineChunk, ARecordNamedByManySlotsIsNotMultiplied) {
  // Every slot names one record of M moments: read as trusted, a few kilobytes
  // make N x M events.
  constexpr uint32_t N = 512, M = 1024;
  std::vector<uint8_t> block;
  auto u32 = [&](uint32_t v) {
    block.insert(block.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
  };
  u32(N);
  const uint32_t record = 4 + 4 * N;
  for (uint32_t i = 0; i < N; ++i) u32(record);
  u32(0);  // no name
  u32(M);
  for (uint32_t k = 0; k < M; ++k) {
    u32(k);  // time
    u32(0);  // no event record
  }
  TimeLine_FreeAll();
  const int64_t before = MemoryManager::GetBytesInUse();
  ASSERT_TRUE(TMLN_Load(block.data(), uint32_t(block.size()), block.data()));
  const int64_t used = MemoryManager::GetBytesInUse() - before;
  int64_t moments = 0;
  for (int32_t i = 0; i < TimeLine_Count(); ++i) {
    moments += TimeLine_Exists(i) ? TimeLine_Get(i)->GetMomentCount() : 0;
  }
  ASSERT_TRUE(TimeLine_Exists(0));
  EXPECT_EQ(TimeLine_Get(0)->GetMomentCount(), int32_t(M));
  // The chunk pays for twice its own size of moments at most.
  EXPECT_LE(moments, 2 * int64_t(block.size()) / 8);
  EXPECT_LT(used, int64_t(64) * int64_t(block.size()));
  TimeLine_FreeAll();
}

}  // namespace
