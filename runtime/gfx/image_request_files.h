// The multi-file states of an image request (see image_request.h), run by its
// step on the main thread with the loader's mutex held.
#pragma once

#include "runtime/gfx/image_request.h"

// State 2: fetch every file, then wait for them (state 3) on a job.
void ImageRequest_Fetch(ImageLoadRequest* request);
// State 4: decode the files that are images (state 5) under one task token.
void ImageRequest_Decode(ImageLoadRequest* request);
// Frees the texts, the files' bytes and their pixels the request still holds.
void ImageRequest_FreeFiles(ImageLoadRequest* request);
