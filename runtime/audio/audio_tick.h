// The audio front end's periodic work: the frame tick, which runs the library's
// tick and turns what the library queued into asynchronous events (voices that
// ended, play-queue buffers handed back, audio groups loaded, recorded audio),
// the sub-tick after each event pass, and the start-up's audio status event.
#pragma once

// Asynchronous event numbers the audio front end posts.
enum : int {
  kAsyncEventAudioGroupLoad = 72,
  kAsyncEventAudioRecording = 73,
  kAsyncEventAudioPlayback = 74,
  kAsyncEventSystem = 75,
  kAsyncEventPlaybackEnded = 80,
};

void Audio_Tick();
void Audio_SubTick();
// Posts an event for every play-queue buffer the library handed back.
void Audio_GenerateQueueEvents();
// Posts the "audio_system_status" system event (once after the game started).
void Audio_PostSystemStatus();
