// Sprites that carry a sequence of their own, played inside a sequence: the
// frame their sequence shows at a time into a graphic key, and the sprite
// messages that sequence's keyframes hold, queued as its time passes them
// (broadcast later in the step as "sprite event").
#pragma once

#include <cstdint>

class CSequence;
class CSequenceInstance;
class CSprite;
class TrackEvalNode;
class KeyframeStore;

// Frames of the sprite sequence per frame of the playing sequence, as the walk
// plays a sprite's own sequence (its image and its messages).
float SpriteSequence_Rate(const CSequence* playing, const CSequence* own, double gameSpeed);
// `local` brought into the sprite sequence's length by its loop mode.
float SpriteSequence_Wrap(const CSequence* own, float local);
// The sprite sequence's time after `time` frames of the playing sequence, wrapped
// by its loop mode.
float SpriteSequence_LocalTime(const CSequence* playing, const CSequence* own, float time, double gameSpeed);
// The image index the sprite sequence's sprite-frames track (its first track)
// shows at `local`; -1 when it has none or no key is near.
float SpriteSequence_ImageIndexAt(const CSequence* own, float local);

// Queues the sprite messages the graphic key's sprite sequence passed between
// the walk's previous head and its head (both taken into the key's time, which
// runs by the game's speed); the measured frame rate is the queue's game speed.
void SequenceEval_GraphicSpriteEvents(const TrackEvalNode* node, const CSequenceInstance* instance,
                                      const CSequence* playing, const CSprite* sprite, const KeyframeStore* store,
                                      int32_t at, double measuredFps, float head, float previousHead,
                                      float direction);
