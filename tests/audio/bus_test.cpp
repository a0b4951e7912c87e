// Buses and the bus registry: handles, buffer sizing, the bus graph with bypass
// and emitters, moving emitters and destroying buses, effects in slots.
#include <algorithm>

#include "audio_fixture.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/library/audio_library.h"
#include "runtime/audio/mixer/audio_emitter.h"

using namespace audiotest;

namespace {

class BusTest : public AudioContextTest {
 protected:
  // One frame of stereo input on a bus, then the whole graph into out.
  std::vector<float> Mix(std::initializer_list<std::pair<AudioBus*, float>> inputs) {
    registry->Prepare(1, 2, 1);
    for (auto [bus, value] : inputs) {
      bus->GetBuffer().GetData()[0] += value;
      bus->GetBuffer().GetData()[1] += value;
    }
    std::vector<float> out(2, 0.0f);
    registry->ProcessBuses(out.data(), 2, 1);
    return out;
  }
};

TEST_F(BusTest, HandlesCountUpAndAreNeverReused) {
  uint32_t main = registry->GetMainBus()->GetId();
  uint32_t first = registry->CreateBus();
  EXPECT_EQ(first, main + 1);
  registry->DestroyBus(registry->FindBus(first));
  EXPECT_EQ(registry->FindBus(first), nullptr);
  EXPECT_EQ(registry->CreateBus(), main + 2);
  registry->DestroyBus(registry->GetMainBus());  // the main bus is never destroyed
  EXPECT_EQ(registry->FindBus(main), registry->GetMainBus());
}

TEST(AudioBufferTest, ResizeHoldsEveryRequestedSampleClearedAndKeepsItsLargestStorage) {
  AudioBuffer buffer;
  float* one = buffer.Resize(0, 0);
  EXPECT_EQ(buffer.GetChannels(), 1);
  EXPECT_EQ(buffer.GetFrames(), 1);
  EXPECT_EQ(one[0], 0.0f);
  // Each size in turn after the last was filled: every sample is there (a short
  // store would be written past, which the address checker reports) and cleared.
  struct Size {
    int32_t channels, frames;
  } sizes[] = {{2, 800}, {1, 1600}, {1, 2000}, {2, 1500}, {1, 10}};
  for (const Size& s : sizes) {
    float* data = buffer.Resize(s.channels, s.frames);
    ASSERT_EQ(buffer.GetChannels(), s.channels);
    ASSERT_EQ(buffer.GetFrames(), s.frames);
    const int32_t count = s.channels * s.frames;
    EXPECT_EQ(std::count(data, data + count, 0.0f), count) << s.channels << "x" << s.frames;
    std::fill(data, data + count, 1.0f);
    EXPECT_EQ(buffer.GetSample(s.channels - 1, s.frames - 1), 1.0f);
  }
  // Within the largest size so far the storage stays where it is.
  float* kept = buffer.Resize(2, 1500);
  EXPECT_EQ(buffer.Resize(1, 10), kept);
  EXPECT_EQ(buffer.Resize(2, 1000), kept);
  EXPECT_EQ(buffer.GetSample(0, 1000), 0.0f);  // outside the frames
  buffer.SetSample(3, 0, 9.0f);                // ignored
  EXPECT_EQ(buffer.GetSample(0, 0), 0.0f);
}

TEST_F(BusTest, BypassedBusAndEmitterlessBusPassInputUnchanged) {
  AudioBus* bus = registry->FindBus(registry->CreateBus());
  double values[] = {0, 0.0};  // a gain effect that silences
  bus->SetEffect(0, registry->FindEffect(registry->AddEffect(GainEffectKind, values)));
  bus->SetGain(0.5);
  EXPECT_FLOAT_EQ(Mix({{bus, 0.8f}})[0], 0.8f);  // no emitters: not processed, still added
  AudioEmitter emitter;
  registry->MoveEmitter(&emitter, bus);
  EXPECT_FLOAT_EQ(Mix({{bus, 0.8f}})[0], 0.0f);
  bus->SetEffect(0, nullptr);
  EXPECT_FLOAT_EQ(Mix({{bus, 0.8f}})[0], 0.4f);
  bus->SetBypass(true);
  EXPECT_FLOAT_EQ(Mix({{bus, 0.8f}, {registry->GetMainBus(), 0.1f}})[1], 0.9f);
  registry->GetMainBus()->SetGain(2.0);
  EXPECT_FLOAT_EQ(Mix({{bus, 0.8f}})[1], 1.6f);
}

TEST_F(BusTest, RemovedEffectKeepsRunningInItsSlot) {
  AudioBus* main = registry->GetMainBus();
  double values[] = {0, 3.0};
  int32_t id = registry->AddEffect(GainEffectKind, values);
  main->SetEffect(2, registry->FindEffect(id));
  registry->RemoveEffect(id);
  EXPECT_EQ(registry->FindEffect(id), nullptr);
  EXPECT_FLOAT_EQ(Mix({{main, 0.1f}})[0], 0.3f);
  EXPECT_EQ(main->GetEffect(8), nullptr);
  main->SetEffect(8, nullptr);  // outside the slots: ignored
}

TEST_F(BusTest, EmittersRouteTheirVoicesSourcesAndFollowMovedBuses) {
  int32_t s1 = NewSource(), s2 = NewSource();
  Audio_SourceIdTable() = {s1, s2};
  AudioNoise v1, v2;
  v1.active = v2.active = true;
  v1.sourceSlot = 0;
  v2.sourceSlot = 1;
  AudioEmitter emitter;
  EXPECT_EQ(emitter.GetBus(), registry->GetMainBus());
  emitter.AddVoice(&v1);
  emitter.AddVoice(&v2);
  AudioBus* one = registry->FindBus(registry->CreateBus());
  AudioBus* two = registry->FindBus(registry->CreateBus());
  registry->MoveEmitter(&emitter, one);
  registry->MoveEmitter(&emitter, two);
  EXPECT_EQ(Source(s1)->bus, two);
  EXPECT_EQ(Source(s2)->bus, two);
  EXPECT_TRUE(one->GetEmitters().empty());
  EXPECT_EQ(two->GetEmitters(), std::vector<AudioEmitter*>{&emitter});
  registry->DestroyBus(two);
  EXPECT_EQ(Source(s1)->bus, registry->GetMainBus());
  EXPECT_EQ(emitter.GetBus(), registry->GetMainBus());
  // A voice slot that is free again is reused before the list grows.
  v1.active = false;
  AudioNoise v3;
  v3.active = true;
  v3.sourceSlot = 0;
  emitter.AddVoice(&v3);
  EXPECT_EQ(emitter.GetVoices().size(), 2u);
  emitter.RemoveVoice(&v3);
  EXPECT_EQ(emitter.GetVoices()[0], nullptr);
  Audio_SourceIdTable().clear();
}

TEST_F(BusTest, EmitterThatGoesLeavesItsBusAndOutlivesTheRegistry) {
  AudioBus* bus = registry->FindBus(registry->CreateBus());
  {
    AudioEmitter gone;
    registry->MoveEmitter(&gone, bus);
    EXPECT_EQ(bus->GetEmitters().size(), 1u);
  }
  EXPECT_TRUE(bus->GetEmitters().empty());
  registry->DestroyBus(bus);  // would touch the gone emitter if it were still listed
  AudioEmitter survivor;
  AudioBusRegistry_Destroy();
  registry = AudioBusRegistry_Create();
  EXPECT_EQ(survivor.GetBus(), nullptr);
}

TEST_F(BusTest, BusCreationTakesAnEffectIdForItsGainStage) {
  double values[] = {0, 1.0};
  int32_t a = registry->AddEffect(GainEffectKind, values);
  registry->CreateBus();
  int32_t b = registry->AddEffect(GainEffectKind, values);
  EXPECT_EQ(b - a, 2);
  EXPECT_EQ(registry->AddEffect(12, values), -1);  // no such kind: refused
}

}  // namespace
