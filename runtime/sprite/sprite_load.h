// Sprites loaded at run time from image files (save area first, then the
// bundle; a ".qks" file is vector artwork, a ".json" file a skeleton with its
// ".atlas"), "data:" URIs with base64 image bytes, and http(s) URLs. Files and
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

// A skeleton's file: a path longer than four characters ending in ".json",
// whatever the case.
bool Sprite_IsSkeletonPath(const char* path);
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
// sprite_add_ext: a new slot filled later through the texture loader's image
// requests (the file read and decoded on a worker, frames trimmed to their
// pixels, the image kept as one texture), which end in the Image Loaded event
// (status 0 built, -2 the sprite was deleted meanwhile, -3 no sprite to fill,
// -4 unreadable or no image from the URL, -5 undecodable, -6 refused). A file
// found nowhere (a data URI among them) or a ".qks" file that does not read
// posts its event at once (id -1, status -3 or -4) and gives -1. A ".json"
// skeleton is read with its atlas and pages off the main thread.
int32_t Sprite_AddExt(const char* path, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch);
// The image request of a file found at `resolved` for the slot.
bool Sprite_RequestAsyncLoad(int32_t index, const char* path, const char* resolved, int32_t frames, int32_t xOrigin,
                             int32_t yOrigin, bool prefetch);
// What the texture loader's image requests ask of sprites (installed at start):
// whether the target is there, and the target taking a decoded request (its
// frames and image, or its skeleton).
struct ImageLoadRequest;
bool Sprite_ImageTargetExists(int32_t target);
bool Sprite_FinishAsyncLoad(ImageLoadRequest* request);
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
