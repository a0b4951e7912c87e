// Audio-effect tracks: an audio track owns a mix bus on which its voices play;
// its "audioEffect_bus" sub-track animates the bus's parameters, and each
// sub-track named after an effect owns one effect of that kind in one of the
// bus's eight slots and animates its parameters (channel i: parameter i). The
// buses and effects are the audio area's script structs, which it lends
// through hooks installed at start-up; without them the tracks do nothing.
#pragma once

#include <cstdint>
#include <vector>

class CSequenceBaseTrack;
class QkObjectBase;
class TrackEvalNode;

struct SequenceAudioBusHooks {
  QkObjectBase* (*createBus)() = nullptr;
  int32_t (*busHandle)(const QkObjectBase* bus) = nullptr;
  QkObjectBase* (*createEffect)(int32_t kind) = nullptr;
  // A bus's effect slot (0 to 7; null when empty), and placing an effect (or
  // null) there.
  QkObjectBase* (*getEffect)(const QkObjectBase* bus, int32_t slot) = nullptr;
  void (*setEffect)(QkObjectBase* bus, int32_t slot, QkObjectBase* effect) = nullptr;
  // A bus's or an effect's parameter values, and a write (clamped by the struct).
  const std::vector<double>* (*parameters)(const QkObjectBase* busOrEffect) = nullptr;
  void (*setParameter)(QkObjectBase* busOrEffect, int32_t index, double value) = nullptr;
  // A parameter's default and whether it takes whole numbers; false for an index it lacks.
  bool (*describe)(const QkObjectBase* busOrEffect, int32_t index, double* defaultValue, bool* integer) = nullptr;
  // Moves every emitter on the bus with that handle back to the main bus.
  void (*clearEmitters)(int32_t busHandle) = nullptr;
};
extern SequenceAudioBusHooks g_SequenceAudioBusHooks;

// The effect kind of an effect parameter id (35 to 45); -1 (after the error) for others.
int32_t SequenceTrack_EffectKindForParameter(int32_t id);
// The audio track's bus, made on first need; null without the hooks, and for a
// track of another kind.
QkObjectBase* SequenceAudioTrack_EnsureBus(CSequenceBaseTrack* track);
// Gives the effects of the audio track's effect sub-tracks the bus's slots in
// list order (the first slot 7, the next 6, ...) and empties the slots below.
void SequenceAudioTrack_AssignEffects(CSequenceBaseTrack* track);
// The parameter pass of an audio-effect sub-track (ids 34 to 45) of an audio track.
void SequenceEval_AudioEffectTrack(CSequenceBaseTrack* sub, float head, float length);
// The bus and effect a track holds go with it.
void SequenceAudioBus_Release(CSequenceBaseTrack* track);
