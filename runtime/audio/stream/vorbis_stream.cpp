/*
 * Decodes Ogg Vorbis through Tremor, pulling encoded bytes from memory or from an opened file by
 * way of callbacks and writing 16-bit frames into audio blocks. Opening hands a callback table and
 * its data source to the decoder; ReadInfo then checks the stream and records its length, and from
 * there Read and Seek move the decoder and m_position together. A decoder is held from a
 * successful open until Close, Fail or the destructor clears it. Memory streams open at once,
 * while file streams wait for a file system callback. GetInfo and DecodeAll are one-shot uses of
 * the same steps.
 */
#include "runtime/audio/stream/vorbis_stream.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "runtime/audio/al/audio_data_buffer.h"
#include "runtime/audio/host/qkal_host.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/host/stream_file.h"

namespace {

// ov_callbacks is filled by position: read, seek, close, tell. This table expects the stream
// itself as data source and the next one an AudioFile, so a table must go with its own kind of
// pointer: the callbacks cast without checking.
constexpr ov_callbacks kMemoryCallbacks{VorbisMemoryStream::ReadCallback, VorbisMemoryStream::SeekCallback,
                                        VorbisMemoryStream::CloseCallback, VorbisMemoryStream::TellCallback};
constexpr ov_callbacks kFileCallbacks{VorbisFileStream::ReadCallback, VorbisFileStream::SeekCallback,
                                      VorbisFileStream::CloseCallback, VorbisFileStream::TellCallback};

// The largest whole-sound decode: an AL buffer's byte size is a 32-bit count.
constexpr int64_t kMaxDecodedBytes = INT32_MAX;

}  // namespace

// The constructors and the destructor are defined here because unique_ptr needs the complete
// OggVorbis_File type, which the header only declares.
VorbisStream::VorbisStream() = default;
VorbisStream::VorbisStream(const void* data, int64_t size) : CompressedAudioStream(data, size) {}

// For a file stream this also closes the file. The derived part is already gone by now, which
// works because neither close callback touches the stream object.
VorbisStream::~VorbisStream() { ClearDecoder(); }

void VorbisStream::ClearDecoder() {
  if (!m_decoder) return;
  // ov_clear frees what the decoder allocated and calls the close callback; deleting the struct
  // alone would do neither.
  ov_clear(m_decoder.get());
  m_decoder.reset();
}

const char* VorbisStream::ErrorText(int code) {
  switch (code) {
    case -1: return "The call returned a 'false' status.\n";
    case -2: return "Reached end of file.\n";
    // clang-format off
    case -3: return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by recapture, or a corrupt page)\n";
    // clang-format on
    case -128: return "A read from media returned an error.\n";
    case -129: return "Internal logic fault; indicates a bug or heap/stack corruption.\n";
    case -130: return "The bitstream makes use of a feature not implemented in this library version.\n";
    case -131: return "Invalid argument value.\n";
    case -132: return "Bitstream/page/packet is not Vorbis data.\n";
    case -133: return "Invalid Vorbis bitstream header.\n";
    case -134: return "Vorbis version mismatch.\n";
    case -135: return "Packet data submitted to vorbis_synthesis is not audio data.\n";
    case -136: return "Invalid packet submitted to vorbis_synthesis.\n";
    case -137: return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n";
    case -138: return "Bitstream is not seekable.\n";
    default: return "Unknown error code.\n";
  }
}

void VorbisStream::ReadInfo(AudioStreamInfo* out, VorbisStream* stream) {
  ReadDecoderInfo(stream ? stream->m_decoder.get() : nullptr, out, stream);
}

// The checks run in order and stop at the first failure, so out may be left partly filled. With a
// stream, report calls Fail, which clears the decoder that vf points to; each failure must
// therefore return at once and not touch vf or info again.
void VorbisStream::ReadDecoderInfo(OggVorbis_File* vf, AudioStreamInfo* out, VorbisStream* stream) {
  auto report = [stream](const char* message) {
    if (stream)
      stream->Fail(message);
    else
      QkAL_Log(2, "%s", message);
  };
  const vorbis_info* info = vf ? ov_info(vf, -1) : nullptr;
  if (!info) return report("Failed to retrieve vorbis info\n");
  // A rate past the 32-bit field would wrap into a wrong (even negative) rate.
  out->sampleRate = int32_t(std::clamp<long>(info->rate, INT32_MIN, INT32_MAX));
  if (info->rate < 1 || info->rate > INT32_MAX) return report("Sample rate was invalid\n");
  out->channels = info->channels;
  if (out->channels < 1) return report("Number of channels was invalid\n");
  // Link -1 asks for the total over all chained links. Both totals give OV_EINVAL when the source
  // cannot seek, so such a source is refused here.
  int64_t encoded = ov_raw_total(vf, -1);
  if (encoded == OV_EINVAL) return report("Failed to read the length of the encoded stream\n");
  if (encoded < 1) return report("Encoded stream contained no data\n");
  int64_t decoded = ov_pcm_total(vf, -1);
  if (decoded == OV_EINVAL) return report("Failed to read the length of the decoded stream\n");
  if (decoded < 1) return report("Decoded stream contained no data\n");
  // 441000 frames at 44100 Hz give 10.0 seconds. The rate was checked to be at least 1 above, so
  // the division is defined.
  out->duration = double(decoded) / double(out->sampleRate);
  if (stream) {
    stream->m_sourceSize = encoded;
    stream->m_length = decoded;
    stream->m_loopEnd = decoded;
  }
}

void VorbisStream::Close() {
  ClearDecoder();
  m_state.store(kClosed);
}

void VorbisStream::Fail(const char* text) {
  // The text is copied first, so a caller may pass a string that clearing the decoder or assigning
  // m_error would change.
  std::string message = text;
  ClearDecoder();
  m_error = message;
  m_state.store(kFailed);
}

// Reads whole frames only: a block whose free space is smaller than one frame is
// full (a frame size that does not divide the block must not read as the end).
void VorbisStream::Read(AudioDataBuffer* block) {
  if (!m_decoder) return;
  const int64_t frameBytes = int64_t(m_info.channels) * 2;
  block->SetFormat(m_info.sampleRate, m_info.channels, 2);
  // Ties the block's next free frame to a stream position. With 4096 bytes of stereo already used,
  // the segment starts at block frame 1024.
  block->AddSegment(int64_t(block->GetUsedBytes()) / frameBytes, m_position);
  for (;;) {
    int64_t frames = int64_t(block->GetFreeBytes()) / frameBytes;
    if (frames <= 0) return;
    // Stops the request at the loop end so no frame past it is written: at position 900 with the
    // loop end at 1000, 400 free frames become a request for 100.
    if (m_looping && IsInLoop()) frames = std::min(frames, m_loopEnd - m_position);
    // ov_read takes an int length, so the request is capped at the largest whole number of frames
    // that fits: 2147483644 bytes for stereo.
    int bytes = int(std::min<int64_t>(frames * frameBytes, INT_MAX / frameBytes * frameBytes));
    // ov_read may return far less than was asked, often a single packet's worth, hence the
    // surrounding loop.
    long r = ov_read(m_decoder.get(), reinterpret_cast<char*>(block->GetWritePointer()), bytes, nullptr);
    if (r == 0) {
      // The decoder is kept at the end, so Seek can still move an ended stream.
      m_state.store(kEnded);
      return;
    }
    if (r < 0) return Fail(ErrorText(int(r)));
    const int64_t before = m_position, end = m_loopEnd;
    block->Advance(uint64_t(r));
    m_position = ov_pcm_tell(m_decoder.get());
    // Only a read that crosses the loop end jumps back. A stream already placed past the loop end
    // plays on to the end of the sound.
    if (before < end && m_looping && m_position >= m_loopEnd) {
      int rc = ov_pcm_seek(m_decoder.get(), m_loopStart);
      if (rc != 0) return Fail(ErrorText(rc));
      m_position = ov_pcm_tell(m_decoder.get());
      // The jump breaks the run of consecutive positions, so a new segment records where in the
      // block the loop start begins.
      block->AddSegment(int64_t(block->GetUsedBytes()) / frameBytes, m_position);
    }
  }
}

void VorbisStream::Seek(double seconds) {
  if (!m_decoder) return;
  // Truncates toward zero and stays a double until the range is checked, because converting an
  // out-of-range double to an integer is undefined. NaN fails both range comparisons and also
  // becomes -1.
  const double target = std::trunc(double(m_info.sampleRate) * seconds);
  if (target == double(m_position)) return;
  // Outside the 64-bit frame range the decoder is asked for -1, which it refuses.
  int64_t frame = target >= -9.2e18 && target <= 9.2e18 ? int64_t(target) : -1;
  int rc = ov_pcm_seek(m_decoder.get(), frame);
  // The decoder refuses a frame below 0 or past the total, so such a time fails the stream and
  // drops its decoder.
  if (rc != 0) return Fail(ErrorText(rc));
  m_position = ov_pcm_tell(m_decoder.get());
  UpdateEndState();
}

// ---- memory streams ----------------------------------------------------------

size_t VorbisMemoryStream::ReadCallback(void* destination, size_t size, size_t count, void* source) {
  auto* s = static_cast<VorbisMemoryStream*>(source);
  int64_t left = std::max<int64_t>(s->m_dataSize - s->m_memoryCursor, 0);
  // With 10 bytes left, a request for 64 copies 10 and the next call returns 0, which the decoder
  // takes as the end. The result counts bytes; that equals the item count because the decoder
  // reads with an item size of 1.
  size_t n = std::min<size_t>(size * count, size_t(left));
  if (n > 0) std::memcpy(destination, static_cast<const uint8_t*>(s->m_source) + s->m_memoryCursor, n);
  s->m_memoryCursor += int64_t(n);
  return n;
}

int VorbisMemoryStream::SeekCallback(void* source, int64_t offset, int whence) {
  auto* s = static_cast<VorbisMemoryStream*>(source);
  int64_t cursor;
  switch (whence) {
    case SEEK_SET: cursor = offset; break;
    case SEEK_CUR: cursor = s->m_memoryCursor + offset; break;
    case SEEK_END: cursor = s->m_dataSize + offset; break;
    default: return -1;
  }
  // The position just after the last byte is valid. Anything beyond parks the cursor at the nearer
  // end and reports failure: for 100 bytes, SEEK_SET 101 leaves 100 and returns -1, while SEEK_END
  // -20 gives 80.
  if (cursor > s->m_dataSize) {
    s->m_memoryCursor = s->m_dataSize;
    return -1;
  }
  if (cursor < 0) {
    s->m_memoryCursor = 0;
    return -1;
  }
  s->m_memoryCursor = cursor;
  return 0;
}

int VorbisMemoryStream::CloseCallback(void*) { return 0; }
long VorbisMemoryStream::TellCallback(void* source) { return long(static_cast<VorbisMemoryStream*>(source)->m_memoryCursor); }

void VorbisMemoryStream::Open() {
  m_state.store(kOpening);
  m_memoryCursor = 0;
  auto decoder = std::make_unique<OggVorbis_File>();
  int rc = ov_open_callbacks(this, decoder.get(), nullptr, 0, kMemoryCallbacks);
  if (rc != 0) return Fail(ErrorText(rc));
  // The decoder is stored only after a successful open, as ov_open_callbacks has already cleaned
  // up a failed one.
  m_decoder = std::move(decoder);
  // Set before ReadInfo, whose Fail must have the last word on the state.
  m_state.store(kOpen);
  ReadInfo(&m_info, this);
}

// Out is written only when the stream opened and passed the checks; otherwise it keeps its old
// values.
void VorbisMemoryStream::GetInfo(const void* data, int64_t size, AudioStreamInfo* out) {
  VorbisMemoryStream stream(data, size);
  stream.Open();
  if (stream.GetState() == kOpen) {
    *out = stream.m_info;
    stream.Close();
  } else {
    QkAL_Log(2, "%s", stream.GetError().c_str());
  }
}

AudioDataBuffer* VorbisMemoryStream::DecodeAll(const void* data, int64_t size) {
  VorbisMemoryStream stream(data, size);
  stream.Open();
  if (stream.GetState() != kOpen) {
    QkAL_Log(2, "%s", stream.GetError().c_str());
    return nullptr;
  }
  // A damaged last page can claim any length; a sound that cannot fit one AL
  // buffer is refused before anything is allocated.
  const int64_t channels = stream.m_info.channels, length = stream.m_length;
  // Dividing the limit avoids overflow in the product: stereo allows 536870911 frames. ReadInfo
  // has already ensured at least one channel.
  if (length > kMaxDecodedBytes / (channels * 2)) {
    QkAL_Log(2, "Error: Decoded sound is too large (%lld frames of %lld channels)\n", (long long)length,
             (long long)channels);
    return nullptr;
  }
  // Nor can the data give more than half a long block of frames per packet, and
  // every packet takes at least one byte of it: a longer claim is damage.
  const int blockSize = vorbis_info_blocksize(ov_info(stream.m_decoder.get(), -1), 1);
  // 8192 is the largest block size Vorbis allows, so an unusable value falls back to half of that,
  // the most permissive limit.
  const int64_t framesPerPacket = blockSize > 0 && blockSize <= 8192 ? blockSize / 2 : 4096;
  const int64_t encoded = stream.m_sourceSize;
  // Rounds the packet count up: 10000 frames at 1024 per packet need 10 packets, hence at least 10
  // encoded bytes.
  if (encoded <= 0 || (length + framesPerPacket - 1) / framesPerPacket > encoded) {
    QkAL_Log(2, "Error: The sound claims %lld frames, more than its %lld bytes of data can hold\n",
             (long long)length, (long long)encoded);
    return nullptr;
  }
  const uint64_t capacity = uint64_t(channels * length * 2);
  auto* memory = static_cast<uint8_t*>(QkAL_Alloc(capacity));
  if (memory == nullptr) {
    QkAL_Log(2, "Error: No memory for a decoded sound of %llu bytes\n", (unsigned long long)capacity);
    return nullptr;
  }
  auto* block = new AudioDataBuffer(memory, capacity, -1);
  // The block has room for exactly the claimed frames, so a full decode stops on a full block and
  // the state stays kOpen.
  stream.Read(block);
  if (stream.GetState() == kFailed) {
    QkAL_Log(2, "%s", stream.GetError().c_str());
    // Memory and block are released separately, the same pair a caller must release after a
    // success.
    QkAL_Free(memory);
    delete block;
    return nullptr;
  }
  // A short decode is only warned about; the block is still returned, with its unused bytes
  // counted as free.
  if (block->GetFreeBytes() != 0 || stream.GetPosition() != stream.GetLength())
    QkAL_Log(3, "Warning: Memory stream did not finish where expected\n");
  stream.Close();
  return block;
}

// ---- file streams --------------------------------------------------------------

size_t VorbisFileStream::ReadCallback(void* destination, size_t size, size_t count, void* file) {
  return AudioStreamFile_Read(destination, size, count, static_cast<AudioFile*>(file));
}
int VorbisFileStream::SeekCallback(void* file, int64_t offset, int whence) {
  return AudioStreamFile_Seek(static_cast<AudioFile*>(file), long(offset), whence);
}
int VorbisFileStream::CloseCallback(void* file) { return AudioStreamFile_Close(static_cast<AudioFile*>(file)); }
long VorbisFileStream::TellCallback(void* file) { return AudioStreamFile_Tell(static_cast<AudioFile*>(file)); }

void VorbisFileStream::Open() {
  m_state.store(kOpening);
  // The raw this pointer goes to the callbacks, so the stream must stay alive until one of them
  // has run.
  QkAL_OpenStreamFile(m_path.c_str(), this, OnFileOpened, OnFileOpenFailed);
}

QkALResult VorbisFileStream::OnFileOpened(AudioFile* file, void* user) {
  auto* self = static_cast<VorbisFileStream*>(user);
  auto decoder = std::make_unique<OggVorbis_File>();
  int rc = ov_open_callbacks(file, decoder.get(), nullptr, 0, kFileCallbacks);
  if (rc != 0) {
    // A failed ov_open_callbacks does not call the close callback, so the file is closed by hand.
    // After a success ov_clear closes it.
    AudioStreamFile_Close(file);
    self->Fail(ErrorText(rc));
    return Failed;
  }
  self->m_decoder = std::move(decoder);
  self->m_source = file;
  self->m_state.store(kOpen);
  ReadInfo(&self->m_info, self);
  return Ok;
}

QkALResult VorbisFileStream::OnFileOpenFailed(void* user) {
  static_cast<VorbisFileStream*>(user)->Fail("Failed to open file stream\n");
  return Failed;
}

namespace {
QkALResult OnInfoFileOpened(AudioFile* file, void* user) {
  OggVorbis_File decoder;
  int rc = ov_open_callbacks(file, &decoder, nullptr, 0, kFileCallbacks);
  if (rc != 0) {
    AudioStreamFile_Close(file);
    QkAL_Log(2, "Error: Failed to open file stream: %s\n", VorbisStream::ErrorText(rc));
    return Failed;
  }
  // With no stream, a failed check is only logged and the decoder stays valid, so ov_clear below
  // runs either way and closes the file too.
  VorbisStream::ReadDecoderInfo(&decoder, static_cast<AudioStreamInfo*>(user), nullptr);
  ov_clear(&decoder);
  return Ok;
}
QkALResult OnInfoFileOpenFailed(void*) {
  QkAL_Log(2, "Error: Failed to open file stream\n");
  return Failed;
}
}  // namespace

void VorbisFileStream::GetInfo(const char* path, AudioStreamInfo* out) {
  // Out is passed on as the callback's user pointer and must stay valid until the open completes.
  QkAL_OpenStreamFile(path, out, OnInfoFileOpened, OnInfoFileOpenFailed);
}
