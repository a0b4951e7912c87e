// Audio tracks played through the audio front end on a memory device that the
// test renders itself (no sound card): voices start with their keyframe, follow
// the head's direction, pause with the instance and stop when it finishes.
#include "runtime/sequence/sequence_audio.h"

#include <gtest/gtest.h>

#include "audio/library_fixture.h"
#include "runtime/audio/audio.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/structs/audio_bus_struct.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"
#include "script/script_test_support.h"

namespace {

class SequenceAudio : public audiotest::LibraryTest {
 protected:
  void SetUp() override {
    Audio_Init();
    ASSERT_EQ(Audio_GetState(), AudioState::Running);
    context = qkalcGetCurrentContext();
    device = audiotest::SwapInMemoryDevice();
  }
  void TearDown() override {
    Sequence_Shutdown();
    Audio_Quit();
    AudioGain_SetClock(nullptr);
  }

  // A sequence of 40 frames at 60 a second (one a step at 60 steps a second;
  // voice offsets are in seconds of that rate), with an audio track whose
  // keyframes at 0 and 20 (10 frames each) play sounds A and B (keys on
  // channel 0; with twoKeys the first keyframe plays A on channel 1 too).
  CSequenceInstance* Start(int32_t soundA, int32_t soundB, bool twoKeys = false) {
    CSequence* seq = SequenceManager::CreateSequence();
    seq->length = 40;
    seq->playbackSpeed = 60;
    seq->playbackSpeedType = kSpeedFramesPerSecond;
    track = new CSequenceBaseTrack(kTrackAudio);
    for (auto [frame, sound] : {std::pair{0.0f, soundA}, {20.0f, soundB}}) {
      ChannelMap map;
      auto* key = new CAudioTrackKey();
      key->channel = 0;
      key->soundIndex = sound;
      map.Insert(0, key);
      if (twoKeys && frame == 0) {
        auto* second = new CAudioTrackKey();
        second->channel = 1;
        second->soundIndex = sound;
        map.Insert(1, second);
      }
      track->keyframeStore->AddKeyframe(false, false, map, frame, 10);
    }
    seq->AddTrack(track, true);
    CSequenceInstance* inst = SequenceInstances::Create();
    inst->sequenceIndex = seq->index;
    return inst;
  }
  void Step(CSequenceInstance* inst, int steps = 1) {
    for (int i = 0; i < steps; ++i) SequenceInstance_Update(inst, SequencePlacement{}, 0, false, false, 60);
    Render(64);
  }
  int32_t Voice(CSequenceInstance* inst) { return inst->roots.at(0)->soundIndex; }
  // An audio-effect sub-track of `parent` with one keyframe (channel i: parameter i).
  static CSequenceBaseTrack* AddEffect(CSequenceBaseTrack* parent, const char* name, std::vector<float> values,
                                       float frame = 0, float length = 40, int32_t interpolation = 0) {
    auto* t = new CSequenceBaseTrack(kTrackAudioEffect);
    t->SetName(name);
    t->interpolation = interpolation;
    ChannelMap map;
    for (size_t ch = 0; ch < values.size(); ++ch) {
      auto* key = new CAudioEffectTrackKey();
      key->channel = int32_t(ch);
      key->value = values[ch];
      map.Insert(int32_t(ch), key);
    }
    t->keyframeStore->AddKeyframe(false, false, map, frame, length);
    parent->AddSubTrack(t, true);
    return t;
  }
  static const AudioEffectStruct* Effect(const CSequenceBaseTrack* t) {
    return static_cast<const AudioEffectStruct*>(t->effect);
  }

  CSequenceBaseTrack* track = nullptr;
};

}  // namespace

TEST_F(SequenceAudio, VoicesFollowTheActiveKeyframe) {
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  const int32_t b = AddConstantSound(48000 * 4, 16384, "snd_b");
  CSequenceInstance* inst = Start(a, b);
  Step(inst);
  const int32_t first = Voice(inst);
  ASSERT_NE(first, -1);
  EXPECT_TRUE(IsPlaying(first));
  EXPECT_EQ(Audio_SoundGetIdFromVoice(first), a);
  // While the head moves on inside the keyframe the voice is kept.
  Step(inst, 5);
  EXPECT_EQ(Voice(inst), first);
  // Past the keyframe's end it stops; in the next keyframe B plays.
  Step(inst, 6);
  EXPECT_EQ(Voice(inst), -1);
  EXPECT_FALSE(IsPlaying(first));
  Step(inst, 10);
  const int32_t second = Voice(inst);
  ASSERT_NE(second, -1);
  EXPECT_EQ(Audio_SoundGetIdFromVoice(second), b);
  // Pausing the instance pauses the voice; resuming resumes it.
  inst->Pause();
  EXPECT_TRUE(Audio_SoundIsPaused(second));
  inst->Resume();
  EXPECT_FALSE(Audio_SoundIsPaused(second));
  // Turning the head back restarts the key's voice for the new direction.
  inst->headDirection = -1;
  Step(inst);
  const int32_t reversed = Voice(inst);
  ASSERT_NE(reversed, -1);
  EXPECT_NE(reversed, second);
  EXPECT_FALSE(IsPlaying(second));
  EXPECT_TRUE(IsPlaying(reversed));
}

TEST_F(SequenceAudio, FinishingAndDestroyingSilenceTheInstance) {
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  CSequenceInstance* inst = Start(a, a);
  Step(inst, 25);
  const int32_t voice = Voice(inst);
  ASSERT_NE(voice, -1);
  inst->headPosition = 39.5f;
  track->keyframeStore->keyframes[1]->length = 20;  // reaches the end now
  Step(inst);
  EXPECT_TRUE(inst->finished);
  EXPECT_FALSE(IsPlaying(voice));
  ASSERT_EQ(inst->voices.size(), 2u);
  const int32_t emitter = inst->voices.begin()->second.emitter;
  ASSERT_TRUE(Audio_EmitterExists(emitter));
  SequenceInstances::Destroy(inst);
  EXPECT_FALSE(Audio_EmitterExists(emitter));
}

// Every audio key with a sound has its emitter from the first update on, also
// in a nested sequence whose keyframe the head has not reached.
TEST_F(SequenceAudio, EmittersAreMadeAtTheFirstUpdate) {
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  CSequenceInstance* inner = Start(a, a);
  CSequence* child = SequenceManager::GetSequence(inner->sequenceIndex);
  CSequence* parent = SequenceManager::CreateSequence();
  parent->length = 40;
  parent->playbackSpeed = 60;
  auto* nest = new CSequenceBaseTrack(kTrackSequence);
  ChannelMap map;
  auto* key = new CSequenceTrackKey();
  key->channel = 0;
  key->sequence = child->index;
  map.Insert(0, key);
  nest->keyframeStore->AddKeyframe(false, false, map, 20, 10);
  parent->AddTrack(nest, true);
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = parent->index;
  Step(inst);
  ASSERT_EQ(inst->voices.size(), 2u);
  for (const auto& [path, v] : inst->voices) EXPECT_TRUE(Audio_EmitterExists(v.emitter));
}

TEST_F(SequenceAudio, AKeyAddedAfterTheFirstUpdatePlaysNothing) {
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  CSequenceInstance* inst = Start(-1, -1);  // no key has a sound at set-up
  Step(inst);
  ASSERT_TRUE(inst->voices.empty());
  for (const Keyframe* k : track->keyframeStore->keyframes)
    static_cast<CAudioTrackKey*>(k->FirstKey())->soundIndex = a;
  Step(inst, 3);
  EXPECT_TRUE(inst->voices.empty());
  EXPECT_EQ(Voice(inst), -1);
}

TEST_F(SequenceAudio, AKeyWithoutASoundGetsNoEmitter) {
  CSequenceInstance* inst = Start(-1, -1);
  Step(inst, 3);
  EXPECT_TRUE(inst->voices.empty());
  EXPECT_EQ(Voice(inst), -1);
}

// A key whose sound a script clears while its voice plays is still walked:
// the node keeps showing the voice and its emitter while the keyframe holds
// the head, and the voice stops when the keyframe ends.
TEST_F(SequenceAudio, AVoiceWhoseKeyLostItsSoundStopsWithItsKeyframe) {
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  CSequenceInstance* inst = Start(a, a);
  Step(inst);
  const int32_t voice = Voice(inst);
  ASSERT_NE(voice, -1);
  static_cast<CAudioTrackKey*>(track->keyframeStore->keyframes[0]->FirstKey())->soundIndex = -1;
  Step(inst, 3);
  EXPECT_EQ(Voice(inst), voice);
  EXPECT_NE(inst->roots.at(0)->emitterIndex, -1);
  EXPECT_TRUE(IsPlaying(voice));
  Step(inst, 8);  // past the keyframe's ten frames
  EXPECT_EQ(Voice(inst), -1);
  EXPECT_FALSE(IsPlaying(voice));
}

// The node shows the last key of the active keyframe: when that key's voice
// cannot start, its emitter and no voice, whatever an earlier key started.
TEST_F(SequenceAudio, ALastKeyWhoseVoiceCannotStartShowsNoVoice) {
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  CSequenceInstance* inst = Start(a, a, true);
  Step(inst, 3);
  ASSERT_NE(Voice(inst), -1);
  CAudioTrackKey* last = nullptr;
  for (const auto& e : track->keyframeStore->keyframes[0]->channels.Entries())
    if (e.hash > 0 && e.value != nullptr) last = static_cast<CAudioTrackKey*>(e.value);
  ASSERT_NE(last, nullptr);
  last->soundIndex = -1;
  // Playing no sound is reported as a warning (a game whose audio errors are
  // quiet), not raised: the walk goes on.
  const bool throws = Audio_GetThrowOnError();
  Audio_SetThrowOnError(false);
  inst->headDirection = -1;  // turning back starts both voices again
  Step(inst);
  Audio_SetThrowOnError(throws);
  EXPECT_EQ(Voice(inst), -1);
  EXPECT_NE(inst->roots.at(0)->emitterIndex, -1);
}

// An audio track with an "audioEffect_bus" sub-track and a reverb sub-track: its
// voices play on a bus of its own, the bus's gain and the reverb's parameters
// follow their keys (clamped by the bus and the effect), and the reverb sits in
// the bus's last slot.
TEST_F(SequenceAudio, EffectSubTracksAnimateTheTracksOwnBus) {
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  CSequenceInstance* inst = Start(a, a);
  struct Sub {
    const char* name;
    std::vector<float> values;  // channel i: parameter i
  };
  for (const Sub& sub : {Sub{"audioEffect_bus", {0, 0.25f}}, Sub{"audioEffect_reverb1", {0, 0.5f}}}) {
    auto* t = new CSequenceBaseTrack(kTrackAudioEffect);
    t->SetName(sub.name);
    t->subType = Track_ParameterIdForName(sub.name);
    ChannelMap map;
    for (size_t ch = 0; ch < sub.values.size(); ++ch) {
      auto* key = new CAudioEffectTrackKey();
      key->channel = int32_t(ch);
      key->value = sub.values[ch];
      map.Insert(int32_t(ch), key);
    }
    t->keyframeStore->AddKeyframe(false, false, map, 0, 40);
    track->AddSubTrack(t, true);
  }
  ASSERT_EQ(track->subTracks[0]->subType, kParamAudioEffectFirst);
  Step(inst);
  ASSERT_NE(track->bus, nullptr);
  const auto* bus = static_cast<const AudioBusStruct*>(track->bus);
  EXPECT_NEAR(bus->GetParameterValues()[1], 0.25, 1e-6);
  // The voice plays on the track's bus.
  EXPECT_EQ(Audio_EmitterGetBusHandle(inst->roots.at(0)->emitterIndex), bus->GetHandle());
  const CSequenceBaseTrack* reverb = track->subTracks[1];
  ASSERT_NE(reverb->effect, nullptr);
  EXPECT_EQ(bus->GetEffect(AudioBusStruct::kSlots - 1), reverb->effect);
  const auto* effect = static_cast<const AudioEffectStruct*>(reverb->effect);
  EXPECT_EQ(effect->GetKind(), 5u);
  EXPECT_NEAR(effect->GetParameterValues()[1], 0.5, 1e-6);
}

// Before an effect track's first key its parameters read their defaults (with
// interpolation, fading from the default at time 0); the bypass never fades.
TEST_F(SequenceAudio, EffectParametersStartFromTheirDefaults) {
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  CSequenceInstance* inst = Start(a, a);
  // Reverb: bypass, size (default 0.7), damp (0.1), mix (0.35).
  CSequenceBaseTrack* stepped = AddEffect(track, "audioEffect_reverb1", {1, 0.2f, 0.3f, 0.9f}, 20, 10, 0);
  CSequenceBaseTrack* faded = AddEffect(track, "audioEffect_reverb1", {1, 0.2f, 0.3f, 0.9f}, 20, 10, 1);
  Step(inst);  // head 1
  ASSERT_NE(stepped->effect, nullptr);
  const std::vector<double> defaults = {0, 0.7, 0.1, 0.35};
  for (size_t i = 0; i < defaults.size(); ++i) EXPECT_NEAR(Effect(stepped)->GetParameterValues()[i], defaults[i], 1e-6) << i;
  Step(inst, 9);  // head 10: half way from time 0 to the key at 20
  for (size_t i = 0; i < defaults.size(); ++i) EXPECT_NEAR(Effect(stepped)->GetParameterValues()[i], defaults[i], 1e-6) << i;
  const std::vector<double> half = {0, 0.45, 0.2, 0.625};
  for (size_t i = 0; i < half.size(); ++i) EXPECT_NEAR(Effect(faded)->GetParameterValues()[i], half[i], 1e-6) << i;
  Step(inst, 15);  // head 25: inside the key
  EXPECT_EQ(Effect(stepped)->GetParameterValues()[0], 1);
  EXPECT_NEAR(Effect(faded)->GetParameterValues()[1], 0.2, 1e-6);
}

// The effect sub-tracks sit in the bus's slots in list order from the last slot
// down, following the list when it changes; a ninth has no slot.
TEST_F(SequenceAudio, EffectsTakeTheBusSlotsInListOrder) {
  script_test::EnableRaising();
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  CSequenceInstance* inst = Start(a, a);
  CSequenceBaseTrack* reverb = AddEffect(track, "audioEffect_reverb1", {0, 0.5f});
  CSequenceBaseTrack* delay = AddEffect(track, "audioEffect_delay", {0});
  CSequenceBaseTrack* gain = AddEffect(track, "audioEffect_gain", {0, 1});
  Step(inst);
  ASSERT_NE(track->bus, nullptr);
  const auto* bus = static_cast<const AudioBusStruct*>(track->bus);
  auto slots = [&] {
    std::vector<const QkObjectBase*> out;
    for (int32_t slot = AudioBusStruct::kSlots - 1; slot >= 0; --slot) out.push_back(bus->GetEffect(slot));
    return out;
  };
  using V = std::vector<const QkObjectBase*>;
  EXPECT_EQ(slots(), (V{reverb->effect, delay->effect, gain->effect, nullptr, nullptr, nullptr, nullptr, nullptr}));
  std::reverse(track->subTracks.begin(), track->subTracks.end());
  track->RemoveSubTrack(delay);
  delete delay;
  Step(inst);
  EXPECT_EQ(slots(), (V{gain->effect, reverb->effect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
  for (int i = 0; i < 7; ++i) AddEffect(track, "audioEffect_gain", {0, 1});
  EXPECT_EQ(script_test::ErrorOf([&] { Step(inst); }),
            "Failed to push effect to bus. Audio tracks cannot hold more than 8 audio effect tracks\n");
  EXPECT_EQ(script_test::ErrorOf([&] { Step(inst); }),
            "Failed to assign effect to bus. Audio tracks cannot hold more than 8 audio effect tracks\n");
}

// An effect track under a track that is not an audio track has no bus to use.
TEST_F(SequenceAudio, EffectTracksUnderOtherTracksMakeNoBus) {
  CSequence* seq = SequenceManager::CreateSequence();
  seq->length = 40;
  auto* group = new CSequenceBaseTrack(kTrackGroup);
  AddEffect(group, "audioEffect_bus", {0, 0.5f});
  AddEffect(group, "audioEffect_gain", {0, 0.5f});
  seq->AddTrack(group, true);
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = seq->index;
  Step(inst, 2);
  EXPECT_EQ(group->bus, nullptr);
}

// A finished instance stops its voices and takes the emitters off its tracks'
// buses, back to the main bus.
TEST_F(SequenceAudio, FinishingTakesTheEmittersOffTheTracksBus) {
  const int32_t a = AddConstantSound(48000 * 4, 16384, "snd_a");
  CSequenceInstance* inst = Start(a, a);
  AddEffect(track, "audioEffect_gain", {0, 1});
  Step(inst, 25);
  const int32_t emitter = inst->roots.at(0)->emitterIndex;
  ASSERT_GT(Audio_EmitterGetBusHandle(emitter), 0);
  inst->headPosition = 39.5f;
  track->keyframeStore->keyframes[1]->length = 20;
  Step(inst);
  EXPECT_TRUE(inst->finished);
  EXPECT_EQ(Audio_EmitterGetBusHandle(emitter), 0);
}

// A clip mask's mask tracks are walked first, then its subject tracks, whatever
// their order in the list: the mask's audio key gets the first emitter.
TEST_F(SequenceAudio, AClipMasksMaskTakesItsEmittersBeforeItsSubject) {
  CSequence* seq = SequenceManager::CreateSequence();
  auto* clip = new CSequenceBaseTrack(kTrackClipMask);
  auto audioUnder = [&](int32_t kind) {
    auto* holder = new CSequenceBaseTrack(kind);
    auto* audio = new CSequenceBaseTrack(kTrackAudio);
    ChannelMap map;
    auto* key = new CAudioTrackKey();
    key->channel = 0;
    key->soundIndex = 0;
    map.Insert(0, key);
    audio->keyframeStore->AddKeyframe(false, false, map, 0, 10);
    holder->AddSubTrack(audio, true);
    clip->AddSubTrack(holder, true);
    return key;
  };
  const CAudioTrackKey* subject = audioUnder(kTrackClipMaskSubject);
  const CAudioTrackKey* mask = audioUnder(kTrackClipMaskMask);
  seq->AddTrack(clip, true);
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = seq->index;
  SequenceInstance_CreateAudioEmitters(inst, seq);
  ASSERT_EQ(inst->voices.size(), 2u);
  int32_t maskEmitter = -1, subjectEmitter = -1;
  for (const auto& [path, voice] : inst->voices) {
    (path.Path().back() == mask ? maskEmitter : subjectEmitter) = voice.emitter;
    EXPECT_TRUE(path.Path().back() == mask || path.Path().back() == subject);
  }
  EXPECT_LT(maskEmitter, subjectEmitter);
}
