/*
 * Turns the running room into one byte block and rebuilds the room from such a block, which lets a
 * session return to an earlier frame and run it again. Saving, loading and the printed summary
 * each walk the same layout by hand, so a field added in one place must be added at the same
 * position in the others. The loader reads from both ends: header and instances from the front,
 * input block and generator state from a tail whose size comes from the glue's input buffer.
 * Output blocks made here come from new[] and are released through FreeBuffer. The process-wide
 * glue state is defined here too.
 */
#include "runtime/rollback/glue/kw_session_listener.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/platform/random.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/rollback_session.h"
#include "runtime/rollback/glue/state_diff.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/rollback/state/instance_section.h"
#include "runtime/rollback/state/rollback_serializer.h"
#include "runtime/script/code_error.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/sprite/sprite.h"
#include "runtime/script/error_context.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace Rollback {

GlueState g_Glue;

namespace {

// The struct goes into a state as raw bytes, so another size would move the start of the tail that
// LoadGameState counts back from the end.
static_assert(sizeof(RandomState) == 72, "the generator state is saved as 72 bytes");

// Made with new[] to match the delete[] in FreeBuffer; a zero length still gets a block of one
// byte.
uint8_t* CopyBlock(const uint8_t* bytes, size_t length) {
  auto* block = new uint8_t[length > 0 ? length : 1];
  if (length > 0) memcpy(block, bytes, length);
  return block;
}

// The id list {count, ids[count]}, checked against its byte size.
bool ParseIds(StateReader& in, const uint8_t* ids, int32_t idsSize, std::vector<int32_t>* out) {
  int32_t count = 0;
  if (idsSize < 4) return in.Fail("Saved state's id list is damaged: " + std::to_string(idsSize) + " bytes.");
  memcpy(&count, ids, 4);
  // Three ids need exactly 3 * 4 + 4 = 16 bytes. The product is taken in 64 bits because a count
  // of 1073741824 times 4 is 2^32, which cut to 32 bits would be 0 and pass for a list of 4 bytes.
  if (count < 0 || static_cast<int64_t>(count) * 4 + 4 != idsSize) {
    return in.Fail("Saved state's id list is damaged: " + std::to_string(count) + " ids in " +
                   std::to_string(idsSize) + " bytes.");
  }
  out->resize(static_cast<size_t>(count));
  if (count > 0) memcpy(out->data(), ids + 4, static_cast<size_t>(count) * 4);
  return true;
}

// The frame number is kept in three places that must agree; Rollback_AdvanceFrame updates the same
// three when it counts a frame.
void SetFrame(int64_t frame) {
  g_Glue.currentFrame = frame;
  g_RollbackCurrentFrame = frame;
  Run_SetRollbackFrame(frame);
}

}  // namespace

KwSessionListener* Rollback_Listener() {
  static KwSessionListener listener;
  return &listener;
}

// The outputs are cleared first, so a caller that gets false holds null pointers and has nothing
// to free.
bool KwSessionListener::SaveGameState(uint8_t** state, int32_t* length, uint8_t** ids, int32_t* idsSize) {
  *state = nullptr;
  *ids = nullptr;
  *length = 0;
  *idsSize = 0;
  StateWriter out;
  // States change little from frame to frame: the block is sized once from
  // the last one, with room to spare, and handed over as it is.
  out.Reserve(lastLength_ + lastLength_ / 8 + 1024);
  out.U64(static_cast<uint64_t>(g_Glue.currentFrame));
  out.S32(g_CurrentRoomIndex);
  const size_t sectionAt = out.Position();
  std::vector<int32_t> order;
  if (!Rollback_SerializeInstances(out, &order)) {
    // Its reader would refuse it halfway through the room: no state is kept.
    Code_Error("Rollback state not saved: values nest deeper than %d.", kMaxValueDepth);
    return false;
  }
  g_Glue.lastSectionBytes = static_cast<int32_t>(out.Position() - sectionAt);
  g_Glue.lastSectionInstances = static_cast<int32_t>(order.size());
  if (g_Glue.session != nullptr) {
    g_Glue.session->Stats().handleOwned[0] = g_Glue.lastSectionBytes;
    g_Glue.session->Stats().handleOwned[1] = g_Glue.lastSectionInstances;
  }
  // No length is written before the input block: the loader takes its size from the same buffer,
  // which must therefore be as large on loading as it was on saving.
  out.Raw(g_Glue.lastFrameInputs.data(), g_Glue.lastFrameInputs.size());
  RandomState random;
  Random_SaveState(&random);
  out.Raw(&random, sizeof random);

  // Sizes the next save: after a state of 8000 bytes the next one reserves 8000 + 1000 + 1024 =
  // 10024.
  lastLength_ = out.Position();
  *length = static_cast<int32_t>(out.Position());
  *state = out.Detach();
  const int32_t count = static_cast<int32_t>(order.size());
  // One slot more than there are ids, for the count in front. A room without managed instances
  // still yields a list, 4 bytes holding the count 0.
  auto* list = new uint8_t[(order.size() + 1) * 4];
  memcpy(list, &count, 4);
  if (count > 0) memcpy(list + 4, order.data(), order.size() * 4);
  *idsSize = static_cast<int32_t>((order.size() + 1) * 4);
  *ids = list;
  return true;
}

// Works in two ways. With an id list it stays in the current room, whatever room the state names,
// and hands the ids to the instance reader. Without one it switches to the state's room if needed
// and removes the managed instances before reading. The checks before SetFrame leave the room
// untouched when they refuse a state; a failure after it does not undo what was already changed.
bool KwSessionListener::LoadGameState(const uint8_t* state, int32_t length, const uint8_t* ids, int32_t idsSize) {
  StateReader in(state, state != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
  uint64_t frame = 0;
  int32_t room = 0;
  std::vector<int32_t> order;
  // With two players of 4 input bytes each the tail is 8 + 72 = 80 bytes.
  const size_t tail = g_Glue.lastFrameInputs.size() + sizeof(RandomState);
  bool ok = in.U64(&frame) && in.S32(&room) && (ids == nullptr || ParseIds(in, ids, idsSize, &order));
  // The input block and the generator state close every state: without room
  // for them the state is refused before the room is touched.
  if (ok && in.Remaining() < tail) ok = in.Fail("Saved state is damaged: it ends before its input block.");
  // The state stores the frame unsigned while the glue keeps it signed, so a larger value would
  // turn negative in the cast.
  if (ok && frame > static_cast<uint64_t>(INT64_MAX)) ok = in.Fail("Saved state is damaged: frame out of range.");
  const bool otherRoom = ok && ids == nullptr && room != g_CurrentRoomIndex;
  if (otherRoom && !Room_Exists(room)) {
    ok = in.Fail("Saved state is damaged: room " + std::to_string(room) + " does not exist.");
  }
  if (!ok) {
    Code_ErrorText(in.Error().c_str());
    return false;
  }
  // The room end and start events of the switch already see the state's frame.
  SetFrame(static_cast<int64_t>(frame));
  if (otherRoom) Room_Switch(room);
  // Comes after the switch, so that managed instances the new room brought along do not stay
  // beside the restored ones.
  if (ids == nullptr && g_RunRoom != nullptr) g_RunRoom->RemoveManagedInstances();
  // This reader ends where the tail begins, so a damaged section cannot take input bytes for
  // instances. A state of 1000 bytes with a tail of 80 leaves 1000 - 12 - 80 = 908 bytes for the
  // section.
  StateReader section(state + in.Position(), in.Remaining() - tail);
  // The section raises what it met itself.
  if (!Rollback_DeserializeInstances(section, ids != nullptr ? &order : nullptr)) return false;
  if (section.Remaining() != 0) {
    Code_ErrorText("Saved state is damaged: bytes follow its last instance.");
    return false;
  }
  const uint8_t* end = state + length - tail;
  std::copy(end, end + g_Glue.lastFrameInputs.size(), g_Glue.lastFrameInputs.begin());
  RandomState random;
  memcpy(&random, end + g_Glue.lastFrameInputs.size(), sizeof random);
  random.index &= 15;  // the generator indexes its 16 words with it
  Random_RestoreState(&random);
  return true;
}

bool KwSessionListener::CompressState(const uint8_t* bytes, uint32_t length, uint8_t** out, uint32_t* outLength) {
  *out = nullptr;
  *outLength = 0;
  if (bytes == nullptr || length == 0) return false;
  // compressBound gives the worst case, so the buffer cannot be too small. The variable goes in as
  // the capacity and comes back as the packed length.
  uLongf size = compressBound(length);
  std::vector<uint8_t> packed(size);
  if (compress(packed.data(), &size, bytes, length) != Z_OK || size == 0) return false;
  *out = CopyBlock(packed.data(), size);
  *outLength = static_cast<uint32_t>(size);
  return true;
}

bool KwSessionListener::DecompressState(const uint8_t* bytes, uint32_t length, uint8_t** out, uint32_t* outLength) {
  *out = nullptr;
  *outLength = 0;
  if (bytes == nullptr || length == 0) return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<uint8_t*>(bytes);
  z.avail_in = length;
  std::vector<uint8_t> plain;
  int result = Z_OK;
  // Grows step by step up to a limit, so a small hostile block cannot claim
  // all memory.
  while (result == Z_OK) {
    // The room doubles each round: 4096, 8192, 16384 and so on up to the limit. Resizing may move
    // the bytes, so next_out is set anew every time.
    size_t used = plain.size();
    if (used >= kMaxInflatedState) break;
    plain.resize(std::min<size_t>(kMaxInflatedState, std::max<size_t>(used * 2, 4096)));
    z.next_out = plain.data() + used;
    z.avail_out = static_cast<uInt>(plain.size() - used);
    result = inflate(&z, Z_NO_FLUSH);
    // Cuts the buffer back to the bytes really written, so that the next round appends right
    // behind them.
    plain.resize(z.total_out);
  }
  inflateEnd(&z);
  // Only a finished stream counts. One that breaks off early stops with an error code, and one
  // that hits the limit leaves the loop still at Z_OK; both are refused.
  if (result != Z_STREAM_END || plain.empty()) return false;
  *out = CopyBlock(plain.data(), plain.size());
  *outLength = static_cast<uint32_t>(plain.size());
  return true;
}

void KwSessionListener::LogGameState(const char*, const uint8_t* state, int32_t length) {
  g_Console->Output("--------------------------\n");
  Rollback_LogStateSummary(state, length);
  g_Console->Output("\n");
  for (int32_t i = 0; i < length; i++) {
    g_Console->Output("%02x ", state[i]);
    if ((i + 1) % 32 == 0) g_Console->Output("\n");
  }
  g_Console->Output("\n--------------------------\n");
}

// Leaves the running room alone by reading the instances into detached objects. On a damaged state
// it stops at the first part it cannot read and keeps what it has printed.
void Rollback_LogStateSummary(const uint8_t* state, int32_t length) {
  StateReader in(state, state != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
  uint64_t frame = 0;
  int32_t room = 0;
  in.U64(&frame);
  in.S32(&room);
  g_Console->Output("** state summary **\n");
  g_Console->Output("current frame: %d, current room: %d\n", static_cast<int32_t>(frame), room);
  g_Console->Output("size: %d bytes\n\n", length);
  // The detached instances go whatever reading raised.
  struct Detached {
    std::vector<CInstance*> list;
    ~Detached() {
      for (CInstance* i : list) delete i;
    }
  } instances;
  // Ok() also covers the two header reads above, whose results are not looked at there.
  if (!in.Ok() || !Rollback_ReadInstancesDetached(in, &instances.list)) return;
  g_Console->Output("number of instances: %d\n", static_cast<int32_t>(instances.list.size()));
  for (CInstance* i : instances.list) {
    g_Console->Output("- %s, x: %4f, y: %4f\n", Object_GetName(i->i_objindex), i->i_x, i->i_y);
  }
  g_Console->Output("\n");
  std::vector<uint8_t> inputs(g_Glue.lastFrameInputs.size());
  RandomState random{};
  if (!in.Raw(inputs.data(), inputs.size()) || !in.Raw(&random, sizeof random)) return;
  g_Console->Output("\ninput data:\n");
  for (uint8_t b : inputs) g_Console->Output("%02x ", b);
  g_Console->Output("\n");
  g_Console->Output("random state:\n");
  g_Console->Output("seed: %d\n", static_cast<int32_t>(random.seed));
  g_Console->Output("index: %d\n", static_cast<int32_t>(random.index));
  g_Console->Output("state: ");
  for (uint32_t w : random.words) g_Console->Output("%04x ", w);
  g_Console->Output("\n");
}

bool KwSessionListener::DiffGameStates(const uint8_t* a, int32_t lengthA, const uint8_t* b, int32_t lengthB) {
  StateDiff diff;
  diff.DiffStates(a, lengthA, b, lengthB);
  return true;
}

uint8_t* KwSessionListener::AllocateBuffer(uint32_t size) { return new uint8_t[size > 0 ? size : 1]; }

void KwSessionListener::FreeBuffer(uint8_t* block) { delete[] block; }

// The pointer is set when a game starts ticking and cleared by the reset, so without a game this
// reports that no frame was run.
bool KwSessionListener::AdvanceFrame() { return g_Glue.advanceFrame != nullptr && g_Glue.advanceFrame(); }

// Before the start, each entry in playerInstances needs player info and an avatar sprite that
// exists and is larger than 1 by 1 pixels. Once the game runs, a later change of avatar no longer
// matters.
bool KwSessionListener::CheckPlayersReady() {
  if (g_Glue.running) return true;
  for (const auto& [player, id] : g_Glue.playerInstances) {
    auto info = g_Glue.players.find(player);
    if (info == g_Glue.players.end()) return false;
    const CSprite* avatar = Sprite_Get(info->second.avatarSprite);
    if (avatar == nullptr || (avatar->width == 1 && avatar->height == 1)) return false;
  }
  return true;
}

}  // namespace Rollback
