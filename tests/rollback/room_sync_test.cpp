// The sync test over a real room: managed instances with numbers, structs,
// arrays and random draws are simulated, every frame is loaded back and run
// again, and the checksums must match. A value that depends on how often a
// frame ran is caught, and the diff names it.
#include <gtest/gtest.h>

#include "runtime/platform/random.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/rollback/lib/sync_test_backend.h"
#include "runtime/script/array_access.h"
#include "runtime/value/instance.h"
#include "runtime/value/struct.h"
#include "support/capture_console.h"
#include "value/instance_fixture.h"

namespace Rollback {
namespace {

// Run feeds input and calls Frame once for each new frame, while replays come back in through
// g_Glue.advanceFrame. Both paths use the same Frame, so a re-run differs from the first run only
// if the restored state does.
class RollbackRoomSync : public InstanceFixture {
 protected:
  // The advanceFrame lambda captures nothing, so it finds the current fixture through this
  // pointer. TearDown clears it along with g_Glue.
  static RollbackRoomSync* s_running;
  // Points at a session local to Run, so it is valid only while Run is active.
  SyncTestBackend* backend = nullptr;
  bool nondeterministic = false;
  int32_t stepsRun = 0;  // every run, re-runs too: never saved

  void SetUp() override {
    InstanceFixture::SetUp();
    AddObject(0);
    AddObject(1);
    Resolve();
    Random_SetSeed(99);
    g_Glue = GlueState();
    g_Glue.lastFrameInputs.assign(2, 0);
    g_Glue.advanceFrame = [] { return s_running->Frame(); };
    s_running = this;
    // Four instances alternate between objects 0 and 1 and move by 0.5, 1, 1.5 and 2 per step.
    for (int32_t n = 0; n < 4; n++) {
      CInstance* i = Make(n % 2, float(n * 10), 0);
      i->i_flags |= INSTANCE_FLAG_MANAGED;
      i->i_hspeed = 0.5f * float(n + 1);
      InRoom(i);
      i->AddRealMember("hp", 10, 0);
      // A nested struct, so a correct reload has to restore values below the instance's own
      // members too.
      RValue bag;
      Struct_Construct(&bag);
      bag.obj->AddRealMember("count", 0, 0);
      i->AddValueMember("bag", &bag, 0);
    }
  }
  void TearDown() override {
    g_Glue = GlueState();
    s_running = nullptr;
    InstanceFixture::TearDown();
  }

  // One simulation step of the test game.
  void Step() {
    stepsRun++;
    for (CInstance* i = m_room.active.head; i != nullptr; i = i->i_roomnext) {
      const uint8_t input = g_Glue.lastFrameInputs[size_t(i->i_id % 2)];
      RValue* hp = i->GetOrAddMember("hp");
      hp->real += (input & 1) ? 1 : -1;
      i->i_x += i->i_hspeed;
      // The draw comes from the global generator, so a re-run rolls the same number only if
      // loading also puts the generator back.
      const double roll = double(Random_NextBelow(100));
      i->AddRealMember("roll", roll, 0);
      RValue* count = i->GetOrAddMember("bag")->obj->GetOrAddMember("count");
      count->real += 1;
      // A fresh array each frame, holding this frame's numbers.
      RValue trail;
      trail.kind = VALUE_ARRAY;
      trail.flags = 0;
      trail.arr = ArrayRef_Create();
      // Room for both items must exist before they are written directly; the length is then set by
      // hand.
      ArrayRef_Reserve(trail.arr, 2);
      RValue_SetReal(&trail.arr->items[0], hp->real);
      RValue_SetReal(&trail.arr->items[1], roll);
      trail.arr->length = 2;
      i->AddValueMember("trail", &trail, 0);
      RValue_Free(&trail);
    }
    // stepsRun keeps growing across reloads, so a replayed frame stores a different number than
    // its first run did.
    if (nondeterministic) m_room.active.head->AddRealMember("drift", stepsRun, 0);
  }

  bool Frame() {
    int32_t flags = 0;
    // The inputs must be filled in before Step reads them. If that fails, nothing is simulated and
    // the frame counter stays put.
    if (backend->SyncInput(g_Glue.lastFrameInputs.data(), 2, &flags) != kResultOk) return false;
    Step();
    g_Glue.currentFrame++;
    backend->AdvanceFrame();
    return true;
  }

  int32_t Run(int32_t frames) {
    SyncTestBackend session(Rollback_Listener(), "test", 2, 1, false, false);
    backend = &session;
    int32_t mismatches = 0;
    session.onMismatch = [&] { mismatches++; };
    for (int32_t f = 0; f < frames; f++) {
      session.Poll();
      // Bit 0 is set on frames 0, 3, 6 and so on, so hp goes up on one frame in three and down on
      // the others.
      uint8_t local = uint8_t(f % 3 == 0 ? 1 : 0);
      EXPECT_EQ(session.AddLocalInput(0, &local, 1), kResultOk);
      Frame();
    }
    backend = nullptr;
    return mismatches;
  }
};
RollbackRoomSync* RollbackRoomSync::s_running = nullptr;

TEST_F(RollbackRoomSync, EveryFrameRerunMatchesItsChecksum) {
  CaptureConsole console;
  EXPECT_EQ(Run(60), 0) << console.text;
  EXPECT_EQ(console.text.find("Diff"), std::string::npos) << console.text;
  EXPECT_EQ(console.text.find("not loaded"), std::string::npos) << console.text;
  // 60 frames, 59 of them run twice.
  EXPECT_EQ(stepsRun, 119);
  // Frame added one 119 times, so a counter of 60 shows that each load put it back.
  EXPECT_EQ(g_Glue.currentFrame, 60);
  CInstance* first = m_room.active.head;
  // Both values follow from 60 effective steps: count rises by 1 a step, and x goes from 0 by 0.5
  // a step to 30.
  EXPECT_EQ(first->GetOrAddMember("bag")->obj->FindMember("count")->real, 60);
  EXPECT_EQ(first->i_x, 30.0f);
}

TEST_F(RollbackRoomSync, ValueThatDependsOnRerunsIsCaughtAndNamed) {
  nondeterministic = true;
  CaptureConsole console;
  testing::internal::CaptureStderr();
  int32_t mismatches = Run(3);
  testing::internal::GetCapturedStderr();
  // Three frames give two re-runs, and each one stores another drift value. That makes two
  // mismatches, with one diff line each.
  EXPECT_EQ(mismatches, 2);
  EXPECT_NE(console.text.find("============= Diff ============="), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("Instance 0 (") , std::string::npos) << console.text;
  EXPECT_NE(console.text.find("diff in varMap.drift: "), std::string::npos) << console.text;
  // Only the drifting value differs.
  size_t lines = 0;
  for (size_t at = console.text.find(" diff in "); at != std::string::npos; at = console.text.find(" diff in ", at + 1)) {
    lines++;
  }
  EXPECT_EQ(lines, 2u) << console.text;
}

}  // namespace
}  // namespace Rollback
