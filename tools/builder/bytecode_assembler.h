// A small assembler for the runtime's bytecode, so that data files (and tests)
// can carry script code without compiling C++. One instruction per line, written
// as the disassembler prints it: the mnemonic with its type suffixes, then the
// operand. `;` starts a comment; `name:` defines a label.
//
//   .locals 1                  ; directives: .locals n, .args n, .flags n,
//                              ;   .line n (what follows is source line n)
//   .args 2
//       push.v arg.argument0   ; variables: <instance>.<name>, see below
//       push.v arg.argument1
//       add.v.v
//       pop.v.v local.sum
//       push.v local.sum
//       ret.v
//
// Operands by form:
//   push.d 1.5  push.f 1.5  push.i 7  push.l 7  push.b true  push.e 7  push.i.e 7 (16-bit)
//   push.s "text"                      a string of the data file's string table
//   push.v / pop.v.T / push.l.v / push.g.v / push.b.v  a variable reference:
//       <instance>.<name>[flags]     instance: self other all noone global builtin local
//                                    localself stacktop keyed enclosing unset arg static,
//                                    a number (object index; 100000 and up an instance id),
//                                    or `stack` (the instance type was pushed);
//       flags: [] an array index was pushed, [w] read for writing, [wg] and grow
//   pop.v.~ <ref>  pop.v.u <ref>       delete, unset
//   popv.e.T k m                       the swap form (k, m 8-byte words)
//   dup.T n  dup.T swap a b            n = items - 1
//   set.T.T lt|le|eq|ne|ge|gt
//   b / bt / bf <label>
//   call.i <name or #index> <argc>     call.v <argc>
//   pushenv <label>  pushenv value <label>  popenv <label>  popenv break
//   ret.T  exit.e  popz.T
//   pushref <type> <index>  pushref script <name>   isnullish savearef restorearef setstatic
//   isstaticok setowner pushac popaf pushaf chkindex  break <sub-code>
//   .word <n>                          a raw 32-bit word
// A label used as an operand (`@name`) is its byte offset. Try statements:
//   try <catch label or -1> <finally label or -1>
//   untry            catch <ref>            endfinally
// expand to the calls of the runtime's try builtins.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvbuild {

// An operand word whose value is resolved later (by name).
struct BytecodeReference {
  std::string name;
  uint32_t offset;  // of the operand word in the code
};

struct Assembly {
  std::vector<uint8_t> code;
  int32_t locals = 0;
  int32_t args = 0;
  int32_t flags = 0;  // the three flag bits
  std::vector<BytecodeReference> variables;  // operand words: variable id in bits 26-0
  std::vector<BytecodeReference> functions;  // operand words: a function index
  std::vector<BytecodeReference> strings;    // operand words: a string table index
  // The line table for the debugger: {byte offset, source line}, by offset.
  std::vector<std::pair<uint32_t, int32_t>> lines;
};

// Assembles the text; false with "line N: reason" in error.
bool AssembleBytecode(const std::string& text, Assembly* out, std::string* error);

// Writes resolved ids into the operand words (for code that runs without a data
// file): the variable id (the reference's flag bits are kept), the function
// index, the string index.
void ResolveBytecode(Assembly* assembly, const std::function<int32_t(const std::string&)>& variable,
                     const std::function<int32_t(const std::string&)>& function,
                     const std::function<int32_t(const std::string&)>& string);

}  // namespace orvbuild
