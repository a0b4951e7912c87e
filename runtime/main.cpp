// Process entry of the runner; the restart loop lives in runtime/boot/entry.cpp.
#include "runtime/boot/entry.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv); }
