/*
 * Keeps the table of backgrounds and tilesets, indexed by id, and reads its first entries from the
 * game data's BGND chunk. Each slot holds the background in use and the one the data file made, so
 * that a replacement put in at run time can be undone. After loading, Tileset_InitTextures gives
 * each background its texture and, where the game data supplied no page entry, one covering the
 * whole bitmap. Loaded backgrounds point straight into the data block, which must therefore
 * outlive them.
 */
#include "runtime/world/background.h"

#include <cstdio>
#include <cstring>

#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"

namespace {

// The slot owns both objects, which are one and the same until a replacement is put in; loaded is
// null for a background made at run time. There is no destructor, so FreeSlot has to run before a
// slot is dropped.
struct Slot {
  CBackground* current = nullptr;
  CBackground* loaded = nullptr;  // what the data file made (kept to put back)
  char* name = nullptr;
};
std::vector<Slot> s_slots;
int32_t s_loadedCount = 0;

constexpr uint32_t kRecordHead = 24;  // name .. format version
constexpr uint32_t kRecordTiles = 72;  // with the tile fields

void FreeSlot(Slot& s) {
  // One object may stand in both fields and must be deleted once.
  if (s.loaded != s.current) delete s.loaded;
  delete s.current;
  EngineString_Free(s.name);
  s = Slot{};
}

}  // namespace

CBackground::~CBackground() { Release(); }

void CBackground::Release() {
  FreeTexture();
  delete m_bitmap;
  m_bitmap = nullptr;
  // Compared before the free below: an entry inside the game data is not ours and stays set.
  if (entry == m_ownedEntry) entry = nullptr;
  MemoryManager_free(m_ownedEntry);
  m_ownedEntry = nullptr;
  MemoryManager_free(m_ownedFrames);
  m_ownedFrames = nullptr;
  tileFrames = nullptr;
}

void CBackground::SetBitmap(CBitmap32* bitmap) {
  // Takes ownership of the bitmap. Setting the same one again must not delete it.
  if (bitmap == m_bitmap) return;
  delete m_bitmap;
  m_bitmap = bitmap;
}

void CBackground::CreateTexture() {
  FreeTexture();
  textureId = GR_Texture_CreateFromBitmap(m_bitmap);
  if (preload && textureId >= 0) GR_Texture_GetIfResident(textureId);
}

void CBackground::FreeTexture() {
  if (textureId >= 0) GR_Texture_Free(textureId);
  textureId = -1;
}

// Run after CreateTexture, because the entry stores textureId. A 256 by 128 bitmap gets source,
// target and frame sizes of 256 by 128, all at offset 0.
void CBackground::MakeWholeImageEntry() {
  if (entry != nullptr && entry != m_ownedEntry) return;  // the game data's
  if (entry == m_ownedEntry) entry = nullptr;
  MemoryManager_free(m_ownedEntry);
  m_ownedEntry = nullptr;
  if (m_bitmap == nullptr) return;
  m_ownedEntry = static_cast<TPageEntry*>(MemoryManager_calloc(1, sizeof(TPageEntry)));
  if (m_ownedEntry == nullptr) return;
  const auto w = int16_t(m_bitmap->GetWidth());
  const auto h = int16_t(m_bitmap->GetHeight());
  *m_ownedEntry = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(textureId)};
  entry = m_ownedEntry;
}

bool CBackground::LoadFromChunk(const uint8_t* block, size_t blockSize, uint32_t at, ChunkBudget& budget) {
  Release();
  // The sum is made in 64 bits: an offset of 0xFFFFFFF0 plus 24 would wrap to 8 in 32 bits and
  // pass.
  if (uint64_t(at) + kRecordHead > blockSize || !budget.Spend(kRecordHead)) return false;
  const uint8_t* rec = block + at;
  transparent = chunk_le::U32(rec, 4) != 0;
  smooth = chunk_le::U32(rec, 8) != 0;
  preload = chunk_le::U32(rec, 12) != 0;
  const uint32_t page = chunk_le::U32(rec, 16);
  // A page offset outside the block leaves entry null without failing the load.
  if (page != 0 && uint64_t(page) + sizeof(TPageEntry) <= blockSize) {
    entry = reinterpret_cast<const TPageEntry*>(block + page);
    imageWidth = entry->frameWidth;
    imageHeight = entry->frameHeight;
  }
  // Records below version 2 end after the head and carry no tile fields.
  if (chunk_le::U32(rec, 20) < 2) return true;
  if (uint64_t(at) + kRecordTiles > blockSize) return false;
  tileWidth = chunk_le::I32(rec, 24);
  tileHeight = chunk_le::I32(rec, 28);
  separatorX = chunk_le::I32(rec, 32);
  separatorY = chunk_le::I32(rec, 36);
  borderX = chunk_le::I32(rec, 40);
  borderY = chunk_le::I32(rec, 44);
  columns = chunk_le::U32(rec, 48);
  frameCount = chunk_le::I32(rec, 52);
  tileCount = chunk_le::I32(rec, 56);
  spriteIndex = chunk_le::I32(rec, 60);
  std::memcpy(&frameTimeUs, rec + 64, 8);
  // 100 tiles of 4 frames make 400 words, so 1600 bytes must follow the 72-byte record. Negative
  // counts become 0 here and are refused below. Even two counts of 2^31 - 1 give a byte total that
  // still fits in 64 bits.
  const uint64_t words = uint64_t(tileCount > 0 ? tileCount : 0) * uint64_t(frameCount > 0 ? frameCount : 0);
  if (tileCount < 0 || frameCount < 0 || uint64_t(at) + kRecordTiles + words * 4 > blockSize ||
      !budget.Spend(kRecordTiles - kRecordHead + words * 4)) {
    tileCount = 0;
    frameCount = 0;
    return false;
  }
  const uint8_t* frames = rec + kRecordTiles;
  // The table is used in place only when aligned for uint32_t.
  if (reinterpret_cast<uintptr_t>(frames) % alignof(uint32_t) == 0) {
    tileFrames = reinterpret_cast<const uint32_t*>(frames);
    return true;
  }
  // A record off the file's word grid: its frames are read from a copy.
  m_ownedFrames = static_cast<uint32_t*>(MemoryManager_calloc(words > 0 ? size_t(words) : 1, 4));
  // At least one word is asked for above, so null means a failed allocation and not an empty
  // table.
  if (m_ownedFrames == nullptr) return false;
  std::memcpy(m_ownedFrames, frames, size_t(words) * 4);
  tileFrames = m_ownedFrames;
  return true;
}

// Returns either a pointer to an entry or, without one, the texture id cast to a pointer; callers
// must tell the two apart and not dereference an id.
const void* CBackground::GetTexturePageEntry() const {
  if (entry != nullptr) return entry;
  return reinterpret_cast<const void*>(static_cast<intptr_t>(textureId));
}

bool CBackground::DrawPart(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top, float width,
                           float height, float x, float y, float xScale, float yScale, float degrees,
                           float alpha) const {
  const float radians = degrees * 3.1415927f / 180.0f;
  if (entry != nullptr) {
    return GR_TPE_Draw_General(const_cast<TPageEntry*>(entry), c1, c2, c3, c4, left, top, width, height, x, y, xScale,
                               yScale, radians, alpha);
  }
  return GR_Texture_Draw_General(textureId, c1, c2, c3, c4, left, top, width, height, x, y, xScale, yScale, radians,
                                 alpha);
}

void Background_ResetTable() {
  for (Slot& s : s_slots) FreeSlot(s);
  s_slots.clear();
  s_loadedCount = 0;
}

// Returns true even for a damaged chunk: bad records leave their slots empty, the others keep
// their index, and the damage is reported once at the end.
bool BGND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block) {
  const size_t blockSize = GameData_ChunkBlockSize(block, chunk, length);
  ChunkReader r{block, blockSize, chunk, length, "BGND"};
  Background_ResetTable();
  const uint32_t count = r.TableCount(0, 4);
  s_slots.resize(count);
  s_loadedCount = int32_t(count);
  // Records, frame tables and names may be named many times: each is paid for.
  ChunkBudget budget(length);
  ChunkBudget names = ChunkBudget::ForBlock(blockSize);
  for (uint32_t i = 0; i < count; ++i) {
    // The count takes the first 4 bytes, so the offset of record 2 is read at 4 + 8 = 12.
    const uint32_t at = r.U32(4 + 4ull * i);
    if (at == 0) continue;
    if (budget.bytes == 0) {
      r.damaged = true;
      break;
    }
    auto* b = new CBackground();
    // LoadFromChunk checks the record's bounds only later, so the name offset needs its own check.
    const uint32_t nameAt = uint64_t(at) + 4 <= blockSize ? chunk_le::U32(block + at, 0) : 0;
    const char* name = names.Text(block, blockSize, nameAt);
    // A missing name is allowed when its offset is 0 and becomes an empty one; a nonzero offset
    // that yields no text counts as damage.
    if ((name == nullptr && nameAt != 0) || !b->LoadFromChunk(block, blockSize, at, budget)) {
      delete b;
      r.damaged = true;
      continue;
    }
    s_slots[i] = Slot{b, b, EngineString_Dup(name != nullptr ? name : "", __FILE__, __LINE__)};
  }
  ChunkReader_ReportDamage(r);
  return true;
}

// Counts empty slots too, so an index below it still needs Background_Exists.
int32_t Background_Count() { return int32_t(s_slots.size()); }
int32_t Background_GetLoadedCount() { return s_loadedCount; }

bool Background_Exists(int32_t index) {
  return index >= 0 && index < Background_Count() && s_slots[size_t(index)].current != nullptr;
}

CBackground* Background_Get(int32_t index) { return Background_Exists(index) ? s_slots[size_t(index)].current : nullptr; }

const char* Background_GetName(int32_t index) {
  return Background_Exists(index) && s_slots[size_t(index)].name != nullptr ? s_slots[size_t(index)].name
                                                                             : "<undefined>";
}

// When names repeat, the lowest index wins.
int32_t Background_Find(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < s_slots.size(); ++i) {
    const Slot& s = s_slots[i];
    if (s.current != nullptr && s.name != nullptr && std::strcmp(s.name, name) == 0) return int32_t(i);
  }
  return -1;
}

void Background_CollectIds(std::vector<int32_t>& out) {
  for (size_t i = 0; i < s_slots.size(); ++i) {
    if (s_slots[i].current != nullptr) out.push_back(int32_t(i));
  }
}

void Background_RestoreLoaded(int32_t index) {
  if (index < 0 || index >= s_loadedCount) return;
  Slot& s = s_slots[size_t(index)];
  if (s.current != s.loaded) delete s.current;
  s.current = s.loaded;
}

void Background_ReleaseFromGroup(int32_t index) {
  // With 10 loaded backgrounds, index 3 goes back to its loaded state and index 12 is deleted. A
  // negative index takes the first branch, where Background_RestoreLoaded ignores it.
  if (index < s_loadedCount) {
    Background_RestoreLoaded(index);
  } else {
    Background_Delete(index);
  }
}

bool Background_Delete(int32_t index) {
  if (!Background_Exists(index)) return false;
  Slot& s = s_slots[size_t(index)];
  // Deleting the loaded object itself leaves nothing to restore; deleting a replacement keeps the
  // loaded one for Background_RestoreLoaded.
  if (s.loaded == s.current) s.loaded = nullptr;
  delete s.current;
  s.current = nullptr;
  EngineString_Free(s.name);
  s.name = nullptr;
  return true;
}

CBackground* Background_Put(int32_t index, const char* name) {
  if (index < 0) return nullptr;
  // Index 15 in a table of 12 grows it to 16 and leaves 12 to 14 empty. Growing can move the
  // slots, so the reference is taken afterwards.
  if (size_t(index) >= s_slots.size()) s_slots.resize(size_t(index) + 1);
  Slot& s = s_slots[size_t(index)];
  // The loaded object is kept for a later restore; an earlier replacement is dropped.
  if (s.current != s.loaded) delete s.current;
  EngineString_Free(s.name);
  // Declared outside the if because name may still point at it when it is duplicated below.
  char made[48];
  if (name == nullptr) {
    std::snprintf(made, sizeof made, "__newbackground%d", index);
    name = made;
  }
  s.current = new CBackground();
  s.name = EngineString_Dup(name, __FILE__, __LINE__);
  return s.current;
}

void Tileset_InitTextures() {
  for (Slot& s : s_slots) {
    if (s.current == nullptr) continue;
    s.current->CreateTexture();
    s.current->MakeWholeImageEntry();
  }
}

void Background_Shutdown() { Background_ResetTable(); }
