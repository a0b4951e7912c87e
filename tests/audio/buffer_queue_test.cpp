// Buffer queues between a decoder and a source, and their pool.
#include "audio_fixture.h"
#include "runtime/audio/stream/buffer_queue.h"
#include "runtime/audio/stream/buffer_queue_pool.h"

using namespace audiotest;

namespace {

class BufferQueueTest : public AudioContextTest {};

TEST_F(BufferQueueTest, NewQueueHasBothBlocksFreeInOrder) {
  BufferQueue q(nullptr);
  EXPECT_EQ(q.FreeList(), (std::deque<AudioDataBuffer*>{q.Block(0), q.Block(1)}));
  EXPECT_TRUE(q.ReadyList().empty());
  EXPECT_TRUE(qkalIsBuffer(q.Block(0)->GetBufferId()));
  EXPECT_NE(q.Block(0)->GetBufferId(), q.Block(1)->GetBufferId());
}

// Closing the consumer side stops new blocks going out, but a block the decoder already holds must
// still find its way home. Submitting it then skips the ready list and puts it back on the free
// list with its 10 written bytes reset to 0.
TEST_F(BufferQueueTest, ConsumerDoneStopsHandingOutBlocks) {
  BufferQueue q(nullptr);
  AudioDataBuffer* block = q.AcquireFreeBuffer();
  q.SetFlags(BufferQueue::kConsumerDone);
  EXPECT_EQ(q.AcquireFreeBuffer(), nullptr);
  block->Advance(10);
  q.SubmitBuffer(block);
  EXPECT_TRUE(q.ReadyList().empty());
  EXPECT_EQ(q.FreeList().size(), 2u);
  EXPECT_EQ(block->GetUsedBytes(), 0u);
}

TEST_F(BufferQueueTest, BlocksCirculateByBufferId) {
  BufferQueue q(nullptr), other(nullptr);
  AudioDataBuffer* a = q.AcquireFreeBuffer();
  q.SubmitBuffer(a);
  EXPECT_EQ(q.PopReadyBuffer(), a);
  other.ReturnBufferById(a->GetBufferId());  // not its block: nothing happens
  EXPECT_EQ(other.FreeList().size(), 2u);
  q.ReturnBufferById(a->GetBufferId());
  EXPECT_EQ(q.FreeList().back(), a);
  AudioDataBuffer* b = q.AcquireFreeBuffer();
  q.SubmitBuffer(b);
  // Takes back blocks that were submitted but never popped, so b is free again without a consumer
  // having seen it.
  q.RecycleReadyBuffers();
  EXPECT_TRUE(q.ReadyList().empty());
  EXPECT_EQ(q.FreeList().size(), 2u);
}

// Either side may finish first, so both orders run. One block is still out when the second bit is
// set, yet the returned queue has both blocks free and its flags cleared, ready for the next user.
// A second return would show as 65 free.
TEST_F(BufferQueueTest, BothDoneBitsReturnTheQueueToThePoolOnce) {
  for (int order = 0; order < 2; ++order) {
    BufferQueuePool pool;
    BufferQueue* q = pool.Acquire();
    EXPECT_EQ(pool.FreeCount(), 63u);
    q->AcquireFreeBuffer();
    q->SetFlags(order == 0 ? BufferQueue::kDecoderDone : BufferQueue::kConsumerDone);
    q->SetFlags(order == 0 ? BufferQueue::kConsumerDone : BufferQueue::kDecoderDone);
    EXPECT_EQ(pool.FreeCount(), 64u);
    EXPECT_EQ(q->GetFlags(), 0);
    EXPECT_EQ(q->FreeList().size(), 2u);
  }
}

TEST_F(BufferQueueTest, PoolGrowsOnDemandAndResizes) {
  BufferQueuePool pool;
  std::vector<BufferQueue*> taken;
  // One more than the 64 queues a new pool holds, so the last Acquire has to make a queue.
  for (int i = 0; i < 65; ++i) taken.push_back(pool.Acquire());
  EXPECT_EQ(pool.OwnedCount(), 65u);
  for (BufferQueue* q : taken) pool.Release(q);
  EXPECT_EQ(pool.FreeCount(), 65u);
  taken[0]->SetFlags(BufferQueue::kConsumerDone);  // a queue left closed by a stopped voice
  pool.Resize(16);
  EXPECT_EQ(pool.OwnedCount(), 16u);
  EXPECT_EQ(pool.FreeCount(), 16u);
  EXPECT_EQ(taken[0]->GetFlags(), 0);
}

TEST_F(BufferQueueTest, StreamingSourceDrainsTheQueueAndHandsBlocksBack) {
  BufferQueue q(nullptr);
  int32_t s = NewSource();
  // Heard at its gain on both sides, so the output equals the sample values with no panning
  // factor.
  qkalSourcei(s, 0xE000, 1);
  qkalSourcei(s, 0x1027, 0x1029);
  qkalSourcePointer(s, 0x102B, &q);
  for (float value : {0.25f, 0.5f}) {
    AudioDataBuffer* block = q.AcquireFreeBuffer();
    // Mono 4-byte samples at the device's own 48 kHz: 100 samples fill 400 bytes and give 100
    // output frames.
    block->SetFormat(48000, 1, 4);
    block->AddSegment(0, 0);
    for (int i = 0; i < 100; ++i) std::memcpy(block->GetWritePointer() + 4 * i, &value, 4);
    block->Advance(400);
    q.SubmitBuffer(block);
  }
  q.SetFlags(BufferQueue::kEndOfData);
  qkalSourcePlay(s);
  // The two blocks cover frames 0 to 199, so the last 50 of the 250 are silent. Output is
  // interleaved stereo, hence the doubled indexes: frame 99 ends the first block and frame 100
  // starts the second.
  std::vector<float> out = Render(250);
  EXPECT_FLOAT_EQ(out[2 * 99], 0.25f);
  EXPECT_FLOAT_EQ(out[2 * 100], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 200], 0.0f);
  EXPECT_EQ(Source(s)->state, 0x1014);
  EXPECT_EQ(q.FreeList().size(), 2u);
  EXPECT_TRUE(q.GetFlags() & BufferQueue::kConsumerDone);
}

}  // namespace
