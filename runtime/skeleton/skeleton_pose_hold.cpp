// Poses freed while a pose update may still use them wait for the end of the
// outermost hold (see SkeletonPoseHold).
#include <vector>

#include "runtime/skeleton/skeleton_instance.h"

namespace {

int g_holds = 0;
std::vector<CSkeletonInstance*> g_waiting;

}  // namespace

SkeletonPoseHold::SkeletonPoseHold() { ++g_holds; }

SkeletonPoseHold::~SkeletonPoseHold() {
  if (--g_holds > 0) return;
  // Freeing a pose runs no script, so nothing joins the list meanwhile; the
  // list is taken first all the same.
  std::vector<CSkeletonInstance*> waiting;
  waiting.swap(g_waiting);
  for (CSkeletonInstance* pose : waiting) delete pose;
}

void SkeletonPose_Free(CSkeletonInstance* pose) {
  if (pose == nullptr) return;
  if (g_holds > 0) {
    g_waiting.push_back(pose);
    return;
  }
  delete pose;
}
