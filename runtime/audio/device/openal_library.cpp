/*
 * Loads the library and fills one static table of function pointers, trying once until the name is
 * set again. g_Loaded and g_Refused remember the outcome, and g_Lock guards them because render
 * and capture threads ask for the table as well as the code that opens devices.
 */
#include "runtime/audio/device/openal_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "runtime/audio/host/qkal_log.h"

namespace {

std::mutex g_Lock;
std::string g_Name = "libopenal.so.1";
void* g_Handle = nullptr;
OpenALLibrary g_Library;
bool g_Loaded = false;
bool g_Refused = false;  // reported once per library name

template <class F>
bool Bind(F& field, const char* symbol) {
  field = reinterpret_cast<F>(dlsym(g_Handle, symbol));
  if (!field) QkAL_Log(2, "Error: Cannot find symbol %s in %s\n", symbol, g_Name.c_str());
  return field != nullptr;
}

bool BindAll() {
  OpenALLibrary& l = g_Library;
  bool ok = true;
// Bind stands before ok, so the && never skips it and every missing symbol is logged, not just the
// first.
#define ORV_BIND(name) ok = Bind(l.name, #name) && ok
  ORV_BIND(alcOpenDevice);
  ORV_BIND(alcCreateContext);
  ORV_BIND(alcMakeContextCurrent);
  ORV_BIND(alcDestroyContext);
  ORV_BIND(alcCloseDevice);
  ORV_BIND(alcGetString);
  ORV_BIND(alcGetIntegerv);
  ORV_BIND(alcCaptureOpenDevice);
  ORV_BIND(alcCaptureCloseDevice);
  ORV_BIND(alcCaptureStart);
  ORV_BIND(alcCaptureStop);
  ORV_BIND(alcCaptureSamples);
  ORV_BIND(alGetError);
  ORV_BIND(alGenBuffers);
  ORV_BIND(alDeleteBuffers);
  ORV_BIND(alGenSources);
  ORV_BIND(alDeleteSources);
  ORV_BIND(alBufferData);
  ORV_BIND(alSourceQueueBuffers);
  ORV_BIND(alSourceUnqueueBuffers);
  ORV_BIND(alGetSourcei);
  ORV_BIND(alSourcePlay);
  ORV_BIND(alSourceStop);
#undef ORV_BIND
  return ok;
}

}  // namespace

const OpenALLibrary* OpenAL_Get() {
  std::lock_guard<std::mutex> hold(g_Lock);
  if (g_Loaded) return &g_Library;
  if (g_Refused) return nullptr;
  if (!g_Handle) g_Handle = dlopen(g_Name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!g_Handle) QkAL_Log(2, "Error: Cannot load %s - system OpenAL output not available\n", g_Name.c_str());
  g_Loaded = g_Handle && BindAll();
  // A failure is remembered too: later calls answer null at once, without another dlopen or
  // message, until the name is set again.
  g_Refused = !g_Loaded;
  return g_Loaded ? &g_Library : nullptr;
}

void OpenAL_SetLibraryName(const char* name) {
  std::lock_guard<std::mutex> hold(g_Lock);
  g_Name = name;
  g_Loaded = false;
  g_Refused = false;
  g_Handle = nullptr;  // the old library stays mapped: its threads may still run
}

// Nothing is unmapped; the next OpenAL_Get loads the default library again.
void OpenAL_Unload() { OpenAL_SetLibraryName("libopenal.so.1"); }
