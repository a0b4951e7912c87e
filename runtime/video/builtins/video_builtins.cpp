/*
 * Gives scripts control of a single video: opening tries the decoder classes in turn and creates
 * two surfaces, and each draw call then asks the streamer to upload into them and returns their
 * ids. The streamer pointer and the surface ids are shared state, set by open and reset together
 * by CloseVideo. Volume and looping are kept outside the streamer, so values set with nothing open
 * still reach the next video. Functions that use the streamer test the pointer first.
 */
#include "runtime/video/builtins/video_builtins.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/gfx/builtins/surface_builtins.h"
#include "runtime/gfx/surface.h"
#include "runtime/input/async_queue.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/script/arguments.h"
#include "runtime/video/video_streamer.h"

namespace {

constexpr int32_t kVideoAsyncEvent = 70;
constexpr int32_t kLumaPlane = 1;   // one 8-bit channel
constexpr int32_t kChromaPlane = 2; // two 8-bit channels
// Returned by video_open when it had to close an earlier video, and by video_close whether or not
// one was open.
constexpr double kClosedFirst = 99.0;
constexpr int32_t kPixelFormatNV12 = 23;  // FFmpeg's AV_PIX_FMT_NV12

std::unique_ptr<VideoStreamer> g_pVideoStreamer;
double g_VideoVolume = 1.0;
bool g_VideoLooping = false;
// Minus one means no surface; both ids are set and dropped together, so video_draw tests just this
// one.
int32_t g_VideoLumaSurface = -1;
int32_t g_VideoChromaSurface = -1;

// Resetting the ids with the streamer keeps a later video_draw from returning ids of freed
// surfaces.
void CloseVideo() {
  GR_Surface_Free(g_VideoLumaSurface, false);
  GR_Surface_Free(g_VideoChromaSurface, false);
  g_VideoLumaSurface = -1;
  g_VideoChromaSurface = -1;
  g_pVideoStreamer.reset();
}

// NaN fails the comparison and so becomes 0 as well; 2.5 gives 2500 and -1 gives 0.
double Milliseconds(double seconds) { return seconds >= 0 ? seconds * 1000.0 : 0.0; }

}  // namespace

void F_VideoOpen(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  std::string path;
  if (LoadSave_BundleFileExists(name)) {
    char bundled[1024] = {};
    LoadSave_GetBundlePath(bundled, name);
    path = bundled;
  } else {
    g_Console->Output("Unable to find file in bundle, passing to video open as-is\n");
    path.assign(name, strnlen(name, 1023));
  }
  double status = 0.0;
  if (g_pVideoStreamer != nullptr) {
    g_Console->Output("video_open: Video already open, closing\n");
    CloseVideo();
    status = kClosedFirst;
  }
  // The first class whose make returns without throwing wins. A throw skips the assignment, so the
  // pointer stays null and the next class is tried; the error text completes the line begun by
  // "Trying".
  for (const VideoStreamerClass& c : VideoStreamer_Classes()) {
    g_Console->Output("Trying %s... ", c.name);
    try {
      g_pVideoStreamer = c.make(path, kPixelFormatNV12, g_VideoLooping, g_VideoVolume);
      break;
    } catch (const std::exception& error) {
      g_Console->Output("%s\n", error.what());
    }
  }
  if (g_pVideoStreamer == nullptr) {
    g_Console->Output("video_open: Couldn't find a supported video codec\n");
    // Any earlier video is closed by now, so a failed open leaves none, and -1 takes the place of
    // the 99.
    Result_SetReal(result, -1.0);
    return;
  }
  g_Console->Output("OK\n");
  const int32_t w = g_pVideoStreamer->GetWidth();
  const int32_t h = g_pVideoStreamer->GetHeight();
  g_VideoLumaSurface = GR_Surface_CreateForVideo(w, h, -1, kLumaPlane);
  // NV12 stores one pair of colour samples for each 2 by 2 block of pixels, so a 1920 by 1080
  // video gets a 960 by 540 chroma surface.
  g_VideoChromaSurface = GR_Surface_CreateForVideo(w / 2, h / 2, -1, kChromaPlane);
  Async_PostEvent(CreateDsMap(1, "type", 0.0, "video_start"), kVideoAsyncEvent);
  Result_SetReal(result, status);
}

void F_VideoClose(RValue& result, CInstance*, CInstance*, int, RValue*) {
  if (g_pVideoStreamer == nullptr)
    g_Console->Output("video_close: No video open\n");
  else
    CloseVideo();
  Result_SetReal(result, kClosedFirst);
}

void F_VideoDraw(RValue& result, CInstance*, CInstance*, int, RValue*) {
  double status = 0.0;
  if (g_pVideoStreamer == nullptr) {
    status = -1.0;
  } else if (g_pVideoStreamer->IsFinished()) {
    status = -2.0;
  } else if (g_VideoLumaSurface == -1) {
    status = -3.0;
  } else {
    g_pVideoStreamer->UploadFrame(g_VideoLumaSurface, g_VideoChromaSurface);
  }
  // Built for the error statuses too, so a script can read slot 0 before using the surfaces. After
  // the end (-2) slots 1 and 2 still carry the ids, because finishing does not reset them; with
  // nothing open they are -1.
  ArrayRef* array = Array_NewValue(&result, 3);
  if (array == nullptr) return;
  RValue item;
  RValue_SetReal(&item, status);
  ArrayRef_StoreCopy(array, 0, &item);
  RValue_SetRef(&item, kSurfaceRefTag, g_VideoLumaSurface);
  ArrayRef_StoreCopy(array, 1, &item);
  RValue_SetRef(&item, kSurfaceRefTag, g_VideoChromaSurface);
  ArrayRef_StoreCopy(array, 2, &item);
}

void F_VideoSetVolume(RValue&, CInstance*, CInstance*, int, RValue* args) {
  g_VideoVolume = QkGetReal(args, 0);
  if (g_pVideoStreamer != nullptr) g_pVideoStreamer->SetVolume(g_VideoVolume);
}

void F_VideoPause(RValue&, CInstance*, CInstance*, int, RValue*) {
  if (g_pVideoStreamer != nullptr) g_pVideoStreamer->Pause();
}

void F_VideoResume(RValue&, CInstance*, CInstance*, int, RValue*) {
  if (g_pVideoStreamer != nullptr) g_pVideoStreamer->Resume();
}

void F_VideoEnableLoop(RValue&, CInstance*, CInstance*, int, RValue* args) {
  g_VideoLooping = QkGetBool(args, 0);
  if (g_pVideoStreamer != nullptr) g_pVideoStreamer->SetLooping(g_VideoLooping);
}

void F_VideoSeekTo(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int64_t ms = QkGetInt64(args, 0);
  // Dividing as double keeps the fraction: 1500 gives 1.5 seconds, where integer division would
  // give 1.
  if (g_pVideoStreamer != nullptr) g_pVideoStreamer->SeekTo(ms < 0 ? 0.0 : double(ms) / 1000.0);
}

void F_VideoGetDuration(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetReal(result, g_pVideoStreamer != nullptr ? Milliseconds(g_pVideoStreamer->GetDuration()) : 0.0);
}

void F_VideoGetPosition(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetReal(result, g_pVideoStreamer != nullptr ? Milliseconds(g_pVideoStreamer->GetPosition()) : 0.0);
}

void F_VideoGetStatus(RValue& result, CInstance*, CInstance*, int, RValue*) {
  double status = 0.0;
  // 2 is playing and 3 is paused; 0 covers both no video and a finished one, since the end is
  // tested before the pause.
  if (g_pVideoStreamer != nullptr && !g_pVideoStreamer->IsFinished()) status = g_pVideoStreamer->IsPaused() ? 3.0 : 2.0;
  Result_SetReal(result, status);
}

void F_VideoGetFormat(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, 1.0); }

void F_VideoIsLooping(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetBool(result, g_VideoLooping); }

void F_VideoGetVolume(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, g_VideoVolume); }

void Video_RegisterBuiltins() {
  // The video rows close the "Orvo.." family's own table.
  static const BuiltinFunction kVideoFunctions[] = {
      {"video_open", F_VideoOpen, 1},
      {"video_close", F_VideoClose, 0},
      {"video_draw", F_VideoDraw, 0},
      {"video_set_volume", F_VideoSetVolume, 1},
      {"video_pause", F_VideoPause, 0},
      {"video_resume", F_VideoResume, 0},
      {"video_enable_loop", F_VideoEnableLoop, 1},
      {"video_seek_to", F_VideoSeekTo, 1},
      {"video_get_duration", F_VideoGetDuration, 0},
      {"video_get_position", F_VideoGetPosition, 0},
      {"video_get_status", F_VideoGetStatus, 0},
      {"video_get_format", F_VideoGetFormat, 0},
      {"video_is_looping", F_VideoIsLooping, 0},
      {"video_get_volume", F_VideoGetVolume, 0},
  };
  for (const BuiltinFunction& row : kVideoFunctions) Function_Add(row.name, row.function, row.argc, false);
}
