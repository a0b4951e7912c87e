// Process entry of the runner; the restart loop lives in runtime/platform/entry.cpp.
#include "runtime/platform/entry.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv); }
