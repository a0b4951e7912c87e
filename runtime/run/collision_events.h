// Collision events: once per step every pair of overlapping instances whose
// objects have a collision event for each other runs its events. Only instances
// on the collision-event list search for partners; pairs are gathered first and
// run afterwards so that event code cannot disturb the search. Main thread only.
#pragma once

#include <cstdint>

class CInstance;

struct CollisionPair {
  CInstance* first;
  CInstance* second;
};

// The pass, called by the step (after motion, before End Step).
void Run_CollisionEvents();
// Search callback of the pass (searcher = the instance that searches); always true.
bool CollisionEvents_Candidate(CInstance* candidate, CInstance* searcher);
void CollisionEvents_AddPair(CInstance* first, CInstance* second);
void CollisionEvents_HandlePair(const CollisionPair& pair);

// The pass stamp (increased once per pass) and the pairs of the last pass (tests).
int32_t CollisionEvents_PassStamp();
int32_t CollisionEvents_PairCount();
const CollisionPair* CollisionEvents_Pairs();
// Frees the pair array (game end).
void CollisionEvents_Free();
