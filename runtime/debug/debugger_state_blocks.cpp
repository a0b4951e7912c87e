// The blocks of the debugger's state answer: the interpreter frame the game
// stands in, globals, locals and the call stack, the data-structure counts,
// the room's instances, the render state, and textures and surfaces.
#include <cstring>
#include <vector>

#include "runtime/data/ds_tables.h"
#include "runtime/debug/debugger_answers.h"
#include "runtime/debug/debugger_values.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/run/room.h"
#include "runtime/run/run_state.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_frame.h"
#include "runtime/value/instance.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/variable_ids.h"

namespace {

// Bounds the walk along saved frames, so a chain that loops back on itself still ends.
constexpr int32_t kMaxNestedRecords = 100;

// Self and other may be any object: they are looked at as one before anything
// takes them for an instance.
QkObjectBase* AsObject(CInstance* p) { return reinterpret_cast<QkObjectBase*>(p); }
// Variable ids from here up are sent as an index counted from zero: 100005 goes out as 5.
constexpr int32_t kScriptVariableBase = 100000;

// The arguments of a call, when they lie inside the context's stack block.
void WriteArguments(DebugOut& out, const VMExec* ctx, const RValue* args, int32_t count) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(args);
  const bool inside = args != nullptr && count > 0 && ctx->block != nullptr && p >= ctx->block &&
                      p + size_t(count) * sizeof(RValue) <= ctx->block + ctx->stackLength;
  // The context's own argument pointer is accepted even when it points outside the stack block.
  // Any other outside pointer turns the count into 0, so the reader gets an empty list and no
  // memory is read through it.
  if (!inside && !(ctx->args == args && args != nullptr)) count = 0;
  out.U32(uint32_t(count < 0 ? 0 : count));
  for (int32_t i = 0; i < count; i++) Debug_WriteValue(&args[i], out);
}

void WriteEntry(DebugOut& out, const VMExec* ctx, const VMBuffer* buffer, int32_t offset, CInstance* self,
                CInstance* other, const RValue* args, int32_t argc, QkObjectBase* locals) {
  // Without a buffer a zero still fills the eight bytes, so the fields after it keep their places.
  out.U64(buffer != nullptr ? reinterpret_cast<uintptr_t>(buffer->m_code) : 0);
  out.U32(uint32_t(offset));
  Debug_WriteObjectRef(out, AsObject(self));
  Debug_WriteObjectRef(out, AsObject(other));
  WriteArguments(out, ctx, args, argc);
  Debug_WriteLocals(out, locals, true);
}

// The calls a context made inside itself, newest first; each record begins
// with the frame marker, and at most 100 are followed.
int32_t WriteNestedRecords(DebugOut& out, VMExec* ctx) {
  int32_t written = 0;
  uint8_t* at = ctx->frame;
  for (int32_t n = 0; at != nullptr && n < kMaxNestedRecords; n++) {
    // The whole record must lie inside the stack block and carry the marker before its other
    // fields are used. A record that fails either test ends the walk, and the entries already
    // written stay counted.
    if (at < ctx->block || at + sizeof(VMFrameRecord) > ctx->block + ctx->stackLength) break;
    const auto* record = reinterpret_cast<const VMFrameRecord*>(at);
    if (record->magic != kFrameMagic) break;
    // Saved positions are offsets that VM_FromEnd turns into addresses; a negative one means there
    // is none, here for the arguments and below for the previous frame.
    const RValue* args = record->savedArguments >= 0
                             ? reinterpret_cast<const RValue*>(VM_FromEnd(ctx, record->savedArguments))
                             : nullptr;
    WriteEntry(out, ctx, record->savedBuffer, record->savedPc, record->savedSelf, record->savedOther, args,
               record->savedArgumentCount, record->savedLocals);
    written++;
    if (record->previousFrame < 0) break;
    at = VM_FromEnd(ctx, record->previousFrame);
  }
  return written;
}

}  // namespace

void Debug_WriteGlobals(DebugOut& out, bool wanted) {
  const uint32_t at = out.Position();
  // This zero stands as the complete block when globals are not wanted or do not exist. Otherwise
  // it is patched at the end, because the filters below decide how many entries are written.
  out.U32(0);
  QkObjectBase* globals = g_GlobalObject;
  if (!wanted || globals == nullptr || globals->m_variables == nullptr) return;
  uint32_t count = 0;
  const VariableMap* map = globals->m_variables;
  for (int32_t e = 0; e < map->capacity; e++) {
    const VariableMapEntry& entry = map->entries[e];
    // Skips unused map entries, entries without a value, and ids below the script range, for which
    // the index sent would be negative.
    if (entry.hash == 0 || entry.slot == nullptr || entry.id < kScriptVariableBase) continue;
    const RValue* value = entry.slot;
    if (RValue_IsUnset(value)) continue;
    // Null objects, script references and containers are left out of the list; other objects go on
    // to Debug_WriteValue.
    if (RValue_Kind(value) == VALUE_OBJECT &&
        (value->obj == nullptr || value->obj->m_objectKind == OBJECT_KIND_SCRIPTREF ||
         value->obj->m_objectKind == OBJECT_KIND_CONTAINER)) {
      continue;
    }
    // Ids below the limit are sent as an index alone. From the limit up, the entry is -1 followed
    // by the name, so a reader must check for -1 before it expects a string; an id without a known
    // name falls back to the index.
    if (entry.id < g_DebugNameLimit) {
      out.S32(entry.id - kScriptVariableBase);
    } else {
      const char* name = Variable_GetName(entry.id);
      if (name != nullptr && strcmp(name, "<unknown variable>") != 0) {
        out.S32(-1);
        out.String(name);
      } else {
        out.S32(entry.id - kScriptVariableBase);
      }
    }
    Debug_WriteValue(value, out);
    count++;
  }
  out.PatchU32(at, count);
}

void Debug_WriteLocals(DebugOut& out, QkObjectBase* locals, bool wanted) {
  if (!wanted || locals == nullptr || locals->m_variables == nullptr) {
    out.U32(0);
    return;
  }
  const VariableMap* map = locals->m_variables;
  // This count goes out before the loop and is not patched, so the loop must write one entry for
  // each used one. That is why a missing value is sent as unset below instead of being skipped.
  out.U32(uint32_t(map->used));
  for (int32_t e = 0; e < map->capacity; e++) {
    const VariableMapEntry& entry = map->entries[e];
    if (entry.hash == 0) continue;
    out.S32(entry.id);
    RValue unset;
    unset.kind = VALUE_UNSET;
    unset.flags = 0;
    unset.bits = 0;
    Debug_WriteValue(entry.slot != nullptr ? entry.slot : &unset, out);
  }
}

void Debug_WriteCallStack(DebugOut& out, bool wanted) {
  if (!wanted) {
    // All bits set tells "not asked for" apart from an argument count of 0.
    out.U32(0xFFFFFFFFu);
    return;
  }
  VMExec* current = VM_CurrentFrame();
  if (current != nullptr) {
    WriteArguments(out, current, current->args, current->argc);
  } else {
    out.U32(0);
  }
  const uint32_t countAt = out.Position();
  out.U32(0);
  uint32_t frames = 0;
  for (VMExec* ctx = current; ctx != nullptr; ctx = ctx->older) {
    // The current context adds only its arguments, written above, and its nested records;
    // Debug_WriteFrameBlock has already sent its position, self, other and locals. With 2 nested
    // records there and one older context holding 1, the count is 2 + 1 + 1 = 4.
    if (ctx != current) {
      WriteEntry(out, ctx, ctx->buffer, VM_RunningPc(ctx), ctx->self, ctx->other, ctx->args, ctx->argc, ctx->locals);
      frames++;
    }
    frames += uint32_t(WriteNestedRecords(out, ctx));
  }
  out.PatchU32(countAt, frames);
}

// Sends where the game stands, then the parts chosen by flags. With no running frame the answer is
// eight 0xFF bytes alone, so a reader must test that value before it expects the remaining fields.
// A part that was not asked for still writes its marker or zero count, which keeps the following
// parts readable.
void Debug_WriteFrameBlock(DebugOut& out, int32_t flags) {
  VMExec* ctx = VM_CurrentFrame();
  if (ctx == nullptr) {
    out.U64(~uint64_t(0));
    return;
  }
  // The published address of the code (where breakpoints go), not the copy that runs.
  out.U64(reinterpret_cast<uintptr_t>(ctx->buffer->m_code) + uint64_t(VM_RunningPc(ctx)));
  out.U32(uint32_t(VM_RunningPc(ctx)));
  QkObjectBase* self = AsObject(ctx->self);
  Debug_WriteObjectRef(out, self);
  Debug_WriteObjectRef(out, AsObject(ctx->other));
  Debug_WriteLocals(out, ctx->locals, (flags & kDebugStateLocals) != 0);
  // Self may be another kind of object, so its kind is checked before it is written as an
  // instance. The leading 1 or 0 tells the reader whether instance data follows.
  if ((flags & kDebugStateSelf) != 0 && self != nullptr && self->m_objectKind == OBJECT_KIND_INSTANCE) {
    out.U32(1);
    Debug_WriteInstance(out, ctx->self);
  } else {
    out.U32(0);
  }
  Debug_WriteCallStack(out, (flags & kDebugStateCallStack) != 0);
}

void Debug_WriteDsCounts(DebugOut& out) {
  // The six counts carry no labels or total, so their order here is the format: lists, stacks,
  // maps, queues, priorities, grids.
  for (int32_t count : {g_DsLists.count, g_DsStacks.count, g_DsMaps.count, g_DsQueues.count, g_DsPriorities.count,
                        g_DsGrids.count}) {
    out.U32(uint32_t(count));
  }
}

void Debug_WriteInstanceList(DebugOut& out, bool wanted) {
  const uint32_t at = out.Position();
  out.U32(0);
  if (!wanted || g_RunRoom == nullptr) return;
  uint32_t count = 0;
  // Walks the room's active list, two words per instance, and counts along the way; the
  // placeholder is patched once the list ends.
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    out.U32(uint32_t(i->i_id));
    out.U32(uint32_t(i->i_objindex));
    count++;
  }
  out.PatchU32(at, count);
}

void Debug_WriteRenderState(DebugOut& out, bool wanted) {
  if (!wanted) {
    out.U32(0);
    return;
  }
  // Counts the four-byte words that follow: 37 render states, the colour, the alpha and a closing
  // zero, 37 + 3 = 40. Adding a word means changing this number as well.
  out.U32(40);
  uint8_t states[37 * 4] = {};
  g_States.WriteRenderStates(states);
  out.Bytes(states, sizeof states);
  out.U32(GR_Draw_GetColour());
  out.F32(GR_Draw_GetAlpha());
  out.U32(0);
}

void Debug_WriteTexturesAndSurfaces(DebugOut& out, bool wanted) {
  if (!wanted) {
    out.U32(0);
    out.U32(0);
    return;
  }
  // Both totals precede both lists in the answer, so the ids are gathered first. Textures 0 and 2
  // with surface 1 give 2, 1, 0, 2, 1 and then that surface's texture.
  std::vector<int32_t> textures;
  for (int32_t id = 0; id < GR_Texture_Count(); id++) {
    const TexturePage* page = GR_Texture_Lookup(id);
    if (page != nullptr && page->inUse != 0) textures.push_back(id);
  }
  std::vector<int32_t> surfaces;
  for (int32_t id = 0; id < g_SurfaceCount; id++) {
    if (GR_Surface_Exists(id)) surfaces.push_back(id);
  }
  out.U32(uint32_t(textures.size()));
  out.U32(uint32_t(surfaces.size()));
  for (int32_t id : textures) out.S32(id);
  for (int32_t id : surfaces) {
    // A surface takes two words, its id and its texture, while a texture above takes one.
    out.S32(id);
    out.S32(GR_Surface_GetTexture(id));
  }
}
