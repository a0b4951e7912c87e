/*
 * Manages the shared references from curves to channels and from channels to points, and passes
 * changes upward. Adding takes a hold that the destructor releases, so an entry listed twice is
 * held and released twice.
 */
#include "runtime/sequence/anim_curve.h"

#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/sequence_script.h"

CAnimCurveChannel::~CAnimCurveChannel() {
  for (CCurvePoint* p : points) SequenceScript_Release(p);
}

void CAnimCurveChannel::AddPoint(CCurvePoint* point) {
  SequenceScript_Hold(point);
  points.push_back(point);
}

void CAnimCurveChannel::UpdateDirtyState() {
  for (CCurvePoint* p : points) {
    // One changed point is enough, as the rebuild resamples the whole channel and raises its stamp
    // to the newest point's.
    if (p->IsDirty(changeStamp)) {
      RebuildSamples();
      return;
    }
  }
}

CAnimCurve::~CAnimCurve() {
  for (CAnimCurveChannel* c : channels) SequenceScript_Release(c);
}

void CAnimCurve::AddChannel(CAnimCurveChannel* channel) {
  SequenceScript_Hold(channel);
  channels.push_back(channel);
}

void CAnimCurve::UpdateDirtyState() {
  for (CAnimCurveChannel* c : channels)
    if (c->IsDirty(changeStamp) && c->changeStamp > changeStamp) changeStamp = c->changeStamp;
}
