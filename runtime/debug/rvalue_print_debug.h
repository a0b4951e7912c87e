// The short debug text of a value, printed piece by piece through a console
// (for example one that collects the text): numbers as integers when whole,
// strings in double quotes, arrays in braces with at most 30 elements, structs
// as "[[Object address class]]".
#pragma once

struct RValue;
class tagIConsole;

void RValue_PrintDebug(tagIConsole* console, const RValue* value);
