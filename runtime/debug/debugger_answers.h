// Answers of the debugger link's read commands, alone or in a batch (19): the
// update (1) and the state (11) with the blocks the state is made of; the
// inspection and write commands (debugger_inspect); watches (debugger_watch);
// the not-supported answer (15). Every answer is one packet {0xBE11C0DE, size,
// command, body} sent whole to the client that asked.
#pragma once

#include <cstdint>

#include "runtime/debug/debugger_out.h"

class DbgSocket;

enum DebugReadCommand : uint32_t {
  kDebugReadUpdate = 1,
  kDebugReadInstances = 7,
  kDebugReadStructs = 8,
  kDebugReadWatches = 10,
  kDebugReadState = 11,
  kDebugReadArrays = 12,
  kDebugReadDsContents = 13,
  kDebugReadNotSupported = 15,
  kDebugReadBufferPages = 16,
  kDebugWriteDsValue = 17,
  kDebugReadPixels = 18,
  kDebugBatch = 19,
  kDebugReadFlexPanelNodes = 22,
};

// State request flags.
enum DebugStateFlags : int32_t {
  kDebugStateInstances = 0x01,
  kDebugStateRenderState = 0x02,
  kDebugStateTextures = 0x04,
  kDebugStateGlobals = 0x08,
  kDebugStateLocals = 0x10,
  kDebugStateSelf = 0x20,
  kDebugStateCallStack = 0x40,
};

// Builds the answer of a read command (or a batch of them) and sends it.
void Debug_HandleCommandPacket(uint32_t command, DbgSocket* client, const uint8_t* data, int32_t length);
// Writes one read command's body, reading its arguments from the request.
void Debug_ReadCommand(uint32_t command, DebugOut& answer, DebugRequest& request);

// Used memory (libc's in-use bytes less what the pools hold free) and free memory.
void Debug_MemoryFigures(uint32_t* used, uint64_t* free);

// Blocks of the state answer (debugger_state_blocks.cpp).
void Debug_WriteGlobals(DebugOut& out, bool wanted);
void Debug_WriteLocals(DebugOut& out, QkObjectBase* locals, bool wanted);
void Debug_WriteCallStack(DebugOut& out, bool wanted);
void Debug_WriteFrameBlock(DebugOut& out, int32_t flags);
void Debug_WriteDsCounts(DebugOut& out);
void Debug_WriteInstanceList(DebugOut& out, bool wanted);
void Debug_WriteRenderState(DebugOut& out, bool wanted);
void Debug_WriteTexturesAndSurfaces(DebugOut& out, bool wanted);

// The inspection and write commands (debugger_inspect.cpp).
void Debug_ReadInstancesById(DebugOut& out, DebugRequest& request);
void Debug_ReadStructs(DebugOut& out, DebugRequest& request);
void Debug_ReadArrays(DebugOut& out, DebugRequest& request);
void Debug_ReadDsContents(DebugOut& out, DebugRequest& request);
void Debug_ReadBufferPages(DebugOut& out, DebugRequest& request);
void Debug_WriteDsValue(DebugOut& out, DebugRequest& request);
void Debug_ReadPixels(DebugOut& out, DebugRequest& request);
void Debug_ReadFlexPanelNodes(DebugOut& out, DebugRequest& request);
