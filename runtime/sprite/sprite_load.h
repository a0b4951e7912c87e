// Sprites loaded at run time from image files (save area first, then the
// bundle; a ".qks" file is vector artwork), "data:" URIs with base64 image bytes, and http(s) URLs. Files and
// data URIs are decoded at once; a URL answers later through the "Image
// Loaded" asynchronous event (kind 60), whose map holds "filename", "id",
// "http_status" and "status".
//
// Errors: the bytes are untrusted. A missing file, a refused name (the path
// rules of the save area and bundle), a damaged or unknown image gives -1 (or
// false) and leaves the sprite table as it was.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

constexpr int32_t kSpriteImageLoadedEvent = 60;

// A new sprite from the file, URI or URL; -1 on failure (the slot is taken back).
// For a URL the new index comes back at once and the sprite stays empty until
// its response arrives; with `placeholder` an answer other than 200 gives it
// the stand-in picture of Sprite_MakePlaceholder instead.
int32_t Sprite_Add(const char* path, int32_t frames, bool precise, bool removeBack, bool smooth, bool extra,
                   int32_t xOrigin, int32_t yOrigin, bool placeholder = false);
// Loads the file or URI into an existing slot (a URL fills it later and answers
// false now). False for an index outside the table or anything unreadable.
bool Sprite_Replace(int32_t index, const char* path, int32_t frames, bool precise, bool removeBack, bool smooth,
                    bool extra, int32_t xOrigin, int32_t yOrigin);
// As Sprite_Add with the image's alpha kept, always ending in the Image Loaded
// event: status 0 built, -3 nothing to read (a missing file, a data URI, a
// sprite deleted before its URL answered), -4 unreadable (or no image from the
// URL), -5 undecodable. -1 (slot taken back) when it failed at once.
// A skeleton (".json" beside its ".atlas") is read off the main thread: the new
// index comes back at once, the sprite stays empty until the event.
int32_t Sprite_AddExt(const char* path, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch);
// The end of an asynchronous skeleton load (main thread): status 0 gives the
// skeleton (taken over) to the sprite, unless the sprite went meanwhile (then -3);
// -3 nothing to read (the slot is taken back), -5 unreadable; then the event.
class CSkeletonSprite;
void Sprite_FinishSkeletonLoad(int32_t index, const char* path, CSkeletonSprite* skeleton, int32_t xOrigin,
                               int32_t yOrigin, int32_t status);

// For native extensions that fetch an image themselves: a new empty slot (its
// index written out) and the load record (i32 index, frames, x origin, y
// origin, flags: 1 precise, 2 remove background, 4 smooth) that their HTTP
// request carries with Sprite_OnHttpImage as its result and
// Sprite_FreeHttpRecord as its cleanup.
void* Sprite_NewForExtension(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames, int32_t flags);
// Builds the Image Loaded map of a finished request and, for a 200 answer with
// a body, decodes it into the record's sprite; returns the event kind.
int32_t Sprite_OnHttpImage(HTTP_REQ_CONTEXT* request, void* record, int32_t* mapIndex);
void Sprite_FreeHttpRecord(HTTP_REQ_CONTEXT* request);

// Fills the slot with the stand-in picture of a sprite that could not be
// fetched: a 64 x 64 frame holding a filled circle in the current draw colour,
// origin 0, 0. The index, or -1 when the slot is empty or nothing can be drawn.
int32_t Sprite_MakePlaceholder(int32_t index);
