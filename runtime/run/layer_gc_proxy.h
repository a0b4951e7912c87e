// A layer's begin script, end script and effect kept alive for the collector:
// a layer is not collected, so a method or effect only a layer holds would
// otherwise be freed by the next collection. The layer's proxy (a RootedValues)
// is made with the first object stored in one of them; the run loop's root
// provider also adds the proxies of every room's layers and of the kept layers
// (a game whose global object came before its load has no root container).
#pragma once

struct CLayer;
class RootedValues;

// A new proxy for the layer's three value fields; the caller keeps any object
// it is about to store reachable while it is made.
RootedValues* Layer_GCProxy_Create(CLayer* layer);
// The proxies of the layers of the running room, the live rooms, the room
// assets and the kept layers as roots of a collection.
void Layer_AddProxyRoots();
