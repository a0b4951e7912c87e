// The bytecode breakpoint table. Stub until the interpreter lands.
#pragma once

// Empties the breakpoint table.
void Breakpoints_Clear();
