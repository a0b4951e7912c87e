// The error room's message pictures: one frame per connection error code (the
// message object shows the frame of the code it is given), each a screen saying
// in words why the connection failed and what to do, with the OK button drawn
// where the message object takes its click.
#pragma once

#include "tools/builder/image.h"

namespace orvgame {

// The error codes that have a picture: 0 (no connection attempt) to 9.
constexpr int kMessageCount = 10;
// The OK button, in room pixels (the picture covers the room from its origin).
constexpr int kOkLeft = 223, kOkTop = 153, kOkRight = 255, kOkBottom = 169;

// The picture of a code, width x height pixels, opaque.
orvbuild::Image MessagePicture(int code, int width, int height);

// The connecting room's picture: what is happening and how to go back, its
// Cancel button over the place the connecting room takes a click (the OK
// button's).
orvbuild::Image ConnectingPicture(int width, int height);

}  // namespace orvgame
