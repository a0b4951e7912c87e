// Ogg Vorbis sounds for the builder: encoding a WAV image through the
// orvolith-oggenc program (libvorbis never joins a process that decodes), and the
// duration of an Ogg Vorbis stream read from its pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvbuild {

bool IsOgg(const std::vector<uint8_t>& data);

// The encoder program: $ORV_OGGENC, else beside the running program, else the one
// of this build tree.
std::string OggEncoderPath();

// quality -0.1 .. 1; the serial number makes the output the same for the same input.
bool EncodeOgg(const std::vector<uint8_t>& wav, float quality, uint32_t serial, std::vector<uint8_t>& ogg,
               std::string& error);

// Length of the stream's last granule position at its identification header's rate.
bool OggDuration(const std::vector<uint8_t>& ogg, double& seconds, std::string& error);

}  // namespace orvbuild
