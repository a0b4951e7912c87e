// Evaluation nodes: one per drawn or driven track of a playing sequence
// instance, shaped like the track tree. A node holds the values its parameter
// sub-tracks gave at the last head position it was evaluated at, its local
// transform, and what its track's kind picked (sprite, nested sequence). Nodes
// own their children.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/sequence/sequence_object.h"

class CSequenceBaseTrack;
class CSequence;

using SeqMatrix = float[16];  // row-major, row vectors, translation in 12..14

void SeqMatrix_Identity(float* m);
// out = a x b, the whole 4 x 4 product (out may alias a or b).
void SeqMatrix_Multiply(float* out, const float* a, const float* b);
// m = m x T(-xo, -yo) (when either is non-zero) x S(sx, sy) x Rz(degrees) x T(px, py).
void SeqMatrix_BuildTransform2D(float* m, float px, float py, float sx, float sy, float rotation, float xo, float yo);

// Text-effect values of a text track's node. Colours: red in bits 0-7 up to alpha in 24-31.
struct TrackEvalTextEffects {
  bool effectsEnabled = false;
  float thickness = 0;
  uint32_t coreColour = 0xFFFFFFFFu;
  float coreAlpha = 1;
  bool glowEnabled = false;
  float glowStart = 0, glowEnd = 32;
  uint32_t glowColour = 0xFFFFFFFFu;
  float glowAlpha = 1;
  bool outlineEnabled = false;
  float outlineDist = 1;
  uint32_t outlineColour = 0xFF000000u;
  float outlineAlpha = 1;
  bool dropShadowEnabled = false;
  float shadowSoftness = 0, shadowOffsetX = 0, shadowOffsetY = 0;
  uint32_t shadowColour = 0xFF000000u;
  float shadowAlpha = 1;
};

class TrackEvalNode : public CSequenceBaseClass {
 public:
  explicit TrackEvalNode(TrackEvalNode* parentNode = nullptr)
      : CSequenceBaseClass(kSeqKindEvalNode), parent(parentNode) {}
  ~TrackEvalNode() override;
  TrackEvalNode(const TrackEvalNode&) = delete;
  TrackEvalNode& operator=(const TrackEvalNode&) = delete;

  // The node holds its track and nested sequence (set through SetTrack and
  // SetSequence): what a playing instance drew stays readable after a script
  // takes it out of its sequence or destroys the sequence.
  void SetTrack(CSequenceBaseTrack* t);
  void SetSequence(CSequence* s);

  CSequenceBaseTrack* track = nullptr;
  float matrix[16] = {};
  float world[16] = {};  // matrix x the world of its parent, as the last walk composed it
  float lastHead = -1;
  uint8_t scriptSetFlags = 0;  // 0x1 x origin, 0x2 y origin, 0x4 image speed, 0x8 image index
  uint64_t carriedMask = 0;
  uint64_t setMask = 0;
  float posx = 0, posy = 0;
  float rotation = 0;
  float scalex = 1, scaley = 1;
  float colormultiply[4] = {1, 1, 1, 1};  // red, green, blue, alpha
  float coloradd[4] = {0, 0, 0, 0};
  float xorigin = 0, yorigin = 0;
  float gain = 1, pitch = 1;
  float falloffRef = 100, falloffMax = 10000, falloffFactor = 1;
  float imageindex = 0, imagespeed = 1;
  float imageProgress = 0;
  float frameSize[2] = {0, 0};
  float characterSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
  TrackEvalTextEffects textEffects;
  // Per-kind results.
  int32_t spriteIndex = -1;
  int32_t emitterIndex = -1, soundIndex = -1;
  int32_t instanceID = -4;
  int32_t particleSystemID = -1;
  int32_t sequenceID = -1;
  CSequence* sequence = nullptr;
  TrackEvalNode* parent;
  std::vector<TrackEvalNode*> children;
};

// The parameter pass of a track into its node: samples the track's enabled
// parameter sub-tracks at `head` (ids in `passMask`; deferred sub-tracks write
// only where nothing earlier did) into the node's values.
void SequenceEval_EvaluateParameterTracks(CSequenceBaseTrack* track, TrackEvalNode* node, uint32_t passMask,
                                          float head, float length);
// After a pass: the node's matrix from its values, the parent's origin, and the
// parent's values combined into the node's.
void SequenceEval_ComposeNode(TrackEvalNode* node);
// A text node's effect switches from the text-effect values its set mask holds
// (off when it holds none).
void SequenceEval_TextEffectFlags(TrackEvalNode* node);
// The image index of a sprite-frames track at `head`; -1 when no keyframe is near.
float SpriteFramesTrack_GetImageIndexAt(CSequenceBaseTrack* track, float head);
