#include "runtime/audio/stream/wav_file_stream.h"

#include <algorithm>
#include <cmath>

#include "runtime/audio/al/audio_data_buffer.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/host/stream_file.h"

void WavFileStream::Open() {
  m_state.store(kOpening);
  QkAL_OpenStreamFile(m_path.c_str(), this, OnFileOpened, OnFileOpenFailed);
}

QkALResult WavFileStream::OnFileOpened(AudioFile* file, void* user) {
  auto* self = static_cast<WavFileStream*>(user);
  if (!self->m_reader.Open(file)) {
    AudioStreamFile_Close(file);
    self->Fail(self->m_reader.GetError().c_str());
    return Failed;
  }
  self->m_source = file;
  self->m_reader.GetInfo(&self->m_info, self);
  self->m_state.store(kOpen);
  return Ok;
}

QkALResult WavFileStream::OnFileOpenFailed(void* user) {
  static_cast<WavFileStream*>(user)->Fail("Failed to open file stream\n");
  return Failed;
}

void WavFileStream::Release() {
  if (m_reader.IsOpen()) m_reader.Close();
  m_source = nullptr;
}

void WavFileStream::Close() {
  Release();
  m_state.store(kClosed);
}

void WavFileStream::Fail(const char* text) {
  std::string message = text;  // the text may be the reader's own, which Release clears
  Release();
  m_error = message;
  m_state.store(kFailed);
}

int64_t WavFileStream::FilePositionFrames() {
  return (int64_t(m_reader.Tell()) - int64_t(m_reader.GetDataOffset())) / m_reader.GetBlockAlign();
}

// Reading stops at the end of the data chunk: bytes stored after it are not sound.
void WavFileStream::Read(AudioDataBuffer* block) {
  const int64_t frameBytes = m_reader.GetBlockAlign();
  block->SetFormat(m_info.sampleRate, m_info.channels, m_reader.GetBitsPerSample() / 8);
  block->AddSegment(int64_t(block->GetUsedBytes()) / frameBytes, m_position);
  for (;;) {
    int64_t frames = int64_t(block->GetFreeBytes()) / frameBytes;
    if (frames <= 0) return;
    if (m_looping && IsInLoop()) frames = std::min(frames, m_loopEnd - m_position);
    frames = std::min(frames, std::max<int64_t>(m_length - m_position, 0));
    size_t got = frames > 0 ? m_reader.Read(block->GetWritePointer(), 1, size_t(frames * frameBytes)) : 0;
    if (got == 0) {
      m_state.store(kEnded);
      return;
    }
    int64_t before = m_position;
    block->Advance(got - got % size_t(frameBytes));
    m_position = FilePositionFrames();
    if (before < m_loopEnd && m_looping && m_position >= m_loopEnd) {
      m_reader.Seek(long(m_reader.GetDataOffset() + m_loopStart * frameBytes), 0);
      m_position = FilePositionFrames();
      block->AddSegment(int64_t(block->GetUsedBytes()) / frameBytes, m_position);
    }
  }
}

// A time outside the sound is taken to its nearer end: before the first frame
// lie the header's bytes, which must not play as sound, and a wild time must not
// overflow the frame count. (Scripts reach here with any time they like.)
void WavFileStream::Seek(double seconds) {
  const double wanted = std::trunc(double(m_info.sampleRate) * seconds);
  const int64_t target = !(wanted > 0) ? 0 : wanted >= double(m_length) ? m_length : int64_t(wanted);
  if (target == m_position) return;
  m_reader.Seek(long(m_reader.GetDataOffset() + target * m_reader.GetBlockAlign()), 0);
  m_position = FilePositionFrames();
  UpdateEndState();
}

namespace {
QkALResult OnInfoFileOpened(AudioFile* file, void* user) {
  WavReader reader;
  if (!reader.Open(file)) {
    AudioStreamFile_Close(file);
    QkAL_Log(2, "Error: Failed to open file stream: %s\n", reader.GetError().c_str());
    return Failed;
  }
  reader.GetInfo(static_cast<AudioStreamInfo*>(user));
  reader.Close();
  return Ok;
}
QkALResult OnInfoFileOpenFailed(void*) {
  QkAL_Log(2, "Error: Failed to open file stream\n");
  return Failed;
}
}  // namespace

void WavFileStream::GetInfo(const char* path, AudioStreamInfo* out) {
  QkAL_OpenStreamFile(path, out, OnInfoFileOpened, OnInfoFileOpenFailed);
}
