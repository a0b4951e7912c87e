#include "runtime/sequence/anim_curve.h"

#include "runtime/sequence/anim_curve_manager.h"

CAnimCurveChannel::~CAnimCurveChannel() {
  for (CCurvePoint* p : points) delete p;
}

void CAnimCurveChannel::UpdateDirtyState() {
  for (CCurvePoint* p : points) {
    if (p->IsDirty(changeStamp)) {
      RebuildSamples();
      return;
    }
  }
}

CAnimCurve::~CAnimCurve() {
  for (CAnimCurveChannel* c : channels) delete c;
}

void CAnimCurve::UpdateDirtyState() {
  for (CAnimCurveChannel* c : channels)
    if (c->IsDirty(changeStamp) && c->changeStamp > changeStamp) changeStamp = c->changeStamp;
}
