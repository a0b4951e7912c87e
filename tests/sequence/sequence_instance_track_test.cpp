// Instances of instance keys, kept by the path from the root sequence to the key:
// one per nesting of a sequence, replaced by an override (an object made by a
// later pass, or an existing instance that the sequence never destroys).
#include "runtime/sequence/sequence_instance_track.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"
#include "runtime/sequence/track_path.h"
#include "runtime/value/gc.h"

namespace {

struct Made {
  int32_t object, layer, id;
  QkObjectBase* owner;
};
std::vector<Made> g_made;
std::vector<int32_t> g_destroyed;

int32_t Create(int32_t object, int32_t layer, QkObjectBase* owner) {
  const int32_t id = 200000 + int32_t(g_made.size());
  g_made.push_back({object, layer, id, owner});
  return id;
}
void Destroy(int32_t id) { g_destroyed.push_back(id); }

class SequenceInstanceTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    g_made.clear();
    g_destroyed.clear();
    m_saved = g_SequenceWorldHooks;
    g_SequenceWorldHooks.createInstance = Create;
    g_SequenceWorldHooks.destroyInstance = Destroy;
  }
  void TearDown() override {
    g_SequenceWorldHooks = m_saved;
    Sequence_Shutdown();
  }
  // A track of the type with one keyframe per key made by `make`.
  template <typename Key, typename Fill>
  static CSequenceBaseTrack* Track(int32_t type, int keys, Fill fill) {
    auto* track = new CSequenceBaseTrack(type);
    for (int i = 0; i < keys; ++i) {
      ChannelMap map;
      auto* key = new Key();
      key->channel = 0;
      fill(key);
      map.Insert(0, key);
      track->keyframeStore->AddKeyframe(false, false, map, float(i * 10), 10);
    }
    return track;
  }
  // A sequence whose instance track has one key of each object.
  static CSequence* Child(std::vector<int32_t> objects) {
    CSequence* child = SequenceManager::CreateSequence();
    for (int32_t object : objects) {
      child->AddTrack(Track<CInstanceTrackKey>(kTrackInstance, 1, [&](CInstanceTrackKey* k) { k->objectIndex = object; }),
                      true);
    }
    return child;
  }
  // A sequence that nests `child` through `times` keyframes of one sequence track.
  static CSequence* Parent(const CSequence* child, int times) {
    CSequence* parent = SequenceManager::CreateSequence();
    parent->AddTrack(
        Track<CSequenceTrackKey>(kTrackSequence, times, [&](CSequenceTrackKey* k) { k->sequence = child->index; }),
        true);
    return parent;
  }
  SequenceWorldHooks m_saved;
};

TEST_F(SequenceInstanceTracks, EachNestingAndEachSequenceInstanceHasItsOwn) {
  const CSequence* child = Child({3});
  const CSequence* parent = Parent(child, 2);
  CSequenceInstance* a = SequenceInstances::Create();
  CSequenceInstance* b = SequenceInstances::Create();
  SequenceInstance_SetupInstanceTracks(a, parent, -1, -1, 7);
  EXPECT_EQ(a->driven.size(), 2u);  // the one key, reached through two keyframes
  SequenceInstance_SetupInstanceTracks(b, parent, -1, -1, 7);
  EXPECT_EQ(b->driven.size(), 2u);
  ASSERT_EQ(g_made.size(), 4u);
  for (const Made& m : g_made) {
    EXPECT_EQ(m.object, 3);
    EXPECT_EQ(m.layer, 7);
    // Made with the sequence instance (its struct) as owner.
    ASSERT_NE(m.owner, nullptr);
    EXPECT_EQ(m.owner, static_cast<QkObjectBase*>(m.id < g_made[2].id ? a->scriptObject : b->scriptObject));
  }
  // A second pass finds every path and makes nothing.
  SequenceInstance_SetupInstanceTracks(a, parent, -1, -1, 7);
  EXPECT_EQ(g_made.size(), 4u);
}

TEST_F(SequenceInstanceTracks, ARestartedInstanceMakesItsKeysInstancesAgain) {
  const CSequence* child = Child({3, 4});
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = child->index;
  const SequencePlacement place;
  ASSERT_TRUE(SequenceInstance_Update(inst, place, -1, false, true, 60));
  ASSERT_EQ(g_made.size(), 2u);
  SequenceInstance_Restart(inst);
  ASSERT_TRUE(SequenceInstance_Update(inst, place, -1, false, true, 60));
  ASSERT_EQ(g_made.size(), 4u);
  ASSERT_EQ(inst->driven.size(), 2u);
  for (const auto& [path, d] : inst->driven) EXPECT_GE(d.instanceId, g_made[2].id);
}

TEST_F(SequenceInstanceTracks, OverridesReplaceTheKeysOfOneObject) {
  const CSequence* seq = Child({3, 4});
  CSequenceInstance* inst = SequenceInstances::Create();
  // Before the first update: the other key gets its instance at once; the
  // overridden one waits for the next pass, which makes the replacement object.
  SequenceInstance_SetupInstanceTracks(inst, seq, 3, 9, -1);
  ASSERT_EQ(g_made.size(), 1u);
  EXPECT_EQ(g_made[0].object, 4);
  SequenceInstance_SetupInstanceTracks(inst, seq, -1, -1, 5);
  ASSERT_EQ(g_made.size(), 2u);
  EXPECT_EQ(g_made[1].object, 9);
  EXPECT_EQ(g_made[1].layer, 5);

  // An existing instance takes the keys of object 4: the one made for them goes,
  // and the given one is driven but never destroyed.
  SequenceInstance_SetupInstanceTracks(inst, seq, 4, 100001, -1);
  EXPECT_EQ(g_destroyed, std::vector<int32_t>{g_made[0].id});
  ASSERT_EQ(inst->driven.size(), 2u);
  for (const auto& [path, d] : inst->driven) {
    // The replacement object's instance is the sequence's own; the given one is not.
    EXPECT_EQ(d.owned, d.instanceId != 100001) << d.instanceId;
    EXPECT_TRUE(d.instanceId == 100001 || d.instanceId == g_made[1].id) << d.instanceId;
  }
}

// The objects a sequence uses: instance keys without an object left out, those
// of nested sequences taken in walk order, a sequence that nests itself walked once.
TEST_F(SequenceInstanceTracks, ObjectIndicesComeFromNestedSequencesOnce) {
  CSequence* inner = Child({7, -1, 3});
  CSequence* outer = Child({-1, 5});
  outer->AddTrack(
      Track<CSequenceTrackKey>(kTrackSequence, 2, [&](CSequenceTrackKey* k) { k->sequence = inner->index; }), true);
  outer->AddTrack(
      Track<CSequenceTrackKey>(kTrackSequence, 1, [&](CSequenceTrackKey* k) { k->sequence = outer->index; }), true);
  inner->AddTrack(
      Track<CSequenceTrackKey>(kTrackSequence, 1, [&](CSequenceTrackKey* k) { k->sequence = outer->index; }), true);
  EXPECT_EQ(Sequence_CollectObjectIndices(outer), (std::vector<int32_t>{5, 7, 3}));
  EXPECT_EQ(Sequence_CollectObjectIndices(inner), (std::vector<int32_t>{7, 3, 5}));
}

// A table's entry holds what its path names: keys and keyframes the sequence
// let go of stay until the entry goes (the sanitizers watch), so no entry
// matches a new object made where a freed one was.
TEST_F(SequenceInstanceTracks, PathsHashByPositionCompareWholeAndHoldTheirSteps) {
  auto* a = new Keyframe(kKeyInstance);
  auto* b = TrackKey_New(kKeyInstance);
  const TrackPath ab{a, b}, ba{b, a};
  EXPECT_NE(TrackPath_Hash(ab), TrackPath_Hash(ba));
  EXPECT_EQ(TrackPath_Hash(ab) & 0x80000000u, 0u);
  {
    TrackPathMap<int> map;
    TrackPathMap_Entry(map, ab) = 1;
    TrackPathMap_Entry(map, ba) = 2;
    EXPECT_EQ(map.size(), 2u);
    ASSERT_NE(map.find(TrackPath{a, b}), map.end());
    EXPECT_EQ(map.find(TrackPath{a, b})->second, 1);
    EXPECT_EQ(a->holders, 2);
    map.erase(map.find(ab));
    EXPECT_EQ(b->holders, 1);
  }
  // The last entry's going freed both.
}

// Destroying a sequence leaves the instances playing it as they are: their
// nodes, and the instances their keys made, stay; updates find no sequence and
// change nothing; the instance's own end lets go of the rest. So with the
// collector on (the sequence waits for its struct) and off (it goes at once).
TEST_F(SequenceInstanceTracks, AnInstanceOfADestroyedSequenceIsLeftAsItIs) {
  const bool collecting = GC_IsEnabled();
  for (const bool collector : {true, false}) {
    SCOPED_TRACE(collector ? "collector on" : "collector off");
    GC_Enable(collector);
    g_made.clear();
    g_destroyed.clear();
    CSequence* seq = Child({3, 4});
    CSequenceInstance* inst = SequenceInstances::Create();
    inst->sequenceIndex = seq->index;
    const SequencePlacement place;
    ASSERT_TRUE(SequenceInstance_Update(inst, place, -1, false, true, 60));
    ASSERT_EQ(g_made.size(), 2u);
    ASSERT_EQ(inst->roots.size(), 2u);
    const CSequenceBaseTrack* first = inst->roots[0]->track;
    SequenceManager::DestroySequence(seq);
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(inst->driven.size(), 2u);
    ASSERT_EQ(inst->roots.size(), 2u);
    EXPECT_EQ(inst->roots[0]->track, first);
    EXPECT_EQ(first->trackType, kTrackInstance);
    EXPECT_TRUE(inst->initialised);
    EXPECT_FALSE(SequenceInstance_Update(inst, place, -1, false, true, 60));
    EXPECT_EQ(g_made.size(), 2u);
    SequenceInstances::Destroy(inst);
    EXPECT_EQ(g_destroyed.size(), 2u);
  }
  GC_Enable(collecting);
}

// The Create and Destroy events of the instances a setup makes or ends run
// scripts at once; what such a script does to the same sequence instance or its
// tracks must not leave the setup on freed memory (the sanitizers watch).
std::function<void()> g_onCreate, g_onDestroy;
int32_t CreateAndRun(int32_t object, int32_t layer, QkObjectBase* owner) {
  const int32_t id = Create(object, layer, owner);
  if (std::function<void()> run = std::exchange(g_onCreate, nullptr)) run();
  return id;
}
void DestroyAndRun(int32_t id) {
  Destroy(id);
  if (std::function<void()> run = std::exchange(g_onDestroy, nullptr)) run();
}

TEST_F(SequenceInstanceTracks, ScriptsRunByTheSetupsEventsMayChangeWhatItWalks) {
  g_SequenceWorldHooks.createInstance = CreateAndRun;
  g_SequenceWorldHooks.destroyInstance = DestroyAndRun;
  // A track with two keyframes: a key of object 3, then one of object 4.
  auto twoKeys = [] {
    CSequence* seq = SequenceManager::CreateSequence();
    int32_t next = 3;
    seq->AddTrack(Track<CInstanceTrackKey>(kTrackInstance, 2, [&](CInstanceTrackKey* k) { k->objectIndex = next++; }),
                  true);
    return seq;
  };
  const struct {
    const char* what;
    std::function<void(CSequence*, CSequenceInstance*)> prepare, setup;
    bool onDestroy;
    std::function<void(CSequence*, CSequenceInstance*)> script;
  } cases[] = {
      {"a Destroy event overrides the same object again",
       [](CSequence* seq, CSequenceInstance* inst) { SequenceInstance_SetupInstanceTracks(inst, seq, -1, -1, -1); },
       [](CSequence* seq, CSequenceInstance* inst) { SequenceInstance_SetupInstanceTracks(inst, seq, 3, 100001, -1); },
       true,
       [](CSequence* seq, CSequenceInstance* inst) { SequenceInstance_SetupInstanceTracks(inst, seq, 3, 9, -1); }},
      {"a Create event overrides the waiting key it was made for",
       [](CSequence* seq, CSequenceInstance* inst) {
         SequenceInstance_SetupInstanceTracks(inst, seq, 3, 9, -1);
         SequenceInstance_SetupInstanceTracks(inst, seq, 4, 8, -1);
       },
       [](CSequence* seq, CSequenceInstance* inst) { SequenceInstance_SetupInstanceTracks(inst, seq, -1, -1, -1); },
       false,
       [](CSequence* seq, CSequenceInstance* inst) {
         SequenceInstance_SetupInstanceTracks(inst, seq, 3, 7, -1);
         SequenceInstance_SetupInstanceTracks(inst, seq, 4, 7, -1);
       }},
      {"a Create event gives the track other keyframes",
       nullptr,
       [](CSequence* seq, CSequenceInstance* inst) { SequenceInstance_SetupInstanceTracks(inst, seq, -1, -1, -1); },
       false,
       [](CSequence* seq, CSequenceInstance*) {
         // As a script's assignment of the track's "keyframes" does: the old
         // ones are let go at once.
         KeyframeStore* store = seq->tracks[0]->keyframeStore;
         const std::vector<Keyframe*> old = std::move(store->keyframes);
         store->keyframes.clear();
         for (Keyframe* k : old) SequenceScript_Release(k);
         store->SetDirty();
       }},
      {"a Create event destroys the sequence instance",
       nullptr,
       [](CSequence* seq, CSequenceInstance* inst) { SequenceInstance_SetupInstanceTracks(inst, seq, -1, -1, -1); },
       false,
       [](CSequence*, CSequenceInstance* inst) { SequenceInstances::Destroy(inst); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_made.clear();
    g_destroyed.clear();
    CSequence* seq = twoKeys();
    CSequenceInstance* inst = SequenceInstances::Create();
    const int32_t slot = inst->index;
    if (c.prepare) c.prepare(seq, inst);
    (c.onDestroy ? g_onDestroy : g_onCreate) = [&] { c.script(seq, inst); };
    c.setup(seq, inst);
    g_onCreate = g_onDestroy = nullptr;
    if (SequenceInstances::Get(slot) == inst) {
      // Every entry still names a key of the track's tree.
      for (const auto& [path, d] : inst->driven) EXPECT_NE(d.key, nullptr);
      SequenceInstances::Destroy(inst);
    }
    SequenceManager::DestroySequence(seq);
  }
}

}  // namespace
