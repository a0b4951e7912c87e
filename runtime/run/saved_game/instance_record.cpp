// One instance's saved-game record: engine fields, alarms, the path and time-line
// record, layer and script variables; and an instance made again from it.
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/value/gc.h"
#include "runtime/value/object_def.h"

namespace {

// The bookkeeping bits the load rebuilds: whether the instance is in a spatial
// tree, in a deactivated list, on a layer.
constexpr uint32_t kRebuiltFlags = INSTANCE_FLAG_IN_TREE | INSTANCE_FLAG_IN_DEACTIVATED_LIST | INSTANCE_FLAG_ON_LAYER;

// The smallest record: the fixed fields without a path record or variables.
constexpr int64_t kInstanceBytes = 47 * 4;

float Clamp01(float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); }

}  // namespace

int64_t SavedInstance_MinBytes() { return kInstanceBytes; }

void CInstance::WriteToBuffer(SaveWriter& out) {
  // Only an instance in a spatial tree moves in it: those of kept rooms wait
  // outside until their room runs.
  if ((i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) ComputeBoundingBox((i_flags & INSTANCE_FLAG_IN_TREE) != 0);
  out.S32(i_id);
  out.U32(i_flags);
  out.S32(i_objindex);
  out.S32(i_spriteindex);
  for (float v : {i_imageindex, i_imagespeed, i_imagescalex, i_imagescaley, i_imageangle, i_imagealpha}) out.F32(v);
  out.U32(i_imageblend);
  out.S32(i_maskindex);
  out.F32(i_depth);
  for (float v : {i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious, i_direction, i_speed, i_friction,
                  i_gravitydir, i_gravity, i_hspeed, i_vspeed}) {
    out.F32(v);
  }
  // left, right, top, bottom
  for (float v : {i_bbox[0], i_bbox[2], i_bbox[1], i_bbox[3]}) out.F32(v);
  out.Flag((i_flags & INSTANCE_FLAG_PERSISTENT) != 0);
  out.Flag((i_flags & INSTANCE_FLAG_VISIBLE) != 0);
  for (int32_t alarm : i_timer) out.S32(alarm);
  const CPathAndTimeline* p = i_pathtimeline;
  out.Flag(p != nullptr);
  if (p != nullptr) {
    out.S32(p->pathIndex);
    out.F32(p->pathPosition);
    out.F32(p->pathPositionPrevious);
    out.F32(p->pathSpeed);
    out.F32(p->pathScale);
    out.F32(p->pathOrientation);
    out.S32(p->pathEndAction);
    out.F32(p->pathOriginX);
    out.F32(p->pathOriginY);
    out.S32(p->timelineIndex);
    out.F32(p->timelinePositionPrevious);
    out.F32(p->timelinePosition);
    out.F32(p->timelineSpeed);
  }
  out.S32(i_layerid);
  SavedVariables_Write(this, out);
}

bool SavedInstance_Read(SaveReader& in, SavedInstance* out) {
  out->id = in.S32();
  out->flags = in.U32();
  out->object = in.S32();
  out->sprite = in.S32();
  out->imageIndex = in.F32();
  out->imageSpeed = in.F32();
  out->xscale = in.F32();
  out->yscale = in.F32();
  out->angle = in.F32();
  out->alpha = in.F32();
  out->blend = in.U32();
  out->mask = in.S32();
  out->depth = in.F32();
  for (float& v : out->motion) v = in.F32();
  for (float& v : out->bbox) v = in.F32();
  // The 1/0 fields by the script truth rule: above one half.
  out->persistent = in.S32() > 0;
  out->visible = in.S32() > 0;
  for (int32_t& alarm : out->alarms) alarm = in.S32();
  out->hasPath = in.S32() > 0;
  if (out->hasPath) {
    CPathAndTimeline& p = out->path;
    p.pathIndex = in.S32();
    p.pathPosition = Clamp01(in.F32());
    p.pathPositionPrevious = Clamp01(in.F32());
    p.pathSpeed = in.F32();
    p.pathScale = in.F32();
    p.pathOrientation = in.F32();
    p.pathEndAction = in.S32();
    p.pathOriginX = in.F32();
    p.pathOriginY = in.F32();
    p.timelineIndex = in.S32();
    p.timelinePositionPrevious = in.F32();
    p.timelinePosition = in.F32();
    p.timelineSpeed = in.F32();
    // A path or time line this run does not have is kept as an index: stepping
    // finds none there and does nothing, as for any index a script sets.
  }
  out->layerId = in.S32();
  if (!in.ok()) return false;
  // An object this run does not have leaves the instance bound to none (as when
  // its object is deleted): it takes part in no event.
  return SavedVariables_Read(in, &out->variables, nullptr);
}

namespace {

void ApplySaved(CInstance* inst, const SavedInstance& saved, bool addToObjectLists) {
  inst->i_id = saved.id;
  inst->i_flags = (saved.flags & ~kRebuiltFlags) | (inst->i_flags & INSTANCE_FLAG_ON_LAYER);
  inst->SetObjectIndex(saved.object, addToObjectLists && (saved.flags & INSTANCE_FLAG_DEACTIVATED) == 0);
  inst->i_lastframecount = -1;
  inst->i_spriteindex = saved.sprite;
  inst->i_imageindex = saved.imageIndex;
  inst->i_imagespeed = saved.imageSpeed;
  inst->i_imagescalex = saved.xscale;
  inst->i_imagescaley = saved.yscale;
  inst->i_imageangle = saved.angle;
  inst->i_imagealpha = saved.alpha;
  inst->i_imageblend = saved.blend;
  inst->i_maskindex = saved.mask;
  inst->i_depth = saved.depth;
  float* motion[13] = {&inst->i_x,         &inst->i_y,         &inst->i_xstart,    &inst->i_ystart, &inst->i_xprevious,
                       &inst->i_yprevious, &inst->i_direction, &inst->i_speed,     &inst->i_friction,
                       &inst->i_gravitydir, &inst->i_gravity,  &inst->i_hspeed,    &inst->i_vspeed};
  for (int i = 0; i < 13; ++i) *motion[i] = saved.motion[i];
  inst->i_bbox[0] = saved.bbox[0];
  inst->i_bbox[2] = saved.bbox[1];
  inst->i_bbox[1] = saved.bbox[2];
  inst->i_bbox[3] = saved.bbox[3];
  if (saved.persistent) inst->i_flags |= INSTANCE_FLAG_PERSISTENT;
  else inst->i_flags &= ~INSTANCE_FLAG_PERSISTENT;
  if (saved.visible) inst->i_flags |= INSTANCE_FLAG_VISIBLE;
  else inst->i_flags &= ~INSTANCE_FLAG_VISIBLE;
  for (int i = 0; i < 12; ++i) inst->i_timer[i] = saved.alarms[i];
  if (saved.hasPath) *inst->PathTimeline() = saved.path;
  inst->i_layerid = saved.layerId;
  GCOwnerScope owner(inst);
  for (const SavedVariable& v : saved.variables) {
    RValue* slot = inst->FindOrAllocSlot(v.id);
    if (slot == nullptr) continue;
    SavedValue_ToRValue(v.value, slot);
  }
}

}  // namespace

bool CInstance::ReadFromBuffer(SaveReader& in, bool addToObjectLists) {
  SavedInstance saved;
  if (!SavedInstance_Read(in, &saved)) return false;
  ApplySaved(this, saved, addToObjectLists);
  return true;
}

CInstance* SavedInstance_Make(const SavedInstance& saved, bool addToObjectLists) {
  auto* inst = new CInstance(0, 0, 0, g_ObjectInternalIndex, false);
  ApplySaved(inst, saved, addToObjectLists);
  return inst;
}
