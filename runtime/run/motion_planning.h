// Motion planning of one instance: a linear or potential-field step towards a
// goal that avoids other instances, and the same walks recorded into a path
// (the instance ends where it started). Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

struct MP_PotentialSettings {
  float maxRotation = 30;  // degrees per step
  float rotationStep = 10;  // degrees between tried directions
  float ahead = 3;          // look-ahead, in steps
  bool onSpot = true;       // turn by maxRotation when no direction works
};
extern MP_PotentialSettings g_MPPotential;

// Which instances block a place: target all (checkall: any instance, else solid
// ones only) or an object / instance target.
struct MP_Obstacles {
  int32_t target;
  bool checkAll;
};

// The direction (degrees, y up) of an offset in room coordinates.
float MP_DirectionOf(float dx, float dy);

// True when the instance stands on (x, y) after the step.
bool MP_LinearStep(CInstance* self, MP_Obstacles obstacles, float x, float y, float step);
bool MP_PotentialStep(CInstance* self, MP_Obstacles obstacles, float x, float y, float step);
// True when the recorded walk reached (x, y); the path holds the walk either way.
bool MP_LinearPath(CInstance* self, CPath* path, MP_Obstacles obstacles, float x, float y, float step);
bool MP_PotentialPath(CInstance* self, CPath* path, MP_Obstacles obstacles, float x, float y, float step,
                      float factor);

// A recorded walk stops (unreached) at this many points, so that a tiny step over
// a long way cannot exhaust memory.
constexpr int32_t kMPMaxPathPoints = 1 << 18;
