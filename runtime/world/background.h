// Backgrounds: the tile sets tilemaps draw from, read from the BGND chunk. Each
// holds its image (a texture page entry of the data file, or a texture of its
// own), the tile grid and the animation frames of every tile. The table maps an
// index to its background and name; slots beyond the data file's count may be
// added at run time and put back or deleted when texture groups unload.
//
// Errors: lookups with a bad index answer null, false, -1 or "<undefined>"; a
// damaged BGND record is reported on the console and leaves its slot empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBitmap32;
struct ChunkBudget;
struct TPageEntry;

// What tilemap animation, drawing and collision read of a tile set.
struct TilesetAnimation {
  int32_t frameCount = 0;     // animation frames per tile
  int64_t frameTimeUs = 0;    // microseconds per frame
  const TPageEntry* entry = nullptr;  // the image on its page (game data), or null
  int32_t textureId = -1;             // the image as a whole texture when there is no entry
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t tileWidth = 0, tileHeight = 0;
  int32_t borderX = 0, borderY = 0;
  uint32_t columns = 1;
  int32_t tileCount = 0;
  const uint32_t* tileFrames = nullptr;  // tileCount x frameCount tile ids (game data)
  int32_t spriteIndex = -1;              // the sprite whose frames give the tiles' collision shapes
};

class CBackground : public TilesetAnimation {
 public:
  CBackground() = default;
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  // Fills the background from a BGND record lying inside the block; false when
  // the record or its frame table runs past the block, or when `budget` cannot
  // pay for them (a damaged file may name one record many times).
  bool LoadFromChunk(const uint8_t* block, size_t blockSize, uint32_t recordOffset, ChunkBudget& budget);
  // The entry when there is one, else the texture id (what texture handles hold).
  const void* GetTexturePageEntry() const;
  // A part of the image drawn by the back end's general draw: through the entry
  // when there is one, else the texture id; the rotation in degrees.
  bool DrawPart(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top, float width, float height,
                float x, float y, float xScale, float yScale, float degrees, float alpha) const;
  int32_t GetWidth() const { return imageWidth; }
  int32_t GetHeight() const { return imageHeight; }
  // The texture id becomes a texture of the bitmap (-1 without one), made
  // resident at once when the background is preloaded.
  void CreateTexture();
  void FreeTexture();
  // Without an entry from the game data: an entry of its own covering the
  // whole bitmap on the texture (none without a bitmap).
  void MakeWholeImageEntry();
  // Takes the image the background's own texture is made from (may be null).
  void SetBitmap(CBitmap32* bitmap);
  const CBitmap32* GetBitmap() const { return m_bitmap; }

  bool transparent = false, smooth = false, preload = false;
  int32_t separatorX = 0, separatorY = 0;

 private:
  // Everything the background owns: bitmap, entry, texture, frame copy.
  void Release();

  CBitmap32* m_bitmap = nullptr;
  TPageEntry* m_ownedEntry = nullptr;  // `entry` when the background made it
  uint32_t* m_ownedFrames = nullptr;   // the frame table, when the record is not word-aligned
};

void Background_ResetTable();
bool BGND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
int32_t Background_Count();
int32_t Background_GetLoadedCount();
bool Background_Exists(int32_t index);
CBackground* Background_Get(int32_t index);
const char* Background_GetName(int32_t index);
// Lowest index of an existing background with exactly that name; -1.
int32_t Background_Find(const char* name);
// Appends every existing index, ascending.
void Background_CollectIds(std::vector<int32_t>& out);
// Puts the background the data file made back into its slot (below the loaded count).
void Background_RestoreLoaded(int32_t index);
bool Background_Delete(int32_t index);
// A run-time texture group that held the tile set is deleted: the data file's
// comes back, one made at run time is deleted.
void Background_ReleaseFromGroup(int32_t index);
// Puts a new empty background into a slot, growing the table (run-time tile
// sets, tests). The name may be null ("__newbackground" and the index).
CBackground* Background_Put(int32_t index, const char* name);
// Start-up, once graphics run: every background's own texture and, without an
// entry from the game data, its whole-image entry.
void Tileset_InitTextures();
// Shutdown: every background and name freed.
void Background_Shutdown();
