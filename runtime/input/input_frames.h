// Command-line input frames: with "-record FILE" every step's keyboard and mouse
// step state is appended to a raw file, 5138 bytes a step; with "-playback FILE"
// each step takes its state from such a file instead of the live devices (both
// given: only playback). A file that cannot be opened leaves input live and
// records nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "-record" / "-playback": the mode flags and the one file name they share.
extern bool g_IO_Record;
extern bool g_IO_Playback;
extern std::string g_IO_RecordFileName;
// "-nodirectinput": accepted, nothing reads it.
extern bool g_IO_NoDirectInput;

constexpr size_t kInputFrameBytes = 5138;

// Opens the file the command line asked for (IO_Init); closes any left open.
void IO_OpenFrameFile();
void IO_CloseFrameFile();
// Playback: true when a playback file is open (a step is read from it, or
// nothing at its end, so the held levels stay and no edge is set); false when
// the step must take live input.
bool IO_ReadInputFrame();
// Recording: appends the step state and flushes.
void IO_WriteInputFrame();

// The step state as one frame, and back (the frame file's layout). Reading
// never leaves values a query could trip on: flags become 0 or 1, the text
// stops at its 1024th code point and code points that are not characters
// become U+FFFD.
void IO_EncodeFrame(uint8_t out[kInputFrameBytes]);
void IO_DecodeFrame(const uint8_t in[kInputFrameBytes]);
