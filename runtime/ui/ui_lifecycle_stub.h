// Flex panels at shutdown. Stub until the UI layer lands.
#pragma once

void FlexPanel_Shutdown();
