// Sprites: the sprite resource (frames on texture pages, origin, bounding box,
// collision masks) and the sprite table that maps an index to its sprite and name.
//
// Errors: lookups with a bad index answer null, false, -1 or "<undefined>"; a
// damaged SPRT record is reported on the console and leaves its slot empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gfx/bitmap32.h"
#include "runtime/sprite/nine_slice.h"

struct ImageLoadRequest;
struct TPageEntry;
class IBitmap;
class IBitmapLoader;
class TBitmap;
struct VectorData;
struct VectorFrameObject;
struct VectorMatrix;
struct VectorShape;
class CInstance;
class CSkeletonSprite;
class CSkeletonInstance;
class Sprite_GCProxy;
class CSequence;
struct ChunkBudget;

// Where a SPRT record is read from: the game data block (records, texts and page
// entries lie anywhere in it), the chunk's budget for what the records make, and
// the record's name text.
struct SpriteRecordContext {
  const uint8_t* block;
  size_t blockSize;
  ChunkBudget* budget;
  const char* name;
};

// Sprite kinds and collision kinds.
enum : int32_t { SPRITE_KIND_BITMAP = 0, SPRITE_KIND_SWF = 1, SPRITE_KIND_SKELETON = 2, SPRITE_KIND_SVG = 3 };
enum : int32_t {
  SPRITE_COLLISION_RECT = 0,
  SPRITE_COLLISION_PRECISE = 1,
  SPRITE_COLLISION_ROTATED = 2,
  SPRITE_COLLISION_SKELETON = 3,
};
// Mask kinds of sprite_collision_mask.
enum : int32_t {
  MASK_KIND_PRECISE = 0,
  MASK_KIND_RECTANGLE = 1,
  MASK_KIND_ELLIPSE = 2,
  MASK_KIND_DIAMOND = 3,
  MASK_KIND_SKELETON = 4,
};
enum : int32_t { SPRITE_BBOX_AUTOMATIC = 0, SPRITE_BBOX_FULL_IMAGE = 1, SPRITE_BBOX_MANUAL = 2 };
// Texture format of frames made from raw texture data (magic 0x5CA1AB13).
constexpr int32_t kRawTextureFormat = 17;

// Where an instance puts a sprite frame in the room, for the mask tests.
struct MaskPlace {
  float x, y;
  float xscale, yscale;
  float angle;     // degrees, counter-clockwise
  float box[4];    // the instance's bounding box: left, top, right, bottom
};

// Pair tests of unscaled, unrotated frames compare mask rows a word at a time
// (on by default; off, every pair takes the per-pixel path the two are checked
// against).
extern bool g_SpriteMaskWordPath;

class CSprite {
 public:
  CSprite();
  ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  void Clear();

  // Attaches nine-slice settings (null detaches them). The collector owns the
  // struct: the sprite keeps it alive through its proxy while attached, and one
  // struct may serve several sprites.
  void SetNineSlice(CNineSliceData* settings);

  // The frame's page entry (frames wrap, negative ones too); null when none.
  TPageEntry* GetFrameTPE(int32_t frame) const;
  // Left, top, right, bottom of what a frame shows: its shape's or timeline
  // entry's bounds for vector kinds, its entry's placed area, else its bitmap's
  // opaque pixels; all 0 for a frame outside the sprite.
  void GetFrameBounds(int32_t frame, float out[4]) const;
  // The mask bits a frame tests against; null means the whole box is solid
  // (also when the box is not one a mask can be read over, or the mask held
  // was not laid over this box).
  const uint8_t* GetMaskData(int32_t frame) const;
  // Bytes per mask row and rows per mask, from the bounding box.
  uint32_t MaskRowBytes() const;
  uint32_t MaskRows() const;
  // One mask bit at frame pixel (x, y); floor rounds negative fractions down.
  // With nine-slice drawing in use the point is first moved to the frame pixel
  // the sprite shows there when drawn at the scales (a hidden or emptied cell
  // is never solid).
  bool TestMaskPixel(const uint8_t* mask, bool floor, float x, float y, float xscale = 1,
                     float yscale = 1) const;
  // The collision box scaled, relative to the position: left, top, right,
  // bottom, ordered (right and bottom past the last pixel). Nine-slice sprites
  // keep their insets' size.
  void GetScaledBBox(float xscale, float yscale, float out[4]) const;
  // The nine-slice step of TestMaskPixel; false when the spot shows nothing.
  bool NineSliceMaskPoint(float xscale, float yscale, float* x, float* y) const;
  void ComputeBoundingRadius();
  // Builds one mask over the bounding box: from the frame's pixels (ARGB, one
  // word per pixel, row length `width`) for the precise kind, whose alpha must
  // exceed `tolerance` (already shifted into the top byte); from the box's shape
  // for the others. A previous mask is joined in.
  void BuildShapeMask(const uint8_t* previous, std::vector<uint8_t>* mask, const uint32_t* pixels,
                      size_t pixelCount, int32_t maskKind, uint32_t tolerance) const;
  // Remakes the box (by mode) and the masks (by kind) of a bitmap sprite made at
  // run time; the frames' pixels are read back from their pages when the kind or
  // mode needs them. Sprites of the data file keep their stored masks. The
  // automatic box also trims the entries of frames the sprite keeps as bitmaps
  // to their visible pixels (CropOwnedEntries).
  // Each owned entry shrinks to its frame's pixels with any alpha (a frame with
  // none to one pixel at 0, 0); `pixels` holds every frame at the sprite's size.
  void CropOwnedEntries(const std::vector<std::vector<uint32_t>>& pixels);
  void SetCollisionMask(bool separate, int32_t bboxMode, float left, float top, float right, float bottom,
                        int32_t maskKind, uint32_t tolerance);

  // Mask tests of a placed frame; each is true at the first solid pixel it
  // shares with the shape. The plain forms sample pixel centres, the Inclusive
  // forms whole pixels of rounded positions.
  bool CollidePoint(int32_t frame, const MaskPlace& at, float px, float py) const;
  bool CollidePointInclusive(int32_t frame, const MaskPlace& at, float px, float py) const;
  bool CollideRectangle(int32_t frame, const MaskPlace& at, float x1, float y1, float x2, float y2) const;
  bool CollideRectangleInclusive(int32_t frame, const MaskPlace& at, float x1, float y1, float x2,
                                 float y2) const;
  bool CollideEllipse(int32_t frame, const MaskPlace& at, float x1, float y1, float x2, float y2) const;
  bool CollideLine(int32_t frame, const MaskPlace& at, float x1, float y1, float x2, float y2) const;
  bool CollideLineInclusive(int32_t frame, const MaskPlace& at, float x1, float y1, float x2, float y2) const;
  bool CollideSprite(int32_t frame, const MaskPlace& at, const CSprite* other, int32_t otherFrame,
                     const MaskPlace& otherAt) const;
  bool CollideSpriteInclusive(int32_t frame, const MaskPlace& at, const CSprite* other, int32_t otherFrame,
                              const MaskPlace& otherAt) const;

  // Drawing of a frame into the vertex batch; the frame wraps (floor rule), a
  // frame whose page is missing prints a message and draws nothing. Draw and
  // the simple forms are culled against the view frustum unless culling is off.
  void Draw(uint32_t colour, float subimage, float x, float y, float xscale, float yscale, float angle,
            float alpha) const;
  void DrawSimple(float subimage, float x, float y) const;
  void DrawInstance(CInstance* instance) const;
  void DrawSimpleInstance(CInstance* instance) const;
  void DrawStretched(uint32_t colour, float subimage, float x, float y, float width, float height,
                     float alpha) const;
  void DrawPart(uint32_t colour, float subimage, float left, float top, float width, float height, float x, float y,
                float xscale, float yscale, float alpha) const;
  void DrawPos(uint32_t colour, float subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
               float y4, float alpha) const;
  void DrawGeneral(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float subimage, float left, float top,
                   float width, float height, float x, float y, float xscale, float yscale, float angle,
                   float alpha) const;
  void DrawTiled(bool horizontal, bool vertical, uint32_t colour, float subimage, float x, float y, float xscale,
                 float yscale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha) const;
  // The frame a sub-image shows (floor, wrapped into the frame count).
  int32_t FrameOf(float subimage) const;
  // Nine-slice drawing in use (settings present and enabled).
  bool NineSliceActive() const { return nineSlice != nullptr && nineSlice->enabled; }

  // ---- frames made at run time (sprite_frames.cpp, sprite_edit.cpp) ----
  // Box recomputed from the frames by the bounding-box mode (manual keeps it).
  void ComputeBoundingBox();
  // Modes outside 0..2, and the current mode, are ignored.
  void SetBBoxMode(int32_t mode);
  // Manual mode only; a changed box remakes the masks.
  void SetManualBBox(float left, float top, float right, float bottom);
  // Remakes the precise masks from the frame bitmaps (none for other kinds).
  void BuildMasks();
  // After the box moved on a sprite without frame bitmaps: its masks (stored or
  // owned, laid over the box `before`) are laid again over the new box as owned
  // masks, pixels outside the old box clear.
  void RelayMasks(const float before[4]);
  // Frame textures (none for frames of the data file): from the frame bitmaps,
  // or with `rawUpload` from the encoded block the one raw frame points at
  // (a DDS or raw texture block, with `mipFlag` when its header counts levels).
  void CreateTextures(bool rawUpload = false, bool mipFlag = false);
  void FreeTextures();
  // One owned page entry per frame bitmap, covering its whole texture.
  void BuildOwnedEntries();
  // Image 0 of the loader cut into `count` frames side by side, the sprite
  // cleared first (its name and index kept).
  void LoadStrip(IBitmapLoader* loader, bool removeBack, bool smooth, int32_t count, bool keepAlpha);
  // One frame per image of a multi-frame loader, the sprite cleared first.
  void LoadFrames(IBitmapLoader* loader, bool removeBack, bool smooth);
  // Decoded RGBA pixels (rows from the top) as a loader: LoadFrames for several
  // images, else LoadStrip; then the frames' textures, entries, box and masks.
  void LoadFromPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t count, bool precise,
                      bool removeBack, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // PNG, GIF or JPEG bytes cut into frames; DDS and 0x5CA1AB13 data as one
  // frame whose texture decodes (or only measures) the block; false (sprite
  // untouched) for anything it cannot read.
  bool LoadFromImageData(const uint8_t* bytes, size_t length, int32_t count, bool precise, bool removeBack,
                         bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // A skeleton sprite from a ".json" file and the ".atlas" beside it; false
  // (sprite untouched) when it does not read.
  bool LoadSkeletonFile(const char* path);
  // Vector payloads (vector_load.cpp): the animation form and the shape-list
  // form read into the sprite (its vector data, size, frame count, masks and,
  // for a sprite not from a record, its box and origin). `error` gets the
  // reason of a refusal, `used` (when given) the bytes read, accepted or not.
  bool LoadVectorSWF(const uint8_t* payload, size_t length, int32_t originX, int32_t originY, std::string* error,
                     size_t* used = nullptr);
  bool LoadVectorSVG(const uint8_t* payload, size_t length, int32_t originX, int32_t originY, int32_t version,
                     std::string* error, size_t* used = nullptr);
  // The SPRT record at `record` (an offset into the block) read into this
  // sprite, cleared first; false when the record is damaged.
  bool LoadFromData(uint32_t record, const SpriteRecordContext& context);
  // The vector kinds' bounding radius about the origin (vector_load.cpp).
  void ComputeVectorBoundingRadius();
  // A ".qks" file (save area first, then the bundle) read as the animation
  // form; the sprite becomes a vector sprite when it reads.
  bool LoadVectorFile(const char* path, int32_t originX, int32_t originY);
  // The payload's masks: run-length data, one block per mask, decoded over the
  // box when the sprite keeps one mask per frame.
  void BuildVectorMasks(const std::vector<std::pair<const uint8_t*, uint32_t>>& runs);
  // Vector frames (vector_draw.cpp): the frame (wrapped) with the origin at
  // (x, y), scaled and turned (degrees); tiles of it covering the area on the
  // tiled axes; one object of an animation frame or one shape under a matrix.
  void DrawSWFFrame(int32_t frame, uint32_t colour, float originX, float originY, float x, float y, float xscale,
                    float yscale, float angle, float alpha) const;
  void DrawSVGFrame(int32_t frame, uint32_t colour, float originX, float originY, float x, float y, float xscale,
                    float yscale, float angle, float alpha) const;
  void DrawTiledSWF(int32_t frame, bool horizontal, bool vertical, uint32_t colour, float x, float y, float xscale,
                    float yscale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha) const;
  void DrawTiledSVG(int32_t frame, bool horizontal, bool vertical, uint32_t colour, float x, float y, float xscale,
                    float yscale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha) const;
  void DrawVectorObject(const VectorFrameObject& object, const VectorMatrix& spriteMatrix, uint32_t colour,
                        bool antialias) const;
  void DrawSVGShape(VectorShape* shape, const VectorMatrix& matrix, uint32_t colour, bool antialias) const;
  // Becomes the skeleton's sprite: its frames uncounted, its size and box
  // from the skeleton's bounds.
  void TakeSkeleton(CSkeletonSprite* skeleton);
  // Owned entries copied from `count` records, each drawn from `texture`.
  void TakeOwnedEntries(const TPageEntry* entries, int32_t count, int32_t texture);
  // Owned entries copied as they are (each naming its own texture).
  void SetOwnedEntries(const std::vector<TPageEntry>& entries);
  // DDS data and the raw texture format (0x5CA1AB13): one frame of the size
  // its header gives; false when the header does not read.
  bool LoadFromDDS(const uint8_t* bytes, size_t length, bool precise, int32_t xOrigin, int32_t yOrigin);
  bool LoadFromRawTexture(const uint8_t* bytes, size_t length, bool precise, int32_t xOrigin, int32_t yOrigin);
  // One frame of the bitmap's pixels, keeping the sprite's index and name.
  void ReplaceFromBitmap(IBitmap* bitmap, bool precise, bool removeBack, bool smooth, bool preload,
                         int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // Appends a frame (scaled to the sprite's size); the sprite must keep bitmaps.
  void AddFrameFromBitmap(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
  // Frame bitmaps read back from the frames' textures; false at the first failure.
  bool GenerateAllFrameBitmaps();
  // A frame's pixels: its bitmap, else read back from its page; empty when none.
  CBitmap32 FrameBitmapOrPage(int32_t frame) const;
  // A new 32-bit copy of a frame's bitmap for saving; null when the frame has none.
  TBitmap* GetFrameBitmapForSave(int32_t frame) const;
  void AssignFrom(const CSprite& source);
  // Appends the source's frames; false when this sprite belongs to the data file.
  bool Merge(const CSprite& source);
  // False when either sprite keeps no frame bitmaps (nothing changes then).
  bool SetAlphaFromSprite(const CSprite& source);
  // Frames of its own kept as bitmaps: what the editing operations work on.
  // (Pixels read back from the data file's pages do not make frames its own.)
  bool HasFrameBitmaps() const { return !frameBitmaps.empty() && !onDataPages; }

  // Frame entries: borrowed from the game data, or owned (made at run time).
  std::vector<TPageEntry*> frameEntries;
  std::vector<CBitmap32> frameBitmaps;  // run-time sprites only
  std::vector<int32_t> frameTextures;      // texture ids of the frame bitmaps, -1 none
  std::vector<TPageEntry> ownedEntries;    // what frameEntries points at when owned
  // Masks: stored ones lie in the game data; owned ones are the sprite's.
  const uint8_t* storedMasks = nullptr;
  int32_t storedMaskCount = 0;
  std::vector<std::vector<uint8_t>> ownedMasks;
  CNineSliceData* nineSlice = nullptr;  // null: none; set through SetNineSlice
  Sprite_GCProxy* gcProxy = nullptr;     // present while nineSlice is
  std::unique_ptr<VectorData> vector;          // vector kinds only
  CSkeletonSprite* skeleton = nullptr;         // skeleton kind only, owned
  // The sprite's own sequence (frames and sprite messages), read and owned by
  // the sequence area through g_SpriteSequenceHooks; null when none.
  CSequence* sequence = nullptr;
  const char* name = nullptr;  // the table's name text
  int32_t bboxMode = SPRITE_BBOX_AUTOMATIC;
  float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;  // inclusive, frame pixels
  int32_t frameCount = 0;
  int32_t width = 1, height = 1;
  int32_t originX = 0, originY = 0;
  int32_t boundingRadius = 0;
  int32_t rawFormat = 0;  // format of frames made from encoded blocks (17: the raw texture format)
  int32_t index = 0;
  float playbackSpeed = 30;
  int32_t playbackSpeedType = 0;  // 0 frames per second, 1 frames per game frame
  int32_t kind = SPRITE_KIND_BITMAP;
  int32_t collisionKind = SPRITE_COLLISION_PRECISE;
  // Read from the data file's sprite chunk; kept through Clear, so such a
  // sprite refills but never takes merged frames.
  bool fromGameData = false;
  // Its frames lie on the data file's pages (the entry table is borrowed):
  // nothing is made of its own for them. Cleared with the frames.
  bool onDataPages = false;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  bool separateMasks = true;

 private:
  // The one frame of a DDS or raw texture load while it is made: it points at
  // the caller's encoded block (no pixels of its own) and forgets it after.
  struct RawFrame {
    const uint8_t* block = nullptr;
    size_t length = 0;
    int32_t width = 0, height = 0;
  };
  bool LoadRawFrame(const RawFrame& frame, int32_t format, bool mipFlag, bool precise, int32_t xOrigin,
                    int32_t yOrigin);
  RawFrame m_rawFrame;
};

// ---- Skeleton sprites (bodies with the skeleton runtime, runtime/skeleton) -----------

// The instance a sprite draw is made for: a skeleton sprite it shows is drawn
// with that instance's own pose. draw_self sets it around its draw and clears
// it; draw_sprite_ext sets it (to the instance when it draws the instance's own
// sprite) and puts the old one back.
extern CInstance* g_pDrawingInstance;

// The skeleton of the sprite chunk's embedded form (scrambled texts, page
// records drawn from the sprite's frame entries); null when it does not read.
CSkeletonSprite* SkeletonSprite_FromEmbedded(const CSprite* sprite, const uint8_t* data, size_t size,
                                             int32_t jsonLength, int32_t atlasLength, int32_t pageCount);
// The skeleton of a ".json" file and the ".atlas" beside it; null when unreadable.
CSkeletonSprite* SkeletonSprite_FromFile(const char* path);
void SkeletonSprite_Free(CSkeletonSprite* skeleton);
// The box of the attachments a fresh pose of the skeleton shows (left, top,
// right, bottom, whole numbers); when its setup shows none, each skin in turn
// until one does. False when no region or mesh was seen.
bool SkeletonSprite_GetBounds(const CSkeletonSprite* skeleton, float out[4]);
// What sprite_get_info tells of a skeleton sprite.
struct SkeletonSpriteInfo {
  struct Bone {
    std::string name, parent;  // parent empty for the root
    bool hasParent = false;
    int32_t index = 0, transformMode = 0;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  };
  struct Slot {
    std::string name, bone, attachment;
    int32_t index = 0, blendMode = 0;
    float colour[4] = {1, 1, 1, 1};
    bool hasDark = false;
    float dark[4] = {0, 0, 0, 1};
    std::vector<std::string> attachments;  // every attachment of the slot in the skins
  };
  std::vector<int32_t> atlasTextures;
  bool premultiplied = false;
  std::vector<std::string> animations, skins;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
};
// False when the skeleton has no data.
bool SkeletonSprite_GetInfo(const CSkeletonSprite* skeleton, SkeletonSpriteInfo* out);
// The skeleton loader's last error text, and replacing it.
const char* SkeletonSprite_LastError();
void SkeletonSprite_SetLastError(const char* text);
// The texture ids of the skeleton's atlas pages (-1 for a page without one).
int32_t SkeletonSprite_AtlasPageCount(const CSkeletonSprite* skeleton);
int32_t SkeletonSprite_AtlasPageTexture(const CSkeletonSprite* skeleton, int32_t page);
// Draws the sprite's skeleton: the owner's own skeleton when given, else a
// temporary one posed at the frame.
void SkeletonSprite_DrawFrame(const CSprite* sprite, CInstance* owner, uint32_t colour, float frame, float x, float y,
                              float xscale, float yscale, float angle, float alpha);
// sprite_add_ext of a ".json": the image request fetches the skeleton's atlas
// and JSON texts for a new skeleton it owns; at the hand-over
// SkeletonSprite_FinishLoad reads the skeleton (and its pages) from them and
// gives it to the caller, or null when it cannot be read.
void SkeletonSprite_LoadAsync(const char* path, int32_t requestId);
CSkeletonSprite* SkeletonSprite_FinishLoad(ImageLoadRequest* request);
// The live pose an instance of a skeleton sprite keeps (null without skeleton).
CSkeletonInstance* SkeletonSprite_NewInstance(const CSprite* sprite);
// Freed now, or, while a pose update may still use it, once that is done.
void SkeletonInstance_Delete(CSkeletonInstance* skeleton);
// A new pose with the source's data, tracks, skin, attachments and mixes, posed
// at its frame (instance_copy); null for null.
CSkeletonInstance* SkeletonInstance_Clone(const CSkeletonInstance* source);
// False once the sprite's skeleton is not the one the pose was made from.
bool SkeletonInstance_IsFor(const CSkeletonInstance* skeleton, const CSprite* sprite);
// Frames of the pose's track 0 at the sprite's speed: a skeleton sprite's image_number.
float SkeletonInstance_FrameCount(const CSkeletonInstance* skeleton, const CSprite* sprite);
// Scales the animation time of the pose's track 0 (a new frame count keeps the
// same share of the animation played).
void SkeletonInstance_ScaleTime(CSkeletonInstance* skeleton, float ratio);
// An instance's pose (at frame, position, scales, angle) against a shape in room
// space: its turned bounding-box polygons hold the point, cross the segment, or
// meet the rectangle's sides or the ellipse's inner points.
enum class SkeletonShape : int32_t { kPoint, kLine, kRectangle, kEllipse };
bool SkeletonInstance_Collide(CSkeletonInstance* skeleton, SkeletonShape shape, float frame, float x, float y,
                              float xscale, float yscale, float angle, float x1, float y1, float x2, float y2);
// Two poses: an edge of the other's polygons crosses one of this one's.
bool SkeletonInstance_CollideSkeleton(CSkeletonInstance* skeleton, const float place[6], CSkeletonInstance* other,
                                      const float otherPlace[6]);
// A pose against a framed sprite's mask (place: as above; the sprite's place
// x, y, xscale, yscale, angle and its room box).
bool SkeletonInstance_CollideSprite(CSkeletonInstance* skeleton, const float place[6], const CSprite* sprite,
                                    int32_t spriteFrame, const float spritePlace[5], const float spriteBox[4]);
// The instance's box from its skeleton's bounding boxes; false without any.
// While posing, key events go to `eventTarget` (null: nowhere); the target set
// before is set again after.
bool SkeletonInstance_BoundingBox(CSkeletonInstance* skeleton, CInstance* eventTarget, float out[4], float frame,
                                  float x, float y, float xscale, float yscale, float angle);

// ---- The sprite table -----------------------------------------------------------

// The slot's sprite; null out of range or for an empty slot.
// Width x height pixels (a surface's or a decoder's) as the bitmap the frame
// conversions take; null when the memory is refused.
std::unique_ptr<IBitmap> Sprite_PixelsAsBitmap(const void* pixels, int32_t width, int32_t height);

// The table's slots (sprite_table.cpp keeps them), read inline by Sprite_Get:
// collision tests ask for sprites several times a candidate.
struct SpriteTableSlot {
  CSprite* sprite;
  char* name;
  bool owned;
};
extern SpriteTableSlot* g_SpriteSlots;
extern int32_t g_SpriteCount;
inline CSprite* Sprite_Get(int32_t index) {
  return index >= 0 && index < g_SpriteCount ? g_SpriteSlots[index].sprite : nullptr;
}
bool Sprite_Exists(int32_t index);
// The slot's name; "<undefined>" out of range or for an empty slot.
const char* Sprite_GetName(int32_t index);
// The sprite whose name hashes like this one (the latest made); -1 when none.
int32_t Sprite_Find(const char* name);
// Appends an empty sprite named `name` (or "__newsprite" and its index).
int32_t Sprite_New(const char* name);
// Gives the sprite one 64 by 64 frame: a filled circle of radius 32 in the
// current draw colour and alpha. The index, or -1 when it names no sprite.
int32_t Sprite_SetCircleImage(int32_t index);
// Deletes a slot's sprite; its index is never reused. False for a bad index.
bool Sprite_Delete(int32_t index);
// A run-time texture group that made the sprite is deleted: a sprite of the
// data file stays, one made at run time is deleted.
void Sprite_ReleaseFromGroup(int32_t index);
// Undoes a Sprite_New that failed: the slot is emptied and, when it is the last
// one, the table shrinks back so that its index is given again.
void Sprite_TakeBack(int32_t index);
int32_t Sprite_Count();
int32_t Sprite_LoadedCount();
int32_t Sprite_CountUsed();
// Appends every slot holding a sprite, ascending.
void Sprite_List(std::vector<int32_t>* out);
// Empties the table (before the SPRT chunk is read, and between games) and
// forgets the nine-slice class.
void Sprite_Init();
// Frees every sprite and the name map (runner shutdown).
void Sprite_Shutdown();
// After graphics start: sprites whose frames lie on the data file's pages need
// no textures of their own, and no others exist yet.
void Sprite_InitTextures();
// Sizes the table to the data file's slot count, all kept below it.
void Sprite_SetLoadedCount(int32_t count);
// Puts a sprite built by hand into a slot, growing the table (tests and
// benchmarks). With `owned` off the caller keeps the sprite; a null sprite makes
// an empty owned one. The name may be null ("__newsprite" and the index).
CSprite* Sprite_Put(int32_t index, CSprite* sprite, const char* name, bool owned);

// Whether a sphere reaches into the current view frustum.
bool ViewFrustum_IntersectsSphere(const float* frustum, float x, float y, float z, float radius);

// Marks the running room's instances that collide with the sprite (their mask,
// else their sprite) for a bounding-box update.
void Sprite_RefreshInstanceBoxes(int32_t sprite);

// Texture id of a sprite's first frame, -1 when it has none.
int32_t Sprite_GetFirstFrameTexture(int32_t sprite);

// Forgets the nine-slice class (its prototype goes with the collector's roots);
// Sprite_Init calls it.
void NineSlice_ResetClass();

// Whether masks can be made over a box: finite, ordered, within the int32 pixel
// range and less than 32768 pixels a side (a mask's size comes from it). A
// sprite keeps any box; one beyond this simply has no masks made for it.
bool SpriteBox_FitsMask(float left, float top, float right, float bottom);
// Whether a mask can be read over a box: finite, ordered and far enough inside
// the int32 range that pixel offsets from its edges cannot overflow.
bool SpriteBox_Readable(float left, float top, float right, float bottom);

// Copies a slot's sprite into a new slot; -1 for a missing one.
int32_t Sprite_Duplicate(int32_t index);
// Makes the destination slot a copy of the source; false when either index is
// outside the table or the source slot is empty.
bool Sprite_Assign(int32_t destination, int32_t source);

// Reads the SPRT chunk into the table.
bool SPRT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);

// Reads the sequence record at a file offset of the game data block for a
// sprite that carries one; null when damaged. Installed by the sequence area
// before the game data is read; without it such sprites load without theirs.
// The next two let layer sprite elements play such a sprite by its sequence's
// frames track.
struct SpriteSequenceMessage {
  float frame;
  std::string text;
};
struct SpriteSequenceFrame {
  float frame, duration;
  int32_t image;
};
// A sequence of a sprite made at run time: its playback, its broadcast
// messages (consecutive ones at one frame share a key) and its frames.
struct SpriteSequenceSpec {
  float length = 0, speed = 30;
  int32_t speedType = 0;
  float xorigin = 0, yorigin = 0;
  std::vector<SpriteSequenceMessage> messages;
  std::vector<SpriteSequenceFrame> frames;
};
struct SpriteSequenceHooks {
  CSequence* (*read)(const uint8_t* block, size_t blockSize, uint32_t offset) = nullptr;
  // The head position that shows image `index` (wrapped into the keyframe count,
  // written to *wrapped); false when the sequence has no frames track with a key.
  bool (*headForImage)(const CSequence* sequence, float index, float* head, float* wrapped) = nullptr;
  // The head position the step moves an instance's own sequence to for image
  // `index` of a sprite of `frameCount` frames: the index's share of the frames
  // picks the key by the keyframe count (the next key, from its start, within
  // `epsilon` of it). False as above.
  bool (*headForFrameShare)(const CSequence* sequence, float index, float frameCount, float epsilon,
                            float* head) = nullptr;
  // One step of play at the game speed: the head moves by the sequence's frames
  // per step times `speed` in `direction` (wrapped by its loop mode, ping-pong
  // turning the direction), *image becomes the frame shown, and the sprite
  // messages the head passed are queued for the element; *ended (when given)
  // tells whether the head came to the sequence's end this step: it wrapped,
  // turned, or, playing once, arrived at the end it moves towards. False as above.
  bool (*advance)(const CSequence* sequence, double gameSpeed, float speed, float* head, float* direction,
                  float* image, int32_t elementId, bool* ended) = nullptr;
  // One step of a layer sprite element: the head moves by `frames` (the
  // sprite's own speed times the element's image speed) in `direction`, wrapped
  // and queueing messages as advance does; *image becomes the frame the current
  // key names, -1 between keys. False as above.
  bool (*advanceElement)(const CSequence* sequence, float frames, double gameSpeed, float speed, float* head,
                         float* direction, float* image, int32_t elementId) = nullptr;
  // The sequence's origin, which a sprite of the data file takes as its own.
  void (*origin)(const CSequence* sequence, float* x, float* y) = nullptr;
  // Its broadcast messages, key by key in track order (false: no message track),
  // and its frames track's keys (false: no frames track).
  bool (*messages)(const CSequence* sequence, std::vector<SpriteSequenceMessage>* out) = nullptr;
  bool (*frames)(const CSequence* sequence, std::vector<SpriteSequenceFrame>* out) = nullptr;
  // A new sequence (owned by the sequence area) from a description.
  CSequence* (*make)(const SpriteSequenceSpec& spec) = nullptr;
  // Frees the sequence of a sprite that is cleared or goes.
  void (*release)(CSequence* sequence) = nullptr;
  // The sequence's own playback speed and speed type, which the sprite speed
  // builtins read and write for a sprite that has one.
  void (*getSpeed)(const CSequence* sequence, float* speed, int32_t* type) = nullptr;
  void (*setSpeed)(CSequence* sequence, float speed, int32_t type) = nullptr;
};
extern SpriteSequenceHooks g_SpriteSequenceHooks;
