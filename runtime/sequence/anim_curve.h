// Animation curves: a curve is a named, ordered list of channels; a channel an
// ordered list of points with an interpolation type, evaluated at a position in
// [0, 1] through a cache of samples rebuilt when the channel or a point changed.
// Channels list their points and curves their channels as shared references:
// one point may sit in several channels, and a channel outlives its curve while
// another curve or a script still holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/sequence/sequence_object.h"

class CCurvePoint : public CSequenceBaseClass {
 public:
  CCurvePoint() : CSequenceBaseClass(kSeqKindPoint) {}
  float posx = 0, value = 0;
  float inX = 0, inY = 0;    // handle of the segment that ends here (bezier)
  float outX = 0, outY = 0;  // handle of the segment that starts here (bezier)
};

struct AnimCurveSample {
  float x, y;
};

enum AnimCurveType : int32_t { kCurveLinear = 0, kCurveCatmullRom = 1, kCurveBezier = 2 };

class CAnimCurveChannel : public CSequenceBaseClass {
 public:
  CAnimCurveChannel() : CSequenceBaseClass(kSeqKindChannel) {}
  ~CAnimCurveChannel() override;

  // The value at `position` (clamped to [0, 1]) from the up-to-date samples.
  float Evaluate(float position);
  // The up-to-date samples; valid until the channel or a point changes.
  const std::vector<AnimCurveSample>& GetSamples();
  // Empties the cache and samples the points again by the channel's type.
  void RebuildSamples();
  // True when the cache is empty or a point changed after the channel.
  bool NeedsRebuild();
  void UpdateDirtyState() override;
  // Empties the cache, as a write of type, iterations or points does.
  void ClearSamples() { samples_.clear(); }
  // Resamples when a point changed since the last build (as evaluation does).
  void BringUpToDate();
  // Appends a point the channel then holds.
  void AddPoint(CCurvePoint* point);

  std::string name;
  bool hasName = false;
  int32_t type = kCurveLinear;
  int32_t iterations = 16;
  std::vector<CCurvePoint*> points;

 private:
  void SampleCatmullRom();
  void SampleBezier();
  std::vector<AnimCurveSample> samples_;
};

class CAnimCurve : public CSequenceBaseClass {
 public:
  CAnimCurve() : CSequenceBaseClass(kSeqKindCurve) {}
  ~CAnimCurve() override;
  void UpdateDirtyState() override;
  // Appends a channel the curve then holds.
  void AddChannel(CAnimCurveChannel* channel);

  int32_t id = -1;  // slot in the curve table; -1 when not listed
  std::string name;
  bool hasName = false;
  std::vector<CAnimCurveChannel*> channels;
  bool fromGameData = false;
  // The track that owns the curve, which forgets it when the curve is destroyed.
  class CSequenceBaseTrack* ownerTrack = nullptr;
};
