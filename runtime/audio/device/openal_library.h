// The system OpenAL library, loaded at run time. Only the calls the output and
// capture devices make are bound; handles are opaque. Loading fails (and the
// devices fall back) when the library or one of its symbols is missing.
#pragma once

#include <cstdint>

struct OpenALLibrary {
  void* (*alcOpenDevice)(const char* name);
  void* (*alcCreateContext)(void* device, const int* attributes);
  char (*alcMakeContextCurrent)(void* context);
  void (*alcDestroyContext)(void* context);
  char (*alcCloseDevice)(void* device);
  const char* (*alcGetString)(void* device, int parameter);
  void (*alcGetIntegerv)(void* device, int parameter, int size, int* out);
  void* (*alcCaptureOpenDevice)(const char* name, unsigned frequency, int format, int bufferSize);
  char (*alcCaptureCloseDevice)(void* device);
  void (*alcCaptureStart)(void* device);
  void (*alcCaptureStop)(void* device);
  void (*alcCaptureSamples)(void* device, void* buffer, int samples);
  int (*alGetError)();
  void (*alGenBuffers)(int count, unsigned* ids);
  void (*alDeleteBuffers)(int count, const unsigned* ids);
  void (*alGenSources)(int count, unsigned* ids);
  void (*alDeleteSources)(int count, const unsigned* ids);
  void (*alBufferData)(unsigned buffer, int format, const void* data, int size, int frequency);
  void (*alSourceQueueBuffers)(unsigned source, int count, const unsigned* ids);
  void (*alSourceUnqueueBuffers)(unsigned source, int count, unsigned* ids);
  void (*alGetSourcei)(unsigned source, int parameter, int* out);
  void (*alSourcePlay)(unsigned source);
  void (*alSourceStop)(unsigned source);
};

// The bound library, loading it on first use; null when it cannot be loaded.
const OpenALLibrary* OpenAL_Get();
// The file name tried (default "libopenal.so.1"); a change takes effect at the next
// load, so a test can make the library missing.
void OpenAL_SetLibraryName(const char* name);
void OpenAL_Unload();
