#include "runtime/script/vm_operand_stub.h"

// Stub: the bytecode area owns this table.
int VM_OperandSize(int type) {
  static const int kSizes[7] = {8, 4, 4, 8, 4, 4, 4};
  return type >= 0 && type < 7 ? kSizes[type] : 0;
}
