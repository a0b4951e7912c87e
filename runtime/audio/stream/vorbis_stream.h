// Ogg Vorbis streams over the integer Vorbis decoder: from bytes held in memory
// (a sound kept compressed in the game data) or from a file of the library's file
// system (a streamed sound). Decoded samples are 16-bit signed little-endian,
// interleaved by channel. The decoder state exists exactly while the stream is open
// or ended; a stream deleted in that state still clears it.
#pragma once

#include <memory>
#include <string>

#include "runtime/audio/engine/audio_file_system.h"
#include "runtime/audio/stream/compressed_audio_stream.h"

class AudioDataBuffer;
struct OggVorbis_File;

class VorbisStream : public CompressedAudioStream {
 public:
  ~VorbisStream() override;

  void Close() override;
  void Fail(const char* text) override;
  void Read(AudioDataBuffer* block) override;
  void Seek(double seconds) override;

  // The message for a decoder result code.
  static const char* ErrorText(int code);
  // Fills the rate and channels of out and, when every check passes, the duration;
  // with a stream also its source size, length and loop end. A failed check fails
  // the stream, or without one is logged as an error.
  static void ReadInfo(AudioStreamInfo* out, VorbisStream* stream);
  // The same over a decoder of the caller's (stream may be null).
  static void ReadDecoderInfo(OggVorbis_File* decoder, AudioStreamInfo* out, VorbisStream* stream);

 protected:
  VorbisStream();
  VorbisStream(const void* data, int64_t size);
  // Clears the decoder when the stream holds one (open or ended).
  void ClearDecoder();

  std::unique_ptr<OggVorbis_File> m_decoder;
};

class VorbisMemoryStream : public VorbisStream {
 public:
  // The data stays the caller's and must outlive the stream.
  VorbisMemoryStream(const void* data, int64_t size) : VorbisStream(data, size), m_dataSize(size) {}

  void Open() override;

  static void GetInfo(const void* data, int64_t size, AudioStreamInfo* out);
  // The whole sound decoded into a new block whose memory comes from the library
  // allocator (the caller frees both), or null with the reason logged.
  static AudioDataBuffer* DecodeAll(const void* data, int64_t size);

  // The decoder's callbacks over the stream's bytes (data source = the stream).
  static size_t ReadCallback(void* destination, size_t size, size_t count, void* stream);
  static int SeekCallback(void* stream, int64_t offset, int whence);
  static int CloseCallback(void* stream);
  static long TellCallback(void* stream);

 private:
  // The bytes the callbacks read: the source size becomes the encoded length the
  // decoder reports, which leaves out the stream's headers.
  int64_t m_dataSize;
};

class VorbisFileStream : public VorbisStream {
 public:
  explicit VorbisFileStream(const char* path) : m_path(path) {}

  void Open() override;

  // Out is filled when the file system completes the open (maybe later).
  static void GetInfo(const char* path, AudioStreamInfo* out);

  // The decoder's callbacks over an open file (data source = the AudioFile).
  static size_t ReadCallback(void* destination, size_t size, size_t count, void* file);
  static int SeekCallback(void* file, int64_t offset, int whence);
  static int CloseCallback(void* file);
  static long TellCallback(void* file);

 private:
  static QkALResult OnFileOpened(AudioFile* file, void* self);
  static QkALResult OnFileOpenFailed(void* self);

  std::string m_path;
};
