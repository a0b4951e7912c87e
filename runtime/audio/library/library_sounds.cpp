// Audio assets (the game's sounds): creation from the game data's descriptions,
// their encoded data per audio group, and their preparation into AL buffers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/audio_data_buffer.h"
#include "runtime/audio/engine/audio_group_manager.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/host/qkal_host.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/library_common.h"
#include "runtime/audio/library/library_voices.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/audio/stream/vorbis_stream.h"

using qkal::Fail;

namespace {

constexpr const char* kNotInGroup = "An audio asset from the given audio group with the given index could not be found\n";

// Storage flags of a sound's kind code.
void ApplyKind(SoundRecord* s, int32_t kind) {
  // Kinds 1 to 100 are streamed, 102 stays compressed in memory, 103 is decoded when prepared and
  // 104 is hidden. A kind outside these, such as 0 or 101, sets no flag, so Prepare treats its
  // data as a wave image.
  if (kind >= 1 && kind <= 100) {
    s->streamed = true;
    s->compressed = true;
  } else if (kind == 102) {
    s->compressed = true;
  } else if (kind == 103) {
    s->decodeOnLoad = true;
  } else if (kind == 104) {
    s->hidden = true;
  }
}

// The AL buffer of a sound decoded whole, or 0.
int32_t DecodeMemoryStream(SoundRecord* s) {
  const char* op = "DecodeMemoryStream";
  QkAL_Log(4, "Decoding %s...\n", s->name.c_str());
  int32_t id = 0;
  qkalGenBuffers(1, &id);
  qkal::Check("Generating buffer", op);
  // The block describes the decoded samples. Null means that decoding failed, and the buffer made
  // above is deleted again so that it does not leak.
  AudioDataBuffer* block = VorbisMemoryStream::DecodeAll(s->data, s->dataSize);
  if (!block) {
    qkalDeleteBuffers(1, &id);
    return 0;
  }
  // If this succeeds, the samples stay with the AL buffer, which is why they are freed by hand
  // only in the refused case and Prepare flags the buffer as their owner.
  qkalBufferData(id, block->GetFormat(), block->GetData(), int32_t(block->GetUsedBytes()), block->GetSampleRate());
  // A buffer that refused the samples does not hold them: they are freed here.
  if (Audio_CheckALStep("Buffering data", qkal::kMainFile, op) != 0) {
    QkAL_Free(block->GetData());
    qkalDeleteBuffers(1, &id);
    id = 0;
  }
  // Frees just the description: the code relies on this delete leaving the samples alone, since
  // the buffer now uses them.
  delete block;
  return id;
}

}  // namespace

// ---- preparation ---------------------------------------------------------------------

void SoundRecord::Prepare() {
  // A streamed sound gets no buffer here, and a sound without data has nothing to prepare. Both
  // are left as they are.
  if (!encoded || streamed) return;
  uint32_t size = 0;
  // The data starts with its length in four bytes, in the machine's own byte order, and the
  // content follows. On a little-endian machine 10 27 00 00 means 10000 bytes. It is copied out
  // with memcpy because the pointer need not be aligned for a 32-bit read.
  std::memcpy(&size, encoded, 4);
  const uint8_t* bytes = encoded + 4;
  if (decodeOnLoad) {
    // Points into the encoded block without copying, so that block must stay in memory as long as
    // the record uses it. The compressed case below does the same.
    data = bytes;
    dataSize = size;
    alBuffer = DecodeMemoryStream(this);
    // Makes the buffer the owner of the decoded samples, which were allocated for it in
    // DecodeMemoryStream.
    qkalBufferSetOwnsData(alBuffer);
    qkal::Check("Flagging buffer", "Prepare");
  } else if (compressed) {
    // No buffer is made for a sound that stays compressed; only where its bytes lie and how many
    // there are is noted.
    data = bytes;
    dataSize = size;
  } else {
    // The wave case. An AL error or id 0 is logged, and alBuffer keeps its former value.
    int32_t id = Audio_CreateBufferFromWave(bytes, size);
    if (Audio_CheckALStep("Creating buffer from image", qkal::kMainFile, "Prepare") != 0 || id == 0)
      QkAL_Log(2, "Error: Failed to create AL buffer from file image\n");
    else
      alBuffer = id;
  }
}

void SoundRecord::DeleteALBuffer() {
  // Ids of 0 or below mean no buffer. AL is also asked whether it still knows the id, so one
  // already gone is not deleted twice.
  if (alBuffer > 0 && qkalIsBuffer(alBuffer)) {
    qkalDeleteBuffers(1, &alBuffer);
    qkal::Check("Deleting buffer", "FreeALBuffer");
  }
  // Reset even when AL no longer knew the id, so that a stale number cannot later match an
  // unrelated buffer.
  if (alBuffer > 0) alBuffer = -1;
}

// Clears what ties the record to the outside: buffer, queue voice and fade. The fade is known by
// the address of gain, so this must run before the record is destroyed, as QkAL_AudioFree and
// QkAL_Quit do.
void SoundRecord::FreeALBuffer() {
  DeleteALBuffer();
  queueVoice = nullptr;
  AudioGain_CancelFade(&gain);
}

// Does nothing for an unknown group. The sounds are found through the asset table, not through the
// group's own list.
void Audio_PrepareGroupAssets(int32_t groupId) {
  if (!AudioGroupManager::Get().Find(groupId)) return;
  for (auto& s : Audio_GetSoundTables().assets)
    if (s && s->groupId == groupId) s->Prepare();
}

// True when no active voice plays a sound of the group. Active voices without a sound record are
// not counted, and an unknown group is idle.
bool Audio_GroupIsIdle(int32_t groupId) {
  for (const AudioNoise* v : Audio_Library().voices) {
    if (!v->active) continue;
    const SoundRecord* s = v->GetSound();
    if (s && s->groupId == groupId) return false;
  }
  return true;
}

// ---- assets ------------------------------------------------------------------------------

QkALResult QkAL_AudioCreate(const QkAL_SoundDescription* d, int32_t* outId) {
  if (!d || !outId) return Fail(NullArgument, qkal::kNullArgument);
  // Filled in before the table is touched and held by a unique_ptr, so an early return frees it
  // and leaves the table unchanged.
  auto record = std::make_unique<SoundRecord>();
  record->name = d->name ? d->name : "";
  record->filePath = d->filePath ? d->filePath : "";
  record->gain.Set(0, d->gain);
  record->entryIndex = d->entryIndex;
  record->info.duration = d->duration;
  record->groupId = d->groupId;
  ApplyKind(record.get(), d->kind);

  AudioLibrary& lib = Audio_Library();
  std::vector<std::unique_ptr<SoundRecord>>& assets = Audio_GetSoundTables().assets;
  // Names and assets share their positions. The list is brought up to the table's length first,
  // because the search below reads assetNames at each free slot.
  if (lib.assetNames.size() < assets.size()) lib.assetNames.resize(assets.size());
  size_t index = assets.size();
  size_t& firstFree = Audio_GetSoundTables().firstFreeAsset;
  // Slots below firstFree are taken, so the search begins there. With five sounds and 1 and 3
  // freed, it is 1: the next sound takes 1 and sets it to 2, the one after passes 2 and takes 3.
  // The min covers a table that has been cleared since: 5 against size 0 starts at 0 and appends.
  for (size_t i = std::min(firstFree, assets.size()); i < assets.size(); ++i) {
    if (assets[i]) continue;
    // An empty slot that still has a name means that table and names are out of step, so the call
    // stops before changing either.
    if (!lib.assetNames[i].empty()) return Fail(Failed, "Audio index already contains asset data\n");
    index = i;
    break;
  }
  firstFree = index + 1;
  // Taken before the move, after which record is empty; the lines below still need the sound.
  SoundRecord* s = record.get();
  if (index == assets.size()) {
    assets.push_back(std::move(record));
    lib.assetNames.resize(assets.size());
  } else {
    assets[index] = std::move(record);
  }
  lib.assetNames[index] = s->name;
  // emplace does not replace an entry, so when two sounds share a name, the lookup keeps giving
  // the first one.
  lib.assetIndex.emplace(s->name, int32_t(index));
  // The group may not exist yet. QkAL_GroupCreate and QkAL_GroupCreateMany then add the sound when
  // they make it.
  if (AudioGroup* group = AudioGroupManager::Get().Find(s->groupId)) group->AddAsset(s);
  *outId = int32_t(index);
  return Ok;
}

namespace {

void SetEncoded(SoundRecord* s, const uint8_t* encoded) {
  // The old buffer was made from the old data, so it goes before the pointer changes. No new
  // buffer is made here: the sound needs Prepare again. The pointer is stored as given, so the
  // caller keeps the block alive.
  if (s->alBuffer > 0 && qkalIsBuffer(s->alBuffer)) {
    qkalDeleteBuffers(1, &s->alBuffer);
    qkal::Check("Deleting buffer", "FreeALBuffer");
    s->alBuffer = -1;
  }
  s->encoded = encoded;
}

}  // namespace

QkALResult QkAL_AudioSetData(int32_t groupId, int32_t entryIndex, const uint8_t* encoded) {
  // Group and entry number together name the sound, and the first match in table order is the one
  // that gets the data.
  for (auto& s : Audio_GetSoundTables().assets) {
    if (!s || s->groupId != groupId || s->entryIndex != entryIndex) continue;
    SetEncoded(s.get(), encoded);
    return Ok;
  }
  return Fail(NotFound, kNotInGroup);
}

void QkAL_AudioSetGroupData(int32_t groupId, const uint8_t* const* entries, int32_t count,
                            QkALResult (*report)(QkALResult)) {
  // Does for a whole group what QkAL_AudioSetData does for one entry, but walks the table once
  // instead of once per entry.
  if (count <= 0) return;
  // Each entry goes to the first sound (in table order) that names it.
  std::vector<bool> taken(size_t(count), false);
  for (auto& s : Audio_GetSoundTables().assets) {
    // Entry numbers outside 0 to count - 1 are skipped, because they index both taken and entries.
    if (!s || s->groupId != groupId || s->entryIndex < 0 || s->entryIndex >= count) continue;
    if (taken[size_t(s->entryIndex)]) continue;
    taken[size_t(s->entryIndex)] = true;
    SetEncoded(s.get(), entries[s->entryIndex]);
  }
  // Entries that no sound named are reported one by one after the others are set, so a gap does
  // not hold up the rest. With a null report they are passed over in silence.
  for (int32_t i = 0; i < count; ++i) {
    if (!taken[size_t(i)] && report != nullptr) report(Fail(NotFound, kNotInGroup));
  }
}

QkALResult QkAL_AudioGetIdFromName(const char* name, int32_t* outId) {
  if (!name || !outId) return Fail(NullArgument, qkal::kNullArgument);
  const auto& map = Audio_Library().assetIndex;
  auto it = map.find(name);
  if (it == map.end()) return Fail(InvalidValue, "Name did not map to an existing audio asset\n");
  *outId = it->second;
  return Ok;
}

QkALResult QkAL_AudioFree(int32_t id) {
  AudioLibrary& lib = Audio_Library();
  std::vector<std::unique_ptr<SoundRecord>>& assets = Audio_GetSoundTables().assets;
  // The id indexes both lists below, so the call refuses to go on if their lengths differ.
  if (lib.assetNames.size() != assets.size()) return Fail(Failed, "Number of audio assets was not as expected\n");
  if (id < 0 || size_t(id) >= assets.size() || !assets[size_t(id)]) return Fail(NotFound, qkal::kNoAsset);
  SoundRecord* s = assets[size_t(id)].get();
  AudioGroup* group = AudioGroupManager::Get().Find(s->groupId);
  if (!group) return Fail(Failed, "Audio asset's audio group could not be found\n");
  // Voices on this sound stop first: AL refuses to delete a buffer that a source still has
  // attached.
  for (AudioNoise* v : lib.voices)
    if (v->soundId == id) Audio_StopSoundNoise(v, true);
  // The group holds a plain pointer to the record, so it must let go before the record is
  // destroyed.
  group->RemoveAsset(s);
  s->FreeALBuffer();
  auto named = lib.assetIndex.find(s->name);
  // The name may belong to another sound that registered it first; the entry is erased only if it
  // leads to this id.
  if (named != lib.assetIndex.end() && named->second == id) lib.assetIndex.erase(named);
  lib.assetNames[size_t(id)].clear();
  // The slot is emptied, not erased from the vector, so the ids of the other sounds stay the same
  // and this one can be given out again.
  assets[size_t(id)].reset();
  size_t& firstFree = Audio_GetSoundTables().firstFreeAsset;
  // Keeps the rule that no free slot lies below firstFree: it moves down to a lower freed slot and
  // ignores a higher one.
  firstFree = std::min(firstFree, size_t(id));
  return Ok;
}

// ---- groups ----------------------------------------------------------------------------

namespace {
AudioGroupManager& Groups() { return AudioGroupManager::Get(); }

AudioGroup* FindGroup(int32_t id, QkALResult* failure) {
  AudioGroup* g = Groups().Find(id);
  if (!g) *failure = Fail(NotFound, "Index did not map to an existing audio group\n");
  return g;
}
}  // namespace

void QkAL_GroupCreateMany(const char* const* names, const char* const* fileNames, int32_t count, int32_t* outIds,
                          QkALResult (*report)(QkALResult)) {
  // Lowest and highest new id, taken from the first and last group made; this relies on ids rising
  // from one Create to the next.
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < count; ++i) {
    AudioGroup* group = Groups().Create(names[i] ? names[i] : "", fileNames[i] ? fileNames[i] : "");
    outIds[i] = group != nullptr ? group->GetId() : -1;
    // A group that fails gets -1 in outIds and the rest are still made. A return at the first
    // failure would leave later entries of outIds unwritten.
    if (group == nullptr) {
      if (report != nullptr) report(Fail(Failed, "Failed to create audio group\n"));
      continue;
    }
    if (first < 0) first = group->GetId();
    last = group->GetId();
  }
  if (first < 0) return;
  // The new groups take up the sounds already made for them, each in table order.
  for (auto& s : Audio_GetSoundTables().assets) {
    // The range test spares a lookup for sounds outside the new ids: with groups 4 to 6 made, a
    // sound of group 2 is skipped at once.
    if (!s || s->groupId < first || s->groupId > last) continue;
    if (AudioGroup* group = Groups().Find(s->groupId)) group->AddAsset(s.get());
  }
}

QkALResult QkAL_GroupCreate(const char* name, const char* fileName, int32_t* outId) {
  if (!outId) return Fail(NullArgument, qkal::kNullArgument);
  AudioGroup* group = Groups().Create(name ? name : "", fileName ? fileName : "");
  if (!group) return Fail(Failed, "Failed to create audio group\n");
  // Sounds may be created before their group, so the table is searched for those already naming
  // the new id.
  for (auto& s : Audio_GetSoundTables().assets)
    if (s && s->groupId == group->GetId()) group->AddAsset(s.get());
  *outId = group->GetId();
  return Ok;
}

QkALResult QkAL_GroupFree(int32_t id) {
  if (!Groups().Destroy(id)) return Fail(NotFound, "Index did not map to an existing audio group\n");
  return Ok;
}

// The data pointer is passed on to the group manager without being looked at here.
QkALResult QkAL_GroupLoad(int32_t id, void* data) {
  if (!Groups().Load(id, data)) return Fail(InvalidOperation, "Failed to load audio group\n");
  return Ok;
}

QkALResult QkAL_GroupUnload(int32_t id) {
  if (!Groups().Unload(id)) return Fail(InvalidOperation, "Failed to unload audio group\n");
  return Ok;
}

QkALResult QkAL_GroupGetState(int32_t id, int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  QkALResult failure = Ok;
  AudioGroup* g = FindGroup(id, &failure);
  if (!g) return failure;
  *out = g->GetState();
  return Ok;
}

// Makes no check of its own for an unknown group; the manager's figure is passed on with Ok.
QkALResult QkAL_GroupGetLoadProgress(int32_t id, double* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = Groups().GetLoadProgress(id);
  return Ok;
}

// An unknown group gives a null name with Ok, not an error, so callers test the pointer. The text
// is not copied for them and must not be used after the group is gone.
QkALResult QkAL_GroupGetName(int32_t id, const char** out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  const AudioGroup* g = Groups().Find(id);
  *out = g ? g->GetName().c_str() : nullptr;
  return Ok;
}

QkALResult QkAL_GroupGetFileName(int32_t id, const char** out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  const AudioGroup* g = Groups().Find(id);
  *out = g ? g->GetFileName().c_str() : nullptr;
  return Ok;
}

QkALResult QkAL_GroupGetCount(int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = int32_t(Groups().GetCount());
  return Ok;
}

QkALResult QkAL_GroupSetGain(int32_t id, int32_t milliseconds, float gain) {
  QkALResult failure = Ok;
  AudioGroup* g = FindGroup(id, &failure);
  if (!g) return failure;
  // Negative gains become 0. The comparison is false for NaN as well, so NaN also turns into 0.
  g->SetGain(milliseconds, gain > 0.0f ? gain : 0.0f);
  return Ok;
}

QkALResult QkAL_GroupGetGain(int32_t id, float* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  QkALResult failure = Ok;
  AudioGroup* g = FindGroup(id, &failure);
  if (!g) return failure;
  *out = g->GetGain();
  return Ok;
}

QkALResult QkAL_GroupGetNumAssets(int32_t id, int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  QkALResult failure = Ok;
  AudioGroup* g = FindGroup(id, &failure);
  if (!g) return failure;
  *out = int32_t(g->GetAssets().size());
  return Ok;
}

// Writes ids in table order, with no count returned and no error for an unknown group. The
// caller's array must hold all sounds of the group, a number it can get from
// QkAL_GroupGetNumAssets.
QkALResult QkAL_GroupGetAssetIds(int32_t id, int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  const auto& assets = Audio_GetSoundTables().assets;
  for (size_t i = 0; i < assets.size(); ++i)
    if (assets[i] && assets[i]->groupId == id) *out++ = int32_t(i);
  return Ok;
}

QkALResult QkAL_GroupStopAll(int32_t id) {
  for (AudioNoise* v : Audio_Library().voices) {
    if (!v->active) continue;
    const SoundRecord* s = v->GetSound();
    // Passes false where QkAL_AudioFree passes true: there the record is about to be destroyed,
    // while here the sounds live on.
    if (s && s->groupId == id) Audio_StopSoundNoise(v, false);
  }
  return Ok;
}

// Gives one group id per call; callers repeat it until NothingPending, which a negative id from
// the manager stands for.
QkALResult QkAL_GroupPopLoaded(int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  int32_t id = Groups().PopLoaded();
  if (id < 0) return NothingPending;
  *out = id;
  return Ok;
}

// Works like QkAL_GroupPopLoaded, but yields one released data pointer per call, with null from
// the manager meaning that none is left.
QkALResult QkAL_GroupPopEvent(void** out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  void* data = Groups().PopReleasedData();
  if (!data) return NothingPending;
  *out = data;
  return Ok;
}
