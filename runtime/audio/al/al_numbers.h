// Numbers of the software audio layer: OpenAL 1.1's (and its float-format
// extension's) wherever they define one, and a few of the layer's own.
#pragma once

#include <cstdint>

namespace al {

// Errors.
constexpr int32_t kNoError = 0;
constexpr int32_t kInvalidName = 0xA001;
constexpr int32_t kInvalidEnum = 0xA002;
constexpr int32_t kInvalidValue = 0xA003;
constexpr int32_t kInvalidOperation = 0xA004;
constexpr int32_t kOutOfMemory = 0xA005;

// Source states; waiting and stopping are this layer's own.
constexpr int32_t kInitial = 0x1011;
constexpr int32_t kPlaying = 0x1012;
constexpr int32_t kPaused = 0x1013;
constexpr int32_t kStopped = 0x1014;
constexpr int32_t kWaiting = 0x101A;
constexpr int32_t kStopping = 0x101B;

// Source types.
constexpr int32_t kStatic = 0x1028;
constexpr int32_t kStreaming = 0x1029;
constexpr int32_t kUndetermined = 0x1030;

// Source and listener parameters.
constexpr int32_t kSourceRelative = 0x202;
constexpr int32_t kConeInnerAngle = 0x1001;
constexpr int32_t kConeOuterAngle = 0x1002;
constexpr int32_t kPitch = 0x1003;
constexpr int32_t kPosition = 0x1004;
constexpr int32_t kDirection = 0x1005;
constexpr int32_t kVelocity = 0x1006;
constexpr int32_t kLooping = 0x1007;
constexpr int32_t kBuffer = 0x1009;
constexpr int32_t kGain = 0x100A;
constexpr int32_t kMinGain = 0x100D;
constexpr int32_t kMaxGain = 0x100E;
constexpr int32_t kOrientation = 0x100F;
constexpr int32_t kSourceState = 0x1010;
constexpr int32_t kBuffersQueued = 0x1015;
constexpr int32_t kBuffersProcessed = 0x1016;
constexpr int32_t kLoopStart = 0x1018;   // seconds, on the current buffer
constexpr int32_t kLoopEnd = 0x1019;     // seconds, on the current buffer
constexpr int32_t kPendingState = 0x101C;
constexpr int32_t kReferenceDistance = 0x1020;
constexpr int32_t kRolloffFactor = 0x1021;
constexpr int32_t kConeOuterGain = 0x1022;
constexpr int32_t kMaxDistance = 0x1023;
constexpr int32_t kSecOffset = 0x1024;
constexpr int32_t kSampleOffset = 0x1025;
constexpr int32_t kByteOffset = 0x1026;
constexpr int32_t kSourceType = 0x1027;
constexpr int32_t kBus = 0x102A;
constexpr int32_t kBufferQueue = 0x102B;
constexpr int32_t kSyncMaster = 0x102C;
constexpr int32_t kNotifyProcessed = 0x102D;
constexpr int32_t kDopplerFactor = 0xC000;
constexpr int32_t kDistanceModel = 0xD000;
constexpr int32_t kNonSpatial = 0xE000;

// Distance models.
constexpr int32_t kInverseDistance = 0xD001;
constexpr int32_t kInverseDistanceClamped = 0xD002;
constexpr int32_t kLinearDistance = 0xD003;
constexpr int32_t kLinearDistanceClamped = 0xD004;
constexpr int32_t kExponentDistance = 0xD005;
constexpr int32_t kExponentDistanceClamped = 0xD006;
constexpr int32_t kInverseDistanceFaded = 0xD007;
constexpr int32_t kExponentDistanceFaded = 0xD008;

// Buffer queries.
constexpr int32_t kFrequency = 0x2001;
constexpr int32_t kBits = 0x2002;
constexpr int32_t kChannels = 0x2003;
constexpr int32_t kSize = 0x2004;

// Sample formats.
constexpr int32_t kMono8 = 0x1100;
constexpr int32_t kMono16 = 0x1101;
constexpr int32_t kStereo8 = 0x1102;
constexpr int32_t kStereo16 = 0x1103;
constexpr int32_t kMonoFloat = 0x10010;
constexpr int32_t kStereoFloat = 0x10011;
constexpr int32_t kMonoDouble = 0x10012;
constexpr int32_t kStereoDouble = 0x10013;

// Device queries.
constexpr int32_t kDeviceSpecifier = 0x1005;
constexpr int32_t kCaptureDeviceSpecifier = 0x310;
constexpr int32_t kCaptureSamples = 0x312;

// A number truncated toward 0 and held in the 32-bit range (NaN is 0): frame
// positions and integer reads of values past anything a buffer or field holds
// (the default maximum distance is the largest float) read as the nearest end.
inline int32_t TruncatedToInt(double v) {
  if (!(v > double(INT32_MIN))) return v < 0.0 ? INT32_MIN : 0;
  if (v >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(v);
}

}  // namespace al
