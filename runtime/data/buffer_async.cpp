/*
 * Turns buffer saves and loads into queued requests, each carrying a linked list of files. A save
 * copies its bytes into its node at once, while a load raises the use count of its target buffer.
 * Files go out as a request of their own or collect in the shared group state until the group
 * ends. The request pass polls Buffer_AsyncWork for the file work; Buffer_AsyncProcess, the
 * default result callback, then drops the use counts and builds the event map.
 */
#include "runtime/data/buffer_async.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/platform/allowed_paths.h"
#include "runtime/platform/async_queue.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"

namespace {

const char kNodeTag[] = "Files/Buffer/Buffer_Manager";

// At most one of the two lists is filled, because Request refuses to mix directions. New nodes go
// in at the head, so files are handled in the reverse of the order they were asked for.
struct GroupState {
  char* name = nullptr;  // the open group, null when none
  AsyncFileNode* saves = nullptr;
  AsyncFileNode* loads = nullptr;
};
GroupState s_group;

// Stored by buffer_async_group_option; only "temprloc" has an effect here.
struct GroupOptions {
  std::string subtitle, slotTitle, ps4TitleId, ps4Fingerprint, ps5TitleId, ps5Fingerprint;
  bool showDialog = false;
  int32_t savePadIndex = 0, saveSlotSize = 0, outOfSpaceMessage = 0, accountIndex = -1, createBackup = 0;
  bool noSpaceDialog = false, retryWhenNoSpace = false;
};
// Buffer_AsyncGroupEnd puts accountIndex back to -1 after a request it makes; the other values
// stay until set again or reset.
GroupOptions s_options;

// Frees the nodes with their names and data but leaves use counts alone, so DropUses has to run
// first for loads, while the list can still be walked.
void FreeNodes(AsyncFileNode* node) {
  while (node != nullptr) {
    AsyncFileNode* next = node->next;
    MemoryManager::Free(node->name);
    MemoryManager::Free(node->data);
    MemoryManager::Free(node);
    node = next;
  }
}

AsyncFileNode* NewNode(int32_t buffer, const char* name, int32_t length, int32_t offset, void* userData) {
  // The members next, data and skip are not assigned below, so the block has to arrive zeroed:
  // list walks and FreeNodes follow next.
  auto* node = static_cast<AsyncFileNode*>(MemoryManager::Alloc(sizeof(AsyncFileNode), kNodeTag, __LINE__, true));
  if (node == nullptr) return nullptr;
  node->buffer = buffer;
  node->name = Memory_StrDup(name != nullptr ? name : "");
  node->length = length;
  node->offset = offset;
  node->userData = userData;
  return node;
}

// Loads in flight keep their buffer from buffer_delete; the event lets it go.
void DropUse(int32_t index) {
  if (index < 0 || index >= Buffer_Capacity()) {
    g_Console->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
    return;
  }
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) {
    g_Console->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", index);
    return;
  }
  if (--b->useCount < 0) g_Console->Output("Decrementing buffer ref count to less than zero\n");
}

void DropUses(AsyncFileNode* loads) {
  for (AsyncFileNode* n = loads; n != nullptr; n = n->next) DropUse(n->buffer);
}

// Group "slot1" and file "a.dat" give "slot1/a.dat"; an empty group name gives plain "a.dat".
std::string PathOf(const ASYNC_SAVE_LOAD_REQ_CONTEXT* c, const AsyncFileNode* node) {
  if (c->noFolder) return node->name;
  return std::string(c->groupName) + "/" + node->name;
}

void SaveFiles(ASYNC_SAVE_LOAD_REQ_CONTEXT* c) {
  for (AsyncFileNode* n = c->nodes; n != nullptr; n = n->next) {
    // A failed file sets the status of the whole request to 0, but the remaining files are still
    // written.
    if (!LoadSave_WriteSaveFile(PathOf(c, n).c_str(), n->data, size_t(n->length))) c->fileStatus = 0;
  }
}

void LoadFiles(ASYNC_SAVE_LOAD_REQ_CONTEXT* c) {
  for (AsyncFileNode* n = c->nodes; n != nullptr; n = n->next) {
    uint8_t* bytes = nullptr;
    int32_t length = 0;
    // The group folder is tried first, then the plain name, so a file outside the folder is still
    // found.
    if (!Buffer_ReadWholeFile(PathOf(c, n).c_str(), &bytes, &length) &&
        !Buffer_ReadWholeFile(n->name, &bytes, &length)) {
      c->fileStatus = 0;
      continue;
    }
    // The buffer is looked up by index again because this runs later than the request. Only a grow
    // buffer is enlarged to hold the bytes.
    if (IBuffer* b = Buffer_Get(n->buffer)) {
      IBuffer::CopyFromMemory(b, bytes, length, 0, n->length, n->offset, b->type == BUFFER_GROW, false, false);
    }
    MemoryManager::Free(bytes);
  }
}

bool HasBlankOrSlash(const char* name) { return std::strpbrk(name, " \t\r\n\\/") != nullptr; }

void CloseGroup() {
  MemoryManager::Free(s_group.name);
  s_group.name = nullptr;
}

// A file that joins an open group gives -1 although it was accepted, since the id exists only once
// Buffer_AsyncGroupEnd makes the request. With joinGroup set but no group open, it is queued at
// once.
template <bool Save>
int32_t Request(int32_t index, const char* name, int32_t offset, int32_t size, AsyncResultCallback callback,
                void* userData, int32_t userValue, bool joinGroup, const char* groupName) {
  // Checked before anything is allocated or counted, so a refused call leaves nothing to undo.
  if (joinGroup && (Save ? s_group.loads : s_group.saves) != nullptr) {
    Code_Error("mixing async save and loads in the same group");
    return -1;
  }
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) {
    Code_Error("Illegal Buffer Index %d", index);
    return -1;
  }
  AsyncFileNode* node;
  if (Save) {
    // The bytes are taken now: later changes to the buffer do not reach the file.
    const int64_t used = b->usedSize;
    // The range is clamped to the used bytes, in 64 bits so that start + size cannot overflow.
    // With 10 bytes used, offset 8 and size 5 give start 8 and length 2; a negative size takes
    // everything from start on.
    const int64_t start = std::min<int64_t>(std::max(offset, 0), used);
    const int64_t length = size < 0 || start + size > used ? used - start : size;
    node = NewNode(index, name, int32_t(length), int32_t(start), userData);
    if (node == nullptr) return -1;
    if (length > 0) {
      node->data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length), kNodeTag, __LINE__, false));
      if (node->data == nullptr) {
        FreeNodes(node);
        return -1;
      }
      std::memcpy(node->data, b->data + start, size_t(length));
    }
  } else {
    node = NewNode(index, name, size, offset, userData);
    if (node == nullptr) return -1;
    // Raised only once the node exists, so each count has a node through which DropUses can take
    // it back.
    ++b->useCount;
  }
  const char* folder = groupName != nullptr ? groupName : "default";
  if (!joinGroup) return Buffer_QueueAsyncRequest(Save, node, folder, false, callback, userValue, false);
  AsyncFileNode*& pending = Save ? s_group.saves : s_group.loads;
  node->next = pending;
  pending = node;
  if (s_group.name != nullptr) return -1;
  // The list head is passed by value, so clearing the group lists inside the call does not lose
  // it.
  return Buffer_QueueAsyncRequest(Save, pending, folder, false, callback, userValue, true);
}

}  // namespace

// Left in state 1 (neither in progress nor finished): the pass only polls it.
ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncProcessFn processFn)
    : HTTP_REQ_CONTEXT(nullptr, 0, processFn, nullptr, nullptr, false) {
  progress = Buffer_AsyncWork;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() {
  FreeNodes(nodes);
  MemoryManager::Free(groupName);
}

int32_t Buffer_SaveAsync(int32_t index, const char* name, int32_t offset, int32_t size, AsyncResultCallback callback,
                         void* userData, int32_t userValue, bool joinGroup, const char* groupName) {
  return Request<true>(index, name, offset, size, callback, userData, userValue, joinGroup, groupName);
}

int32_t Buffer_LoadAsync(int32_t index, const char* name, int32_t offset, int32_t size, AsyncResultCallback callback,
                         void* userData, int32_t userValue, bool joinGroup, const char* groupName) {
  return Request<false>(index, name, offset, size, callback, userData, userValue, joinGroup, groupName);
}

bool Buffer_InAsyncGroup() { return s_group.name != nullptr; }

int32_t Buffer_QueueAsyncRequest(bool isSave, AsyncFileNode* nodes, const char* groupName, bool groupFlag,
                                 AsyncResultCallback callback, int32_t userValue, bool clearGroupLists) {
  // Cleared before the bundle check can refuse, so the group does not keep pointing at nodes that
  // are freed below or handed to a request.
  if (clearGroupLists) {
    s_group.saves = nullptr;
    s_group.loads = nullptr;
  }
  if (!isSave) {
    int32_t files = 0;
    bool fromBundle = false;
    for (AsyncFileNode* n = nodes; n != nullptr; n = n->next) ++files;
    // A load of one file skips this check. The scan stops at the first bundle file, which is
    // enough to refuse the request.
    if (files >= 2) {
      for (AsyncFileNode* n = nodes; n != nullptr && !fromBundle; n = n->next) {
        g_Console->Output("LOAD: checking file %s\n", n->name);
        fromBundle = LoadSave_BundleFileExists(n->name);
      }
    }
    g_Console->Output("LOAD: numFiles %d, numBundleFiles %d\n", files, fromBundle ? 1 : 0);
    if (fromBundle) {
      // The refused request's buffers become deletable again.
      DropUses(nodes);
      FreeNodes(nodes);
      Code_Error("Do not mix buffer loads from bundle and savedata in one group.");
      return -1;
    }
  }
  // The request takes over the node list and frees it in its destructor. It keeps its own copy of
  // the group name, so Buffer_AsyncGroupEnd can free the original right after.
  auto* c = new ASYNC_SAVE_LOAD_REQ_CONTEXT(callback != nullptr ? callback : Buffer_AsyncProcess);
  c->nodes = nodes;
  c->groupName = Memory_StrDup(groupName != nullptr ? groupName : "");
  c->noFolder = groupName == nullptr || groupName[0] == '\0';
  c->isSave = isSave;
  c->group = groupFlag;
  c->userValue = userValue;
  return c->id;
}

void Buffer_AsyncWork(HTTP_REQ_CONTEXT* context) {
  auto* c = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  // Without this check another poll after the work is done would read or write the files again.
  if (c->state == kHttpStatusFinished) return;
  if (c->isSave) {
    SaveFiles(c);
  } else {
    LoadFiles(c);
  }
  c->state = kHttpStatusFinished;
}

int32_t Buffer_AsyncProcess(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad) {
  auto* c = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  // Dropped before the event number is returned, so the script handling the event can already
  // delete the buffer.
  if (!c->isSave) DropUses(c->nodes);
  *asyncLoad = CreateDsMap(3, "id", double(c->id), nullptr, "status", double(c->fileStatus), nullptr, "error",
                           double(c->error), nullptr);
  return kEventSaveLoad;
}

void Buffer_AsyncGroupBegin(const char* name) {
  if (s_group.name != nullptr) {
    Code_Error("only one buffer group at a time");
    return;
  }
  // A null name becomes the empty name, which still opens a group, since only the pointer is
  // tested, but its files get no folder.
  if (name == nullptr) name = "";
  if (HasBlankOrSlash(name)) {
    Code_Error("Group name should not contain whitespace or slash characters.");
    return;
  }
  s_group.name = Memory_StrDup(name);
}

int32_t Buffer_AsyncGroupEnd() {
  if (s_group.name == nullptr) {
    Code_Error("no matching buffer_group_begin");
    return -1;
  }
  const bool isSave = s_group.loads == nullptr;
  AsyncFileNode* list = isSave ? s_group.saves : s_group.loads;
  // An empty group stays open: the script may still add to it and end it.
  if (list == nullptr) {
    Code_Error("no content in group to save");
    return -1;
  }
  // A refused request raises and leaves the group open (its nodes are freed);
  // only a made request closes it.
  const int32_t id = Buffer_QueueAsyncRequest(isSave, list, s_group.name, true, nullptr, 0, true);
  if (id < 0) return -1;
  s_options.accountIndex = -1;
  CloseGroup();
  return id;
}

// Text options and "showdialog" return 1; numbers, flags, "temprloc" and unknown names return 0.
int32_t Buffer_AsyncGroupOption(const RValue* args) {
  const std::string option = QkGetString(args, 0);
  // Deferred in a lambda so that args[1] is converted to text only for an option that takes text.
  auto text = [&] { return std::string(QkGetString(args, 1)); };
  if (option == "subtitle") {
    s_options.subtitle = text();
    return 1;
  }
  if (option == "slottitle") {
    s_options.slotTitle = text();
    return 1;
  }
  std::string* platformText = option == "ps4_titleid"       ? &s_options.ps4TitleId
                              : option == "ps4_fingerprint" ? &s_options.ps4Fingerprint
                              : option == "ps5_titleid"     ? &s_options.ps5TitleId
                              : option == "ps5_fingerprint" ? &s_options.ps5Fingerprint
                                                            : nullptr;
  if (platformText != nullptr) {
    *platformText = text();
    return 1;
  }
  if (option == "showdialog") {
    s_options.showDialog = QkGetBool(args, 1);
    return 1;
  }
  if (option == "temprloc") {
    const std::string dir = text();
    LoadSave_AddAllowedPath(kAllowedPathsRead, dir.c_str(), true);
    LoadSave_AddAllowedPath(kAllowedPathsWrite, dir.c_str(), true);
    return 0;
  }
  int32_t* number = option == "savepadindex"          ? &s_options.savePadIndex
                    : option == "saveslotsize"        ? &s_options.saveSlotSize
                    : option == "vita_outofspace_msg" ? &s_options.outOfSpaceMessage
                    : option == "accountindex"        ? &s_options.accountIndex
                    : option == "ps_create_backup"    ? &s_options.createBackup
                                                      : nullptr;
  if (number != nullptr) {
    *number = QkGetInt32(args, 1);
    return 0;
  }
  bool* flag = option == "ps5_nospace_dialog"         ? &s_options.noSpaceDialog
               : option == "ps5_retrysavewhennospace" ? &s_options.retryWhenNoSpace
                                                      : nullptr;
  if (flag != nullptr) {
    *flag = QkGetInt32(args, 1) != 0;
    return 0;
  }
  g_Console->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option.c_str());
  return 0;
}

void Buffer_AsyncReset() {
  CloseGroup();
  // Pending loads have raised use counts but no request to drop them, so this happens here, before
  // their nodes are freed. Requests already queued are not touched.
  DropUses(s_group.loads);
  FreeNodes(s_group.saves);
  FreeNodes(s_group.loads);
  s_group.saves = nullptr;
  s_group.loads = nullptr;
  s_options = GroupOptions();
}
