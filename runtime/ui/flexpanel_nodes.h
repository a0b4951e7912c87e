// Flex-panel nodes: every node scripts and UI layers use is a flex::Node with a
// small context record, kept in one table whose index is the node's id. Ids are
// handed out in increasing order and never reused; a deleted node leaves a null
// entry behind, so a stale reference is always rejected.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/ui/flex/flex_node.h"
#include "runtime/value/rvalue.h"

class QkObjectBase;

struct FlexPanelNodeContext {
  std::string name;  // empty while unnamed
  bool named = false;
  int32_t nameHash = 0;  // variable id of the name; 0 while unnamed
  int32_t id = -1;
  void* owner = nullptr;  // the UI-layer container owning the node; null for script nodes
  QkObjectBase* data = nullptr;  // the script's data struct, rooted while held
  RValue measure;                 // the script's measure function, or undefined

  FlexPanelNodeContext() { RValue_SetUndefined(&measure); }
};

// Null when no node could be made.
flex::Node* FlexPanel_CreateNode(void* owner);
// With recursive, the whole subtree goes; without, the children become roots.
// The nodes leave the table and the tree before any panel goes, so a Destroy
// event its elements' objects run finds them deleted.
void FlexPanel_DeleteNode(flex::Node* node, bool recursive);

// Walks that run script code between their steps hold the tree they walk: a
// layout (script measure functions) and the reading of a tree into a struct
// (an instance element's pre-creation code). A node of a held tree is not to
// be deleted, moved or laid out again: the builtins that would refuse with
// "%s() cannot change a flexpanel node while %s", the second text naming the
// walk ("its layout is being calculated", "it is being read into a struct").
class FlexPanelTreeHold {
 public:
  FlexPanelTreeHold(const flex::Node* node, const char* why);
  ~FlexPanelTreeHold();
  FlexPanelTreeHold(const FlexPanelTreeHold&) = delete;
  FlexPanelTreeHold& operator=(const FlexPanelTreeHold&) = delete;
};
// Why the node's tree is held; null when it is not.
const char* FlexPanel_HeldBecause(const flex::Node* node);
// Raises the refusal for the builtin when the node's tree is held.
bool FlexPanel_RefuseWhileHeld(const flex::Node* node, const char* builtin);
// Lays out the node's subtree at the rounding scale, holding its tree; false
// (nothing done) when the tree is held already.
bool FlexPanel_CalculateLayout(flex::Node* node, float width, float height, flex::Direction direction);

FlexPanelNodeContext* FlexPanel_Context(const flex::Node* node);
int32_t FlexPanel_GetNodeId(const flex::Node* node);
void* FlexPanel_GetOwner(const flex::Node* node);
void FlexPanel_SetNodeName(flex::Node* node, const char* name);
// The node's data struct (null: none yet); setting one roots it and lets the old go.
QkObjectBase* FlexPanel_GetData(const flex::Node* node);
void FlexPanel_SetData(flex::Node* node, QkObjectBase* data);
// The script measure function: kept (rooted) in the node; undefined clears it
// and the layout's measure callback, anything else installs the callback.
void FlexPanel_SetMeasureFunctionValue(flex::Node* node, const RValue* fn);
bool FlexPanel_HasMeasureFunction(const flex::Node* node);
// Calls it (self the global object) with (width, width mode, height, height
// mode) and reads "width" and "height" of the struct it returns as numbers; a
// missing member, or a result that is no struct, keeps the offered size.
flex::Size FlexPanel_CallMeasureFunction(flex::Node* node, float width, flex::MeasureMode widthMode, float height,
                                         flex::MeasureMode heightMode);

// The table as the reference checks read it: ids below the next id, entries
// null once deleted.
int32_t FlexPanel_NextId();
int32_t FlexPanel_Capacity();
void** FlexPanel_Table();
flex::Node* FlexPanel_NodeById(int32_t id);

// Depth-first, pre-order, the node itself first: by exact name when name is not
// null (unnamed nodes never match), otherwise by name hash (unnamed: 0).
flex::Node* FlexPanel_FindByName(flex::Node* node, const char* name, int32_t hash);

// Pixels per layout point for every later layout; 0 turns rounding off.
void FlexPanel_SetRoundingScale(float scale);
float FlexPanel_GetRoundingScale();

// Frees every node and the table (end of the program).
void FlexPanel_Shutdown();
