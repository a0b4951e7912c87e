// Sequence handlers as members of the sequence's struct: the functions the game
// data binds start there, scripts may store others (or -1 to silence one), and
// each runs unbound with the playing instance's struct as self: create, step,
// destroy, broadcast message and asynchronous system handlers, and moments.
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/platform/async_requests.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/value/gc.h"
#include "runtime/run/room_sequences.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/value/method_value.h"

using namespace builtin_test;

namespace {

// What the recording handler saw: the self of each call.
std::vector<QkObjectBase*>& Selves() {
  static std::vector<QkObjectBase*> selves;
  return selves;
}
void Record(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  Selves().push_back(reinterpret_cast<QkObjectBase*>(self));
  RValue_SetReal(&result, 0);
}

orvbuild::GameFileBuilder HandlerGame() {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_talk");
  q.length = 10;
  q.speed = 1;
  q.speedType = 1;
  q.functions = {{0, "ds_map_create"}};  // event_create: bound by the game data
  q.messages = {{2, 0, {"hello"}}};
  q.moments = {{3, 0, "ds_map_create"}};
  return b;
}

class SequenceHandlers : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(HandlerGame());
    // After the load, which makes the global object with the collector's root container.
    SetUpBuiltins();
    ASSERT_TRUE(Sequence_Prepare());
    Take();
    Selves().clear();
    Call("layer_create", {Real(10), Str("Seqs")});
  }
  static RValue Recorder() {
    RValue v;
    v.obj = Function_CreateNative(Record, 0, false);
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
  }
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
};

TEST_F(SequenceHandlers, HandlersAreMembersAndRunWithTheInstanceAsSelf) {
  Held seq = Call("sequence_get", {Real(0)});
  // Bound by the game data: a method; the others -1.
  Held create = GetMember(seq.v, "event_create");
  EXPECT_TRUE(Method_IsMethod(&create.v));
  const char* unset[] = {"event_destroy", "event_clean_up", "event_step", "event_step_begin",
                         "event_step_end", "event_async_system", "event_broadcast_message"};
  for (const char* name : unset) EXPECT_EQ(Num(GetMember(seq.v, name)), -1) << name;

  const int32_t maps = DsMap_LiveCount();
  const int32_t id = int32_t(Num(Call("layer_sequence_create", {Str("Seqs"), Real(0), Real(0), Real(0)})));
  EXPECT_EQ(DsMap_LiveCount(), maps + 1);  // the bound create handler ran
  Held inst = Call("layer_sequence_get_instance", {Real(id)});
  ASSERT_EQ(RValue_Kind(&inst.v), uint32_t(VALUE_OBJECT));

  // Handlers stored by script run with the instance's struct as self.
  for (const char* name : {"event_step", "event_step_begin", "event_step_end", "event_broadcast_message",
                           "event_async_system", "event_destroy"})
    EXPECT_EQ(SetMember(seq.v, name, Recorder()), "") << name;
  Run_Step();  // head 1: the three step handlers
  ASSERT_EQ(Selves().size(), 3u);
  for (QkObjectBase* self : Selves()) EXPECT_EQ(self, inst.v.obj);
  Selves().clear();
  Run_Step();  // head 2, then 3: the message at 2 is crossed and broadcast
  Run_Step();
  EXPECT_EQ(Selves().size(), 7u);
  for (QkObjectBase* self : Selves()) EXPECT_EQ(self, inst.v.obj);
  Selves().clear();
  Run_DispatchAsyncEvent(75);
  ASSERT_EQ(Selves().size(), 1u);
  EXPECT_EQ(Selves()[0], inst.v.obj);

  // -1 silences a handler again; a paused instance runs no step handler.
  SetMember(seq.v, "event_step", Real(-1));
  Selves().clear();
  Call("layer_sequence_pause", {Real(id)});
  Run_Step();
  EXPECT_TRUE(Selves().empty());
  Call("layer_sequence_destroy", {Real(id)});
  ASSERT_EQ(Selves().size(), 1u);
  EXPECT_EQ(Selves()[0], inst.v.obj);
}

TEST_F(SequenceHandlers, WhatScriptsStoreOnASequenceStructStaysAcrossCollections) {
  Held seq = Call("sequence_get", {Real(0)});
  EXPECT_EQ(SetMember(seq.v, "note", Real(42)), "");
  QkObjectBase* first = seq.v.obj;
  RValue_SetUndefined(&seq.v);
  GC_Collect(4);
  Held again = Call("sequence_get", {Real(0)});
  EXPECT_EQ(again.v.obj, first);
  EXPECT_EQ(Num(GetMember(again.v, "note")), 42);
}

TEST_F(SequenceHandlers, MomentsCallTheirKeysEventMemberAndInstancesFindTheirElement) {
  Held seq = Call("sequence_get", {Real(0)});
  Held moments = GetMember(seq.v, "momentKeyframes");
  ASSERT_EQ(moments.v.arr->length, 1);
  Held channels = GetMember(moments.v.arr->items[0], "channels");
  ASSERT_EQ(RValue_Kind(&channels.v), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(channels.v.arr->length, 1);
  RValue key = channels.v.arr->items[0];
  Held bound = GetMember(key, "event");
  EXPECT_TRUE(Method_IsMethod(&bound.v));  // the function the game data named
  EXPECT_EQ(SetMember(key, "event", Recorder()), "");

  const int32_t id = int32_t(Num(Call("layer_sequence_create", {Str("Seqs"), Real(0), Real(0), Real(0)})));
  Held inst = Call("layer_sequence_get_instance", {Real(id)});
  EXPECT_EQ(Num(GetMember(inst.v, "elementID")), id);
  EXPECT_EQ(Num(GetMember(inst.v, "event_data")), -1);
  for (int i = 0; i < 5; ++i) Run_Step();  // the moment at 3 is crossed once
  ASSERT_EQ(Selves().size(), 1u);
  EXPECT_EQ(Selves()[0], inst.v.obj);
  Held active = GetMember(inst.v, "activeTracks");
  EXPECT_EQ(RValue_Kind(&active.v), uint32_t(VALUE_ARRAY));
  // Once its element is gone the instance goes with it: its struct reads as nothing.
  Call("layer_sequence_destroy", {Real(id)});
  Run_Step();
  Held none = GetMember(inst.v, "elementID");
  EXPECT_EQ(RValue_Kind(&none.v), uint32_t(VALUE_UNDEFINED));
}

}  // namespace
