// One entry to the page decoders (PNG, GIF, JPEG, qoif, qoz2), on the calling
// thread or as a job on the job manager's workers.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes by the data's first bytes. `flag`: halving by the texture scale for PNG,
// transparent-edge fill for GIF, ignored otherwise. Pixels (free with
// Image_FreePixels) or null with width and height -1.
uint8_t* Image_Decode(const void* data, size_t length, int32_t* width, int32_t* height, bool flag);
void Image_FreePixels(uint8_t* pixels);

// Called on the worker with the pixels (the callee owns them; null when decoding
// failed, with -1 and -1) and the user data.
using DecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user);

// Queue one decode job; true when queued, with its job id in *job when asked
// (-1 there otherwise). Null data, zero size or no callback refuse. The data is
// read, never freed, and must outlive the job. A job the job manager drops
// before it ran (cancelled, or its worker stopped) reports to its callback as a
// failed decode, so every queued job reports exactly once.
bool PNG_QueueDecode(const void* data, size_t length, DecodeCallback callback, void* user, int32_t taskToken,
                     bool halve, int64_t* job = nullptr);
bool JPEG_QueueDecode(const void* data, size_t length, DecodeCallback callback, void* user, int32_t taskToken,
                      bool flag, int64_t* job = nullptr);
bool GIF_QueueDecode(const void* data, size_t length, DecodeCallback callback, void* user, int32_t taskToken,
                     bool fillEdges, int64_t* job = nullptr);
bool QOIF_QueueDecode(const void* data, size_t length, DecodeCallback callback, void* user, int32_t taskToken,
                      bool flag, int64_t* job = nullptr);

// Test seam: called on the worker at the start of every decode job with its
// input (null: none).
using DecodeJobHook = void (*)(const void* data, size_t length);
void Image_SetDecodeJobHook(DecodeJobHook hook);
