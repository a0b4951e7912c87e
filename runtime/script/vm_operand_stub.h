// Inline operand sizes of bytecode data types as the load-time walkers count them.
// Stub until the bytecode area lands (same table: 8, 4, 4, 8, 4, 4, 4 for types 0-6,
// 0 from type 7 on).
#pragma once

int VM_OperandSize(int type);
