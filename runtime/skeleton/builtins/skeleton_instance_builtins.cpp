// The instance builtins: each works on self's skeleton pose and returns its
// default when self's sprite is not a skeleton sprite.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/skeleton/builtins/skeleton_builtins.h"
#include "runtime/skeleton/builtins/skeleton_lists.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_skin.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/arguments.h"
#include "runtime/value/instance.h"
#include "runtime/value/string_helpers.h"

namespace {

// Self's pose after the instance-context check; null when self has none.
CSkeletonInstance* Pose(CInstance* self, CInstance** instance = nullptr) {
  // The check runs before anything reads self, and the two ways to get null differ: a cast that
  // fails, or an instance whose sprite has no pose.
  QkCheckInstanceContext(self);
  CInstance* in = Instance_Cast(self);
  // Written before the pose is looked up, so a caller that passed a pointer gets the cast
  // instance, or null, even when the returned pose is null. A pose that is not null proves the
  // instance is not null either, and the callers rely on that.
  if (instance != nullptr) *instance = in;
  return in != nullptr ? in->GetSkeletonInstance() : nullptr;
}

// Brings the pose to self's frame (image_index plus the pending advance, which
// it uses up), scales and angle, with self receiving the key events. A key's
// event may change self's sprite, and its pose goes with it: the pose self has
// then is not the one posed, and the caller gets null.
[[nodiscard]] CSkeletonInstance* Sync(CInstance* in, CSkeletonInstance* pose) {
  // The pending advance is read before it is zeroed: an index of 3.5 with 0.25 pending poses frame
  // 3.75. Zeroing first would lose the advance, and not zeroing at all would let the next Sync add
  // it again.
  const float frame = in->GetImageIndex() + in->i_imageindexdelta;
  in->i_imageindexdelta = 0;
  // Opened before Update, since the key events come up inside that call, and kept open until the
  // function returns.
  const SkeletonEventTargetScope target(in);
  pose->Update(nullptr, Sprite_Get(in->i_spriteindex), frame, in->i_imagescalex, in->i_imagescaley, in->i_imageangle);
  // Compared while the scope still holds a freed pose, so its address names no other.
  return in->i_skeleton == pose ? pose : nullptr;
}

// A set that started at once restarts the instance's frame count.
void RestartFrames(CInstance* in, CSkeletonInstance* pose) {
  // Clears both parts of the frame that Sync adds up, then puts track 0 at frame 0. Leaving either
  // part would make the next Sync start the new animation part of the way in.
  in->SetImageIndexRaw(0);
  in->i_imageindexdelta = 0;
  pose->SetFrame(0, 0);
}

void SetText(RValue& result, const std::string& text) { Result_SetText(result, text.c_str(), text.size()); }

// Builds a real array from values. Callers use it twice on one result, first for the default and
// then for the answer, so a default stands whenever they return early.
void SetRealArray(RValue& result, const std::vector<double>& values) {
  ArrayRef* array = Array_NewValue(&result, static_cast<int32_t>(values.size()));
  if (array == nullptr) return;
  for (size_t i = 0; i < values.size(); ++i) {
    RValue v;
    RValue_SetReal(&v, values[i]);
    ArrayRef_StoreCopy(array, static_cast<int32_t>(i), &v);
  }
}

// The loop flag is optional and defaults to true. The default result here is 0, while the version
// that takes a track answers -1.
void F_AnimationSet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, 0);
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  if (pose == nullptr) return;
  const char* name = QkGetString(args, 0);
  const bool loop = argc > 1 ? QkGetBool(args, 1) : true;
  // A false return is the set that started at once, and only then is the frame count restarted. On
  // true the count runs on untouched. The result becomes 1 in both cases.
  if (!pose->SetAnimation(name, loop, in)) RestartFrames(in, pose);
  Result_SetReal(result, 1);
}

void F_AnimationSetExt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, -1);
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  if (pose == nullptr) return;
  const char* name = QkGetString(args, 0);
  const int32_t track = QkGetInt32(args, 1);
  const bool loop = argc > 2 ? QkGetBool(args, 2) : true;
  // The instance's frame count belongs to track 0. A set on track 2 that starts at once must leave
  // image_index alone, or the animation on track 0 would jump back to its start.
  if (!pose->SetAnimationOnTrack(name, track, loop, in) && track == 0) RestartFrames(in, pose);
  Result_SetReal(result, 1);
}

// skeleton_animation_get and skeleton_animation_get_ext: the track given as the
// one argument, else track 0.
void F_AnimationGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  Result_SetText(result, "");
  const int32_t track = argc == 1 ? QkGetInt32(args, 0) : 0;
  if (CSkeletonInstance* pose = Pose(self)) SetText(result, pose->GetAnimationName(track));
}

void F_AnimationMix(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  pose->SetMix(QkGetString(args, 0), QkGetString(args, 1), QkGetFloat(args, 2));
  Result_SetReal(result, 1);
}

// Only the track is required: without more arguments the clear is made with no mix and 0 seconds.
// The result stays 0 whether or not there was a pose to clear.
void F_AnimationClear(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, 0);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  const int32_t track = QkGetInt32(args, 0);
  const bool mix = argc > 1 ? QkGetBool(args, 1) : false;
  const float seconds = argc > 2 ? QkGetFloat(args, 2) : 0;
  pose->ClearTrack(track, mix, seconds);
}

void F_AnimationGetDuration(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, 0);
  if (CSkeletonInstance* pose = Pose(self)) Result_SetReal(result, pose->GetAnimationDuration(QkGetString(args, 0)));
}

void F_AnimationGetFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, 0);
  if (CSkeletonInstance* pose = Pose(self)) Result_SetReal(result, pose->GetAnimationFrames(QkGetString(args, 0)));
}

// Syncs first, so the frame includes the pending advance and key events may run during the call.
// The answer is -1 without a pose, and also when one of those events took the pose away.
void F_AnimationGetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  if (pose == nullptr) return;
  pose = Sync(in, pose);
  if (pose == nullptr) return;
  Result_SetReal(result, pose->GetFrame(QkGetInt32(args, 0)));
}

// Sets the frame with no Sync, so no key events run here and a pending advance stays pending. The
// result is 0 on success too.
void F_AnimationSetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, 0);
  if (CSkeletonInstance* pose = Pose(self)) pose->SetFrame(QkGetInt32(args, 0), QkGetFloat(args, 1));
}

// Asks the pose as it stands, with no Sync: a query that raises no key events and leaves the
// pending advance in place.
void F_AnimationIsLooping(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetBool(result, false);
  if (CSkeletonInstance* pose = Pose(self)) Result_SetBool(result, pose->IsLooping(QkGetInt32(args, 0)));
}

// Whether a track has finished depends on the frame, so the pose is brought up to date before it
// is asked. The pointer Sync returns must replace the old one, because an event may have ended
// that pose.
void F_AnimationIsFinished(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetBool(result, false);
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  if (pose == nullptr) return;
  pose = Sync(in, pose);
  if (pose == nullptr) return;
  Result_SetBool(result, pose->IsFinished(QkGetInt32(args, 0)));
}

// A track's length in whole frames at the game speed.
int32_t TrackLength(CSkeletonInstance* pose, int32_t track) {
  // Passing no sprite is what makes the count run at the game speed; F_FindSlot passes self's
  // sprite to the same method and counts at that sprite's rate.
  return Real_ToInt32(pose->GetTrackFrameCount(nullptr, track));
}

// Gives the place in the track as a number from 0 to 1, with -1 for no pose, a pose lost during
// Sync, or a track of no length.
void F_AnimationGetPosition(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  if (pose == nullptr) return;
  const int32_t track = QkGetInt32(args, 0);
  pose = Sync(in, pose);
  if (pose == nullptr) return;
  const int32_t length = TrackLength(pose, track);
  // A length of 0 would be the divisor below, so the function leaves with the default -1.
  if (length == 0) return;
  // The frame is cut to a whole number before the division: frame 7.9 of 20 gives 7 / 20 = 0.35. A
  // frame past the end reads as 1 and one before the start as 0.
  const double position = std::trunc(pose->GetFrame(track)) / length;
  Result_SetReal(result, position < 0 ? 0 : (position > 1 ? 1 : position));
}

// The reverse of F_AnimationGetPosition, but without a Sync. The result is 0 whether or not a
// frame was set.
void F_AnimationSetPosition(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, 0);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  const int32_t track = QkGetInt32(args, 0);
  const double position = QkGetReal(args, 1);
  const int32_t length = TrackLength(pose, track);
  if (length == 0) return;
  // Only the part after the point counts, so positions wrap: 2.25 becomes 0.25 and -0.25 becomes
  // 0.75. A position of exactly 1 becomes 0, which is the first frame and not the last.
  double fraction = position - std::trunc(position);
  if (fraction < 0) fraction += 1;
  int64_t frame = Real_ToInt64(length * fraction);  // a NaN or infinite position is frame 0
  // With a length of 20, a fraction of 0.25 gives frame 5. The upper limit of 19 is needed because
  // a tiny negative position plus 1 can round to exactly 1, which would give frame 20.
  frame = frame < 0 ? 0 : (frame > length - 1 ? length - 1 : frame);
  pose->SetFrame(track, static_cast<float>(frame));
}

// The default is an array holding -1, not a bare -1, so the result has the same shape whether or
// not the animation and event were found.
void F_AnimationGetEventFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  SetRealArray(result, {-1});
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  std::vector<float> frames;
  if (!pose->GetEventFrames(QkGetString(args, 0), QkGetString(args, 1), &frames)) return;
  SetRealArray(result, std::vector<double>(frames.begin(), frames.end()));
}

// Returns left, top, right and bottom in room coordinates, or four zeros when there is no pose or
// the pose has no box to give.
void F_GetMinMax(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  SetRealArray(result, {0, 0, 0, 0});
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  if (pose == nullptr) return;
  pose = Sync(in, pose);
  if (pose == nullptr) return;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (!pose->GetMinMax(&minX, &minY, &maxX, &maxY)) return;
  // The pose measures from self's position, so that is added last: a minX of -10 with self at x
  // 100 gives 90. It is read after Sync, so a move made by a key event is counted.
  SetRealArray(result, {minX + in->i_x, minY + in->i_y, maxX + in->i_x, maxY + in->i_y});
}

void F_GetNumBounds(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  Result_SetReal(result, 0);
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  if (pose == nullptr) return;
  pose = Sync(in, pose);
  if (pose == nullptr) return;
  Result_SetReal(result, pose->GetNumBounds());
}

// Makes one array in both cases: the vertex count, the name, then x and y for each vertex. A
// triangle fills 2 + 3 * 2 = 8 entries. With no pose or no such bounds the array is just 0 and an
// empty name, so there is no early return as in the methods above.
void F_GetBounds(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  const int32_t index = QkGetInt32(args, 0);
  std::string name;
  std::vector<float> vertices;
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  // Sync may return null here as well, and the next line folds that into the same not-found case.
  if (pose != nullptr) pose = Sync(in, pose);
  const bool found = pose != nullptr && pose->GetBounds(index, &name, &vertices);
  // The vertices are a flat list of x, y pairs, so half its size is the count. A count above 0
  // also proves the pose was there, which is why the loop below may use the instance unchecked.
  const int32_t count = found ? static_cast<int32_t>(vertices.size() / 2) : 0;
  ArrayRef* array = Array_NewValue(&result, 2 + count * 2);
  if (array == nullptr) return;
  RValue v;
  RValue_SetReal(&v, count);
  ArrayRef_StoreCopy(array, 0, &v);
  RValue_SetString(&v, name.c_str());
  ArrayRef_StoreCopy(array, 1, &v);
  // v holds a string at this point, so it is freed before the loop reuses it for plain numbers.
  RValue_Free(&v);
  for (int32_t i = 0; i < count; ++i) {
    RValue_SetReal(&v, vertices[size_t(i) * 2] + in->i_x);
    ArrayRef_StoreCopy(array, 2 + i * 2, &v);
    RValue_SetReal(&v, vertices[size_t(i) * 2 + 1] + in->i_y);
    ArrayRef_StoreCopy(array, 3 + i * 2, &v);
  }
}

void F_FindSlot(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  // Checked ahead of the argument reads and the list lookup; Pose makes the same check again
  // below.
  QkCheckInstanceContext(self);
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  CDS_List* list = DS_GetList(QkGetInt32(args, 2));
  // The result is an empty array from here on, with or without a match. What was found goes into
  // the caller's list.
  Array_NewValue(&result, 0);
  if (list == nullptr) {
    Code_Error("Data structure with index does not exist.");
    return;
  }
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  if (pose == nullptr) return;
  // The pose at self's image index, wrapped into the track-0 length when it
  // lies outside it, and transform, self receiving the key events. Frames
  // count at self's sprite's rate, as its drawing does: a pose at another
  // rate would move the shared animation by the wrong amount.
  float frame = in->GetImageIndex();
  // Unlike Sync, this path neither adds nor uses up the pending advance; it works from the image
  // index alone.
  const float length = pose->GetTrackFrameCount(Sprite_Get(in->i_spriteindex), 0);
  // The inner fmod may be negative, so the length is added and the remainder taken again: with a
  // length of 20, frame 45 becomes 5 and frame -5 becomes 15. A frame equal to the length is kept
  // as it is. The test for a length above 0 keeps fmod from dividing by zero and giving NaN.
  if (length > 0 && (frame < 0 || frame > length)) frame = std::fmod(std::fmod(frame, length) + length, length);
  std::vector<std::string> names;
  {
    // The block closes the scope before the list is filled, so self receives events only during
    // the search.
    const SkeletonEventTargetScope target(in);
    // The point is handed over relative to self's position: x 120 with self at x 100 is searched
    // as 20.
    CSkeletonInstance::FindSlotsAtPoint(nullptr, pose, in, nullptr, nullptr, frame, in->i_imagescalex,
                                        in->i_imagescaley, in->i_imageangle, x - in->i_x, y - in->i_y, &names);
  }
  // Added to what the list holds.
  SkeletonLists_AddNames(list, names);
}

// Argument 1 picks the action by its kind: a string names an attachment, the number -1 empties the
// slot, and anything else, other numbers included, is taken as a sprite.
void F_AttachmentSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  const char* slot = QkGetString(args, 0);
  const uint32_t kind = RValue_Kind(&args[1]);
  // The kind is settled before any conversion, so RValue_ToReal below only sees a plain number.
  const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
  if (kind == VALUE_STRING) {
    pose->SetAttachment(slot, QkGetString(args, 1));
  } else if (number && RValue_ToReal(&args[1]) == -1) {
    pose->SetAttachment(slot, nullptr);
  } else {
    // A sprite: its frame 0 becomes an attachment named after it, made once.
    const CSprite* sprite = Sprite_Get(QkGetRef(args, 1, kRefTagSprite, Sprite_Count(), nullptr, false, false));
    // The sprite's name becomes the attachment's name, so a sprite without one cannot be used. The
    // slot is then left as it was, and the result is still 1.
    if (sprite != nullptr && sprite->name != nullptr) {
      if (!pose->AttachmentExists(slot, sprite->name, false)) {
        // White, opaque, unscaled and unrotated, placed by the sprite's own origin.
        Skeleton_CreateSpriteAttachment(pose, sprite->name, sprite, 0, 0xFFFFFF, false, float(sprite->originX),
                                        float(sprite->originY), 1, 1, 0, 1);
      }
      pose->SetAttachment(slot, sprite->name);
    }
  }
  Result_SetReal(result, 1);
}

// skeleton_attachment_create and its siblings: (name, sprite, frame, x, y,
// xscale, yscale, rot[, colour, alpha]).
void CreateAttachment(RValue& result, CInstance* self, RValue* args, bool coloured, bool replace) {
  Result_SetReal(result, -1);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  const CSprite* sprite = Sprite_Get(QkGetRef(args, 1, kRefTagSprite, Sprite_Count(), nullptr, true, true));
  const int32_t frame = QkGetInt32(args, 2);
  // An unknown sprite or a negative frame ends the call with -1 and no message, unlike the wrong
  // kind of sprite below, which is written to the console.
  if (sprite == nullptr || frame < 0) return;
  if (sprite->kind != SPRITE_KIND_BITMAP) {
    g_Console->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                      sprite->name != nullptr ? sprite->name : "");
    return;
  }
  // Arguments 8 and 9 are there only for the coloured builtins, whose rows take 10 arguments. The
  // others take 8, so reading these without the flag would go past the end of args.
  const uint32_t colour = coloured ? QkGetUint32(args, 8) : 0xFFFFFF;
  const float alpha = coloured ? QkGetFloat(args, 9) : 1;
  Skeleton_CreateSpriteAttachment(pose, QkGetString(args, 0), sprite, frame, colour, replace, QkGetFloat(args, 3),
                                  QkGetFloat(args, 4), QkGetFloat(args, 5), QkGetFloat(args, 6), QkGetFloat(args, 7),
                                  alpha);
  Result_SetReal(result, 1);
}

// This and the next three differ only in the two flags, coloured first and replace second.
// Swapping them would turn a plain replace into a coloured create that reads missing arguments.
void F_AttachmentCreate(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  CreateAttachment(result, self, args, false, false);
}
void F_AttachmentCreateColour(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  CreateAttachment(result, self, args, true, false);
}
void F_AttachmentReplace(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  CreateAttachment(result, self, args, false, true);
}
void F_AttachmentReplaceColour(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  CreateAttachment(result, self, args, true, true);
}

// The result is undefined in every case; a name the pose does not know shows only as a line on the
// console.
void F_AttachmentDestroy(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  const char* name = QkGetString(args, 0);
  if (!pose->DestroyCustomAttachment(name)) {
    g_Console->Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n",
                      name != nullptr ? name : "");
  }
}

// Three answers are possible: undefined without a pose, otherwise true or false. The search names
// no slot, while F_AttachmentSet asks about the one slot it is going to fill.
void F_AttachmentExists(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  Result_SetBool(result, pose->AttachmentExists(nullptr, QkGetString(args, 0), true));
}

void F_AttachmentGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetText(result, "");
  if (CSkeletonInstance* pose = Pose(self)) SetText(result, pose->GetAttachment(QkGetString(args, 0)));
}

void F_SkinSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  // Tested before the argument is read as a name, since it may be either. An object that is not a
  // skin fails the cast and changes nothing.
  if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
    // A skin object made by skeleton_skin_create (the result stays -1).
    if (CSkeletonSkin* skin = SkeletonSkin_Cast(args[0].obj)) pose->SetCustomSkin(skin);
    return;
  }
  pose->SetSkin(QkGetString(args, 0));
  Result_SetReal(result, 1);
}

void F_SkinCreate(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  CSkeletonInstance* pose = Pose(self);
  const char* name = QkGetString(args, 0);
  // The arguments are checked even when self has no pose, so a wrong type raises the same error on
  // any instance.
  if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
    Code_Error("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", RValue_GetKindName(&args[1]));
    return;
  }
  std::vector<std::string> names;
  // An array value without its record has no names.
  const ArrayRef* array = args[1].arr;
  for (int32_t i = 0; array != nullptr && i < array->length; ++i) {
    const RValue* item = &array->items[i];
    // All names are checked and copied before the skin is made, so a bad element at the end of the
    // array leaves no half-built skin behind.
    if (RValue_Kind(item) != VALUE_STRING) {
      Code_Error("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
                 RValue_GetKindName(item));
      return;
    }
    names.emplace_back(QkGetString(item, 0));
  }
  // The skin is built from the pose's skeleton data, so without it the result stays undefined.
  if (pose == nullptr || pose->Data() == nullptr) return;
  Result_SetObject(result, SkeletonSkin_Create(*pose->Data(), name != nullptr ? name : "", names));
}

void F_SkinGet(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  Result_SetText(result, "");
  if (CSkeletonInstance* pose = Pose(self)) SetText(result, pose->GetSkinName());
}

void F_CollisionDrawSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  pose->drawCollision = QkGetBool(args, 0);
  Result_SetReal(result, 1);
}

// The shared body of the four bone builtins below, chosen by the flags state and set. The result
// is -1 without a pose, 0 when the pose turns the call down and 1 when it succeeds.
void BoneCall(RValue& result, CInstance* self, RValue* args, bool state, bool set) {
  Result_SetReal(result, -1);
  CInstance* in = nullptr;
  CSkeletonInstance* pose = Pose(self, &in);
  if (pose == nullptr) return;
  const char* bone = QkGetString(args, 0);
  const int32_t map = QkGetInt32(args, 1);
  bool done;
  if (state) {
    // The state calls also take self's position and angle, which the data calls below do without.
    done = set ? pose->SetBoneState(bone, map, in->i_x, in->i_y, in->i_imageangle)
               : pose->GetBoneState(bone, map, in->i_x, in->i_y, in->i_imageangle);
  } else {
    done = set ? pose->SetBoneData(bone, map) : pose->GetBoneData(bone, map);
  }
  Result_SetReal(result, done ? 1 : 0);
}

void F_BoneDataGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) { BoneCall(result, self, args, false, false); }
void F_BoneDataSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) { BoneCall(result, self, args, false, true); }
void F_BoneStateGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) { BoneCall(result, self, args, true, false); }
void F_BoneStateSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) { BoneCall(result, self, args, true, true); }

// Lists the slots as they are on self's pose now, while skeleton_slot_data reads the sprite's
// setup. There is no Sync, so the attachments are those of the last posing or set.
void F_SlotDataInstance(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  CDS_List* list = DS_GetList(QkGetInt32(args, 0));
  if (list == nullptr) return;
  const skel::Skeleton* skeleton = pose->GetSkeleton();
  for (const skel::Slot& slot : skeleton->slots) {
    // slot.bone is an index into the data's bones, not a pointer. Each call makes a new map for
    // each slot and appends it, so using the same list twice doubles the records.
    SkeletonLists_AddSlotMap(list, slot.data->name, skeleton->data->bones[size_t(slot.bone)].name,
                             slot.attachment != nullptr ? slot.attachment->name : "(none)");
  }
  Result_SetReal(result, 1);
}

void F_SlotColourSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  CSkeletonInstance* pose = Pose(self);
  if (pose == nullptr) return;
  const char* slot = QkGetString(args, 0);
  // Colour and alpha are set by separate calls, and neither outcome is looked at: the result is 1
  // once there is a pose.
  pose->SetSlotColour(slot, QkGetUint32(args, 1));
  pose->SetSlotAlpha(slot, QkGetFloat(args, 2));
  Result_SetReal(result, 1);
}

void F_SlotColourGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  if (CSkeletonInstance* pose = Pose(self)) Result_SetReal(result, pose->GetSlotColour(QkGetString(args, 0)));
}

void F_SlotAlphaGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  if (CSkeletonInstance* pose = Pose(self)) Result_SetReal(result, pose->GetSlotAlpha(QkGetString(args, 0)));
}

// The number in a row is not a ceiling: skeleton_animation_set is listed with 1 and still looks
// for a second argument through argc. A function that reads more than its row lists must test argc
// first. Both spellings of colour share one function.
const BuiltinRow kRows[] = {
    {"skeleton_animation_set", F_AnimationSet, 1},
    {"skeleton_animation_set_ext", F_AnimationSetExt, 2},
    {"skeleton_animation_get", F_AnimationGet, 0},
    {"skeleton_animation_get_ext", F_AnimationGet, 1},
    {"skeleton_animation_mix", F_AnimationMix, 3},
    {"skeleton_animation_clear", F_AnimationClear, 1},
    {"skeleton_animation_get_duration", F_AnimationGetDuration, 1},
    {"skeleton_animation_get_frames", F_AnimationGetFrames, 1},
    {"skeleton_animation_get_frame", F_AnimationGetFrame, 1},
    {"skeleton_animation_set_frame", F_AnimationSetFrame, 2},
    {"skeleton_animation_is_looping", F_AnimationIsLooping, 1},
    {"skeleton_animation_is_finished", F_AnimationIsFinished, 1},
    {"skeleton_animation_get_position", F_AnimationGetPosition, 1},
    {"skeleton_animation_set_position", F_AnimationSetPosition, 2},
    {"skeleton_animation_get_event_frames", F_AnimationGetEventFrames, 2},
    {"skeleton_get_minmax", F_GetMinMax, 0},
    {"skeleton_get_num_bounds", F_GetNumBounds, 0},
    {"skeleton_get_bounds", F_GetBounds, 1},
    {"skeleton_find_slot", F_FindSlot, 3},
    {"skeleton_attachment_set", F_AttachmentSet, 2},
    {"skeleton_attachment_get", F_AttachmentGet, 2},
    {"skeleton_attachment_create", F_AttachmentCreate, 8},
    {"skeleton_attachment_create_colour", F_AttachmentCreateColour, 10},
    {"skeleton_attachment_create_color", F_AttachmentCreateColour, 10},
    {"skeleton_attachment_replace", F_AttachmentReplace, 8},
    {"skeleton_attachment_replace_colour", F_AttachmentReplaceColour, 10},
    {"skeleton_attachment_replace_color", F_AttachmentReplaceColour, 10},
    {"skeleton_attachment_destroy", F_AttachmentDestroy, 1},
    {"skeleton_attachment_exists", F_AttachmentExists, 1},
    {"skeleton_skin_set", F_SkinSet, 2},
    {"skeleton_skin_get", F_SkinGet, 2},
    {"skeleton_skin_create", F_SkinCreate, 2},
    {"skeleton_collision_draw_set", F_CollisionDrawSet, 1},
    {"skeleton_bone_data_get", F_BoneDataGet, 2},
    {"skeleton_bone_data_set", F_BoneDataSet, 2},
    {"skeleton_bone_state_get", F_BoneStateGet, 2},
    {"skeleton_bone_state_set", F_BoneStateSet, 2},
    {"skeleton_slot_data_instance", F_SlotDataInstance, 1},
    {"skeleton_slot_colour_set", F_SlotColourSet, 3},
    {"skeleton_slot_color_set", F_SlotColourSet, 3},
    {"skeleton_slot_colour_get", F_SlotColourGet, 1},
    {"skeleton_slot_color_get", F_SlotColourGet, 1},
    {"skeleton_slot_alpha_get", F_SlotAlphaGet, 1},
};

}  // namespace

// kRows has static storage, so its rows outlive any group made from them.
BuiltinGroup Skeleton_InstanceBuiltins() { return BuiltinGroup_Of(kRows); }
