// Drawing posed skeletons into the vertex batch: slots in draw order, each
// region or mesh attachment as textured triangles with the slot's colour,
// optional per-slot blend modes, premultiplied pages, the tint-black uniform
// and clipping; and the draw entry points of sprites and the draw builtins.
// Drawing never raises an error: a slot without texture draws nothing.
#pragma once

#include <cstdint>

#include "runtime/skeleton/kit/skel_bounds.h"

class CInstance;
class CSprite;
class CSkeletonSprite;
class CSkeletonInstance;

// The two script switches (off and on at start).
void SkeletonDraw_SetBlendModes(bool on);
bool SkeletonDraw_GetBlendModes();
void SkeletonDraw_SetBlendOverride(bool on);
bool SkeletonDraw_GetBlendOverride();

// Draws a posed skeleton at (x, y) turned by angle (degrees, counter-clockwise
// on screen); colour 0xBBGGRR.
void SkeletonDraw_Skeleton(CSkeletonSprite* sprite, const skel::Skeleton& skeleton, uint32_t colour, float x,
                           float y, float alpha, float angle);
// The box's sides and every polygon as closed outlines, offset by (x, y).
void Skeleton_DrawBounds(const skel::SkeletonBounds& bounds, float x, float y);
// One line in the draw colour: a plain coloured line without a shader; with one,
// a textured line on the blank texture (u = v = 0), or nothing without it.
void Skeleton_DrawLine(float x1, float y1, float x2, float y2);

// The sprite path: the owner's skeleton instance when it has one, else a
// temporary posed at the frame with the first animation and default skin.
void SkeletonDraw_Frame(CSkeletonSprite* skeleton, CInstance* owner, CSkeletonInstance* ownerSkeleton, uint32_t colour,
                        const CSprite* sprite, float frame, float x, float y, float xscale, float yscale, float angle,
                        float alpha);
// draw_skeleton: the instance's skeleton when given, else a temporary one.
void SkeletonDraw_Animation(CSkeletonSprite* skeleton, const char* animation, const char* skin, uint32_t colour,
                            CSkeletonInstance* instanceSkeleton, const CSprite* sprite, float frame, float x, float y,
                            float xscale, float yscale, float angle, float alpha);
// draw_skeleton_time: a temporary posed at a time in seconds.
void SkeletonDraw_AnimationTime(CSkeletonSprite* skeleton, const char* animation, const char* skin, uint32_t colour,
                                float seconds, float x, float y, float xscale, float yscale, float angle, float alpha);
// draw_skeleton_instance: a temporary copy of the source.
void SkeletonDraw_Instance(CSkeletonSprite* skeleton, const CSkeletonInstance& source, const char* animation,
                           const char* skin, uint32_t colour, float frame, float x, float y, float xscale,
                           float yscale, float angle, float alpha);
// draw_skeleton_collision: the bounds of a temporary posed at the frame.
void SkeletonDraw_Collision(CSkeletonSprite* skeleton, const char* animation, const CSprite* sprite, float frame,
                            float x, float y, float xscale, float yscale, float angle);
