// Watch expressions as the debugger sends them: compiled here to the game's
// bytecode (through the bytecode assembler), with the variable, function and
// string names the code refers to, for the game to tie to its own ids.
//
//   expression := term {("+" | "-") term}
//   term       := factor {("*" | "/") factor}
//   factor     := number | "text" | name | scope "." name | name "(" [expression {"," expression}] ")"
//               | "(" expression ")" | "-" factor
//   scope      := self | other | global | local
// A bare name is a local of the running script when it has one of that name,
// else a variable of self.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orvdbg {

struct CompiledWatch {
  std::vector<uint8_t> code;
  struct Link {
    std::string name;
    std::vector<uint32_t> offsets;
  };
  std::vector<Link> variables;  // offsets of the instruction words
  std::vector<Link> functions;  // offsets of the operand words
  std::vector<std::string> strings;
  std::vector<uint32_t> stringOffsets;  // operand words of the string pushes
};

// False with the reason in *error when the expression does not compile.
bool CompileWatch(const std::string& expression, const std::set<std::string>& locals, CompiledWatch* out,
                  std::string* error);

}  // namespace orvdbg
