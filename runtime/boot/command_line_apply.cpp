#include "runtime/boot/command_line_apply.h"

#include "runtime/audio/audio.h"
#include "runtime/builtins/store_flag.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/debugger_start.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/input/input_frames.h"
#include "runtime/io/dll_binding.h"
#include "runtime/net/network_settings.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/frame.h"
#include "runtime/value/gc.h"

void Boot_ApplyCommandLine() {
  const CommandLineSettings& c = g_CommandLine;
  g_ExtensionCallsDisabled = c.extensionCallsDisabled;
  g_IO_Record = c.record;
  g_IO_Playback = c.playback;
  g_IO_RecordFileName = c.recordFile;
  g_IO_NoDirectInput = c.noDirectInput;
  g_NoAudio = c.noAudio;
  OverlayFlags = c.debugOverlayFlags[0];
  OverlayCollapsedFlags = c.debugOverlayFlags[1];
  // The game header can add the store flag; the pre-scan decides per game.
  g_StoreFlag = c.storeFlag;
  g_GR_IntelClearWorkaround = c.intelWorkaround;
  g_GR_IntelWorkaround = c.intelWorkaround;
  g_NetworkDebug = c.networkDebug;
  g_ProfileDumpFile = c.profileDumpFile;
  g_ProfileDumpCount = c.profileDumpCount;
  g_SleepMargin = c.sleepMarginSet ? c.sleepMargin : kRunDefaultSleepMargin;
  Debug_ApplyCommandLine();
  if (c.headless) {
    // No full collection at shutdown and no collector at all without a head.
    g_GCHeadless = true;
    GC_Enable(false);
  }
}
