/*
 * Feeds a voice's buffer queue from a Vorbis or WAV stream. The constructor creates the stream,
 * attaches the queue to the voice's AL source and posts the loop and seek settings; Start opens
 * the stream, CheckOpen polls the result, and Update applies messages and fills free buffers. The
 * stream's state drives the task's, and flags on the queue carry the end of data or of decoding
 * one way and the consumer's own end the other.
 */
#include "runtime/audio/engine/decode_task.h"

#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/stream/buffer_queue.h"
#include "runtime/audio/stream/vorbis_stream.h"
#include "runtime/audio/stream/wav_file_stream.h"

namespace {
// The caller owns the result. A sound that is not streamed is read as Vorbis from its memory
// block; a streamed one is Vorbis when compressed and WAV otherwise.
CompressedAudioStream* MakeStream(const SoundRecord* sound) {
  if (!sound->streamed) return new VorbisMemoryStream(sound->data, sound->dataSize);
  if (sound->compressed) return new VorbisFileStream(sound->filePath.c_str());
  return new WavFileStream(sound->filePath.c_str());
}
}  // namespace

DecodeTask::DecodeTask(const SoundRecord* sound, const AudioNoise* voice) : m_voiceId(voice->voiceId) {
  AudioEngine* engine = *AudioEngine_GetInstance();
  if (!engine) {
    m_state = kFailed;
    return;
  }
  m_queue = engine->AcquireBufferQueue();
  m_queue->NameBuffers(sound->name.c_str());
  m_stream.reset(MakeStream(sound));
  qkalSourcePointer(voice->SourceId(), al::kBufferQueue, m_queue);
  // The stream is not open yet, so these settings wait in m_messages until ProcessMessages finds
  // it playable.
  PostMessage(kSetLooping, voice->looping ? 1.0 : 0.0);
  PostMessage(kSetLoopStart, voice->loopStart);
  PostMessage(kSetLoopEnd, voice->loopEnd);
  // An offset of -1 with a start position of 2.5 seeks to 2.5. An offset of 0 posts nothing, as
  // the stream begins there anyway.
  if (voice->startOffset == -1.0f && sound->startPosition > 0.0f)
    PostMessage(kSeek, sound->startPosition);
  else if (voice->startOffset > 0.0f)
    PostMessage(kSeek, voice->startOffset);
}

DecodeTask::~DecodeTask() = default;
DecodeTask::DecodeTask(DecodeTask&&) noexcept = default;
DecodeTask& DecodeTask::operator=(DecodeTask&&) noexcept = default;

std::string DecodeTask::GetError() const { return m_stream ? m_stream->GetError() : "Stream was not created\n"; }

void DecodeTask::PostMessage(int32_t kind, double value) { m_messages.push_back({kind, value}); }

void DecodeTask::Start() {
  m_state = kOpening;
  if (m_stream) m_stream->Open();
}

// Any other stream state leaves the task as it is, to be asked again. On failure the queue is
// flagged as well, so its consumer does not wait for data.
void DecodeTask::CheckOpen() {
  if (!m_stream) return;
  int32_t s = m_stream->GetState();
  if (s == CompressedAudioStream::kOpen) {
    m_state = kDecoding;
  } else if (s == CompressedAudioStream::kFailed) {
    m_queue->SetFlags(BufferQueue::kDecoderDone);
    m_state = kFailed;
  }
}

void DecodeTask::ProcessMessages() {
  // Messages run in posting order, and the stream is tested before each one because kStop closes
  // it midway.
  while (!m_messages.empty() && m_stream->IsPlayable()) {
    PendingMessage m = m_messages.front();
    m_messages.pop_front();
    switch (m.kind) {
      case kSetLooping: m_stream->SetLooping(m.value != 0.0); break;
      case kSetLoopStart: m_stream->SetLoopStart(m.value); break;
      case kSetLoopEnd: m_stream->SetLoopEnd(m.value); break;
      case kSeek: m_stream->Seek(m.value); break;
      case kStop: m_stream->Close(); break;
      default: break;
    }
  }
}

// Messages go first so that a seek or loop change already counts for the blocks filled in the same
// call.
void DecodeTask::Update() {
  if (!m_stream) return;
  ProcessMessages();
  if (m_stream->IsPlayable() && (m_queue->GetFlags() & BufferQueue::kConsumerDone)) m_stream->Close();
  switch (m_stream->GetState()) {
    case CompressedAudioStream::kClosed:
      m_queue->SetFlags(BufferQueue::kDecoderDone);
      m_state = kFinished;
      break;
    case CompressedAudioStream::kOpen: Fill(); break;
    // The end of data does not finish the task: later updates still look at the messages and the
    // stream's state.
    case CompressedAudioStream::kEnded: m_queue->SetFlags(BufferQueue::kEndOfData); break;
    case CompressedAudioStream::kFailed:
      m_queue->SetFlags(BufferQueue::kDecoderDone);
      m_state = kFailed;
      break;
    default: break;
  }
}

void DecodeTask::Fill() {
  // An open stream has more to give, so an end mark left from before is withdrawn.
  m_queue->ClearEndOfData();
  // Each block taken is either submitted or returned on every path; one that was dropped would be
  // lost to the queue.
  while (AudioDataBuffer* block = m_queue->AcquireFreeBuffer()) {
    m_stream->Read(block);
    switch (m_stream->GetState()) {
      case CompressedAudioStream::kOpen:
        m_queue->ClearEndOfData();
        m_queue->SubmitBuffer(block);
        continue;
      case CompressedAudioStream::kEnded:
        // The read that reaches the end may still have delivered a tail: a block with 300 bytes is
        // played, an empty one goes back.
        if (block->GetUsedBytes() == 0)
          m_queue->ReturnFreeBuffer(block);
        else
          m_queue->SubmitBuffer(block);
        // Raised after the submit, so the end is not announced before the last block is in the
        // queue.
        m_queue->SetFlags(BufferQueue::kEndOfData);
        return;
      case CompressedAudioStream::kFailed:
        m_queue->ReturnFreeBuffer(block);
        m_queue->SetFlags(BufferQueue::kDecoderDone);
        m_state = kFailed;
        return;
      default:  // closed under the reader: nothing more to fill
        m_queue->ReturnFreeBuffer(block);
        return;
    }
  }
}
