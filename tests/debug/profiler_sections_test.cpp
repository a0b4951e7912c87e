// The sections the runtime opens while the profiler records: interpreted
// script calls (by code index) and builtin calls (by builtin index) nested in
// the calling code, and the engine's own phases.
#include <gtest/gtest.h>

#include <string>

#include "debug_code.h"
#include "runtime/debug/profiler.h"
#include "runtime/run/frame.h"
#include "value/instance_fixture.h"

using namespace debug_test;

namespace {

// Gives its result the real 1, so that a unit ending in "ret.v" straight after the call has a
// value to return.
void Noop(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 1); }

class ProfilerSections : public InstanceFixture {
 protected:
  // Leaves a recorded frame open for the test body. Enabling alone records nothing: BeginFrame has
  // to follow SetEnabled before g_ProfilerActive is checked. Each test must call EndFrame itself
  // before it looks at the entries.
  void SetUp() override {
    InstanceFixture::SetUp();
    script_test::EnableRaising();
    vm_test::RegisterBuiltins();
    // The function registry outlives a single test, so the builtin is added only when an earlier
    // test has not done it.
    if (Function_FindBuiltin("prof_noop") < 0) Function_Add("prof_noop", Noop, 0, false);
    if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(true);
    g_Profiler.BeginFrame();
    ASSERT_TRUE(g_ProfilerActive);
  }
  void TearDown() override {
    g_Profiler.Shutdown();
    // The flag is global, and left true it would let sections record in tests that follow in the
    // same process.
    g_ProfilerActive = false;
    InstanceFixture::TearDown();
  }
  // The entry of a section below a parent entry, or -1.
  int32_t Child(int32_t parent, int32_t kind, int32_t index) const {
    const auto& entries = g_Profiler.Entries();
    // Children form a list of indices into the entries: firstChild, then nextSibling, until a
    // negative index ends it.
    for (int32_t e = entries[size_t(parent)].firstChild; e >= 0; e = entries[size_t(e)].nextSibling) {
      // An id holds the kind from bit 28 up and the index below it, so code unit 7 and builtin 7
      // do not match each other.
      if (entries[size_t(e)].id == (uint32_t(kind) << 28 | uint32_t(index))) return e;
    }
    return -1;
  }
  uint64_t Calls(int32_t entry) const { return g_Profiler.Entries()[size_t(entry)].calls; }
};

TEST_F(ProfilerSections, InterpretedCallsNestTheirSections) {
  // The outer unit calls the inner one twice and the inner calls the builtin once, so the tree is
  // root, code 7, code 42, builtin, with two calls on each of the last two.
  vm_test::Unit inner = vm_test::Assemble("call.i prof_noop 0\nret.v", "prof_inner");
  // The section of a script call is named by this index, which is what the lookup of 42 below
  // relies on.
  inner->m_codeIndex = 42;
  StoreFunction("prof_inner", inner.get());
  vm_test::Unit outer = vm_test::Assemble(CallGlobal("prof_inner") + CallGlobal("prof_inner") + Num(0) + "ret.v",
                                          "prof_outer");
  {
    const ProfileScope code(kProfileCode, 7);  // as running the event opens it
    RValue r = vm_test::RunUnit(outer.get());
    RValue_Free(&r);
  }
  g_Profiler.EndFrame();
  const int32_t event = Child(0, kProfileCode, 7);
  ASSERT_GE(event, 0);
  const int32_t call = Child(event, kProfileCode, 42);
  ASSERT_GE(call, 0);
  EXPECT_EQ(Calls(call), 2u);
  const int32_t builtin = Child(call, kProfileBuiltin, Function_FindBuiltin("prof_noop"));
  ASSERT_GE(builtin, 0);
  EXPECT_EQ(Calls(builtin), 2u);
}

TEST_F(ProfilerSections, InstanceGeometryAndDeferredWorkOpenEngineSections) {
  AddObject(0);
  AddSprite(0, 8, 8);
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(0, 4, 4);
  a->i_spriteindex = b->i_spriteindex = 0;
  // Called outside any other section, so its entry lies directly below the root.
  a->ComputeBoundingBox(false);
  // The dirty flag makes the collision test recompute b's box, which puts a second bounding box
  // entry below the collision's own.
  b->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;  // moved since
  a->CollisionInstance(b, true);
  Run_ProcessDeferred();
  g_Profiler.EndFrame();
  EXPECT_GE(Child(0, kProfileEngine, kProfComputeBoundingBox), 0);
  const int32_t collision = Child(0, kProfileEngine, kProfCollisionInstance);
  ASSERT_GE(collision, 0);
  EXPECT_GE(Child(collision, kProfileEngine, kProfComputeBoundingBox), 0);  // b's box brought up to date
  EXPECT_GE(Child(0, kProfileEngine, kProfUpdateActiveLists), 0);
}

}  // namespace
