// The script interface of the socket layer: creating sockets and servers,
// connecting, sending, resolving, destroying and options. Received data and
// connect results reach scripts only as Networking events.
#pragma once

// Clears the socket table and registers the family's builtins in their order.
void Network_RegisterFunctions();
