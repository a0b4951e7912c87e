// Emitters and the listener through the library: the spatial table (positions and
// falloff models give the heard gains per channel), the emitter and listener entry
// points with their checks, and emitters moving between buses.
#include <cmath>

#include "library_fixture.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/library/library_voices.h"

using namespace audiotest;

namespace {

// Adds nothing to the library fixture; it only groups these tests under their own name.
class EmitterTest : public LibraryTest {};

// One case of the spatial table. The expected gains leave out the level of the sound itself, which
// the check multiplies in.
struct SpatialRow {
  const char* name;
  int32_t model;
  float reference, maximum, factor;
  float emitter[3];
  float listener[3];
  float left, right;  // heard gain of each channel
};

constexpr float kHalf = 0.70710677f;  // a source ahead: 1/sqrt(2) on both sides

// The distance gains can be worked out by hand. Inverse is reference / (reference + factor *
// (distance - reference)): at distance 4 it is 1 / (1 + 3) = 0.25, and clamped to the maximum of
// 100 it is 0.01. Unclamped at 0.5 it rises to 1 / 0.5 = 2. Linear at 6 of 11 is 1 - 5 / 10 = 0.5,
// and exponent at 2 with factor 2 is 2 to the power -2 = 0.25. Inside the reference distance the
// direction fades towards the centre: at half of it, half the signal is panned and half is
// centred.
TEST_F(EmitterTest, PositionsAndFalloffModelsGiveTheHeardGains) {
  // The listener looks along +z with +y up, so world -x is to its right.
  const SpatialRow rows[] = {
      {"inverse clamped, right at 4", 2, 1, 100, 1, {-4, 0, 0}, {0, 0, 0}, 0.0f, 0.25f},
      {"inverse clamped, ahead past the maximum", 2, 1, 100, 1, {0, 0, 400}, {0, 0, 0}, 0.01f * kHalf, 0.01f * kHalf},
      {"inverse clamped, inside the reference, left", 2, 1, 100, 1, {0.5f, 0, 0}, {0, 0, 0}, 0.5f + 0.5f * kHalf,
       0.5f * kHalf},
      {"inverse, inside the reference, ahead", 1, 1, 100, 1, {0, 0, 0.5f}, {0, 0, 0}, 2 * (0.5f * kHalf + 0.5f * kHalf),
       2 * (0.5f * kHalf + 0.5f * kHalf)},
      {"linear, at the maximum", 3, 1, 10, 1, {0, 0, 20}, {0, 0, 0}, 0.0f, 0.0f},
      {"linear, halfway", 4, 1, 11, 1, {0, 0, 6}, {0, 0, 0}, 0.5f * kHalf, 0.5f * kHalf},
      {"exponent", 5, 1, 100, 2, {0, 0, 2}, {0, 0, 0}, 0.25f * kHalf, 0.25f * kHalf},
      {"no attenuation", 0, 1, 100, 1, {0, 0, 50}, {0, 0, 0}, kHalf, kHalf},
      {"listener moved beside the emitter", 2, 1, 100, 1, {10, 0, 4}, {14, 0, 4}, 0.0f, 0.25f},
      {"inverse faded, at the maximum", 7, 1, 10, 1, {0, 0, 10}, {0, 0, 0}, 0.0f, 0.0f},
  };
  const int32_t sound = AddConstantSound(48000, 16384);  // samples of 0.5
  int32_t emitter = -1;
  ASSERT_EQ(QkAL_EmitterCreate(&emitter), Ok);
  for (const SpatialRow& r : rows) {
    SCOPED_TRACE(r.name);
    // The same emitter serves all the rows, so each row sets the model, falloff and both positions
    // anew and inherits nothing from the one before.
    ASSERT_EQ(QkAL_EngineSetFalloffModel(r.model), Ok);
    QkAL_EmitterSetFalloff(emitter, r.reference, r.maximum, r.factor);
    QkAL_EmitterSetPosition(emitter, r.emitter[0], r.emitter[1], r.emitter[2]);
    QkAL_ListenerSetPosition(0, r.listener[0], r.listener[1], r.listener[2]);
    // The tick carries the listener's position to the AL, so it has to come before the play for
    // the row's geometry to be heard.
    QkAL_Tick();
    ASSERT_EQ(PlayAt(sound, emitter), Ok);
    std::vector<float> out = Render(64);
    // The output is interleaved stereo, so index 2 * 63 is the left sample of the last frame and
    // the next one is the right. For the first row that is 0 on the left and 0.5 * 0.25 = 0.125 on
    // the right.
    EXPECT_NEAR(out[2 * 63], 0.5f * r.left, 1e-5);
    EXPECT_NEAR(out[2 * 63 + 1], 0.5f * r.right, 1e-5);
    // Without this the voice of one row would sound on into the next and add to its level.
    QkAL_AudioStopAll(1);
  }
}

// Distance 4 with model 2 gives a gain of 0.25 on one side only. Moving the emitter from -4 to 4
// keeps that gain and swaps the side, so a change in the output comes from the direction alone.
TEST_F(EmitterTest, EmitterFollowsItsPositionAtEachTick) {
  const int32_t sound = AddConstantSound(48000, 16384);
  QkAL_EngineSetFalloffModel(2);
  int32_t emitter = -1;
  QkAL_EmitterCreate(&emitter);
  QkAL_EmitterSetFalloff(emitter, 1, 100, 1);
  QkAL_EmitterSetPosition(emitter, -4, 0, 0);  // right
  QkAL_Tick();  // the listener's orientation reaches the AL at a tick
  EXPECT_EQ(PlayAt(sound, emitter), Ok);
  EXPECT_NEAR(Render(64)[2 * 63 + 1], 0.5f * 0.25f, 1e-5);
  QkAL_EmitterSetPosition(emitter, 4, 0, 0);  // left, heard only after the tick
  EXPECT_NEAR(Render(64)[2 * 63 + 1], 0.5f * 0.25f, 1e-5);
  QkAL_Tick();
  Render(64);  // the gains glide to the new side over one pass
  std::vector<float> out = Render(64);
  EXPECT_NEAR(out[2 * 63], 0.5f * 0.25f, 1e-5);
  EXPECT_NEAR(out[2 * 63 + 1], 0.0f, 1e-5);
}

// No tick or render lies between a setter and its check, so each value must be pushed to the
// playing voice by the setter itself.
TEST_F(EmitterTest, EmitterSettersReachPlayingVoicesAtOnce) {
  const int32_t sound = AddConstantSound(48000, 16384);
  int32_t emitter = -1;
  QkAL_EmitterCreate(&emitter);
  int32_t voice = -1;
  EXPECT_EQ(PlayAt(sound, emitter, &voice), Ok);
  AudioNoise* v = Audio_FindVoice(voice);
  ASSERT_NE(v, nullptr);
  // The AL source is read directly, as the gain it is heading for can be checked without
  // rendering.
  const ALsource* source = context->FindSource(v->SourceId());
  QkAL_EmitterSetGain(emitter, 0, 0.5);
  EXPECT_FLOAT_EQ(source->targetGain, 0.5f);
  QkAL_EmitterSetPitch(emitter, 2.0);
  EXPECT_FLOAT_EQ(source->pitch, 2.0f);
  QkAL_EmitterSetListenerMask(emitter, 6);
  EXPECT_EQ(v->listenerMask, 6u);
  // Freeing the emitter stops its voices at once.
  EXPECT_EQ(QkAL_EmitterFree(emitter), Ok);
  EXPECT_FALSE(IsPlaying(voice));
  // The voice is already silent, but its end is reported by the tick, as a single event.
  QkAL_Tick();
  EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, bool>>{{voice, true}}));
}

TEST_F(EmitterTest, FreedEmittersAreReusedWithTheirDefaults) {
  // New emitters take the global listener mask as their default, which is why the reused one is
  // expected to have 5 below.
  QkAL_ListenerSetGlobalMask(5);
  int32_t a = -1, b = -1;
  QkAL_EmitterCreate(&a);
  QkAL_EmitterSetPosition(a, 1, 2, 3);
  QkAL_EmitterSetGain(a, 0, -1.0);  // negative gains store 0
  // The variables start at values other than the expected ones, so a getter that wrote nothing
  // would fail the check.
  float gain = 1;
  QkAL_EmitterGetGain(a, &gain);
  EXPECT_EQ(gain, 0.0f);
  QkAL_EmitterSetPitch(a, 0.0);
  float pitch = 1;
  QkAL_EmitterGetPitch(a, &pitch);
  EXPECT_EQ(pitch, 0.0f);
  QkAL_EmitterFree(a);
  QkAL_EmitterCreate(&b);
  // The freed index is handed out again, and the position, gain and mask set or inherited before
  // must not show through.
  EXPECT_EQ(b, a);
  QkAL_EmitterVector v{9, 9, 9};
  QkAL_EmitterGetPosition(b, &v);
  EXPECT_EQ(v.x, 0.0f);
  QkAL_EmitterGetGain(b, &gain);
  EXPECT_EQ(gain, 1.0f);
  uint32_t mask = 0;
  QkAL_EmitterGetListenerMask(b, &mask);
  EXPECT_EQ(mask, 5u);
  int32_t last = 0, length = 0, active = 0;
  QkAL_EngineGetNumEmitters(&last, &length, &active);
  // Two creations with a free between them leave one slot in the table: the last index is 0, the
  // length 1, and one emitter is active.
  EXPECT_EQ(last, 0);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(active, 1);
}

TEST_F(EmitterTest, LookupsReportWhatTheyMiss) {
  uint8_t exists = 1;
  // Asking whether an emitter exists is never an error for these indices: the call succeeds and
  // the answer is in the output value. Reading the position of a missing emitter does fail.
  EXPECT_EQ(QkAL_EmitterExists(-1, &exists), Ok);
  EXPECT_FALSE(exists);
  EXPECT_EQ(QkAL_EmitterExists(1000, &exists), Ok);
  EXPECT_FALSE(exists);
  QkAL_EmitterVector v;
  EXPECT_EQ(QkAL_EmitterGetPosition(-1, &v), NotFound);
  EXPECT_STREQ(QkAL_GetLastError(), "Index did not map to an existing audio emitter\n");
  int32_t e = -1;
  QkAL_EmitterCreate(&e);
  // The bus is checked before the emitter.
  EXPECT_EQ(QkAL_EmitterSetBus(99, 77), NotFound);
  EXPECT_STREQ(QkAL_GetLastError(), "Handle did not map to an existing audio bus\n");
  uint32_t bus = 0;
  QkAL_BusCreate(&bus);
  EXPECT_EQ(QkAL_EmitterSetBus(e, bus), Ok);
  uint32_t got = 0;
  QkAL_EmitterGetBus(e, &got);
  EXPECT_EQ(got, bus);
  int32_t n = 0;
  QkAL_BusGetNumEmitters(bus, &n);
  EXPECT_EQ(n, 1);
  // Bus 0 refuses to be cleared because it is where the emitters of a cleared bus go, as the next
  // lines show.
  EXPECT_EQ(QkAL_BusClearEmitters(0), InvalidOperation);
  EXPECT_EQ(QkAL_BusClearEmitters(bus), Ok);
  QkAL_EmitterGetBus(e, &got);
  EXPECT_EQ(got, 0u);
  // An emitter index nobody made: the play fails with its message.
  AudioPlayParams p;
  p.sound = AddConstantSound(100);
  p.positioning = 2;
  p.emitter = 42;
  int32_t voice = 0;
  // The call itself returns Ok although nothing plays. The failure shows only in the voice handle
  // of -1 and in the log, so a caller has to look at the handle.
  EXPECT_EQ(QkAL_AudioPlay(&p, &voice), Ok);
  EXPECT_EQ(voice, -1);
  EXPECT_TRUE(log.Has("2:Error: No emitter found for index 42\n"));
}

TEST_F(EmitterTest, ListenerEntryPoints) {
  // There is a single listener, at index 0, so index 1 is already out of range.
  EXPECT_EQ(QkAL_ListenerSetPosition(1, 0, 0, 0), NotFound);
  EXPECT_STREQ(QkAL_GetLastError(), "Index did not map to an existing audio listener\n");
  QkAL_ListenerSetPosition(0, 1, 2, 3);
  QkAL_ListenerSetOrientation(0, 0, 0, -1, 0, 1, 0);
  QkAL_ListenerData data;
  QkAL_ListenerGetData(0, &data);
  EXPECT_EQ(data.position[2], 3.0f);
  EXPECT_EQ(data.at[2], -1.0f);
  // The position reaches the AL only at the tick; the gain at once.
  EXPECT_EQ(context->listenerPosition[0], 0.0f);
  QkAL_Tick();
  EXPECT_EQ(context->listenerPosition[0], 1.0f);
  // A negative gain is stored as 0, as it is for emitters.
  QkAL_ListenerSetGain(0, -2.0f);
  EXPECT_EQ(context->listenerGain, 0.0f);
  QkAL_ListenerInfo info;
  EXPECT_EQ(QkAL_ListenerGetInfo(0, &info), Ok);
  EXPECT_STREQ(info.name, "default");
  int32_t count = 0;
  QkAL_ListenerGetCount(&count);
  EXPECT_EQ(count, 1);
}

// A plain test without the fixture, because the library must not be started here. Setting a
// position and ticking need a running library; the listener's info is given without one, with mask
// 1, and destroying bus 0 is refused as an invalid operation, not as a missing start.
TEST(ListenerBeforeStartUp, ReportsTheMissingListenerButGivesItsInfo) {
  EXPECT_EQ(QkAL_ListenerSetPosition(0, 0, 0, 0), NotInitialised);
  EXPECT_STREQ(QkAL_GetLastError(), "Audio listener has not been initialised\n");
  QkAL_ListenerInfo info;
  EXPECT_EQ(QkAL_ListenerGetInfo(0, &info), Ok);
  EXPECT_EQ(info.mask, 1u);
  EXPECT_EQ(QkAL_BusDestroy(0), InvalidOperation);
  EXPECT_EQ(QkAL_Tick(), NotInitialised);
}

}  // namespace
