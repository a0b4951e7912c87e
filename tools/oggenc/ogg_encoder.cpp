/*
 * Turns the bytes of a WAV file into interleaved float samples and those into an Ogg Vorbis
 * stream, all in memory. ReadPcmWav fills the Pcm that EncodeOggVorbis takes; both report failure
 * by returning false with a message in error. The encoder writes the three header packets first,
 * then feeds samples in chunks, and after each chunk Drain moves finished blocks through packets
 * into pages appended to out.
 */
#include "tools/oggenc/ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace orvogg {

namespace {

// Little-endian read with no bounds check: the caller makes sure that at + 4 does not pass the
// end.
uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}
uint16_t Get16(const std::vector<uint8_t>& v, size_t at) { return uint16_t(v[at] | v[at + 1] << 8); }

void WritePage(const ogg_page& page, std::vector<uint8_t>& out) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Every block the analysis has ready, through to pages.
void Drain(vorbis_dsp_state& vd, vorbis_block& vb, ogg_stream_state& os, std::vector<uint8_t>& out) {
  ogg_packet packet;
  ogg_page page;
  // Pageout yields only pages that are full enough, so a remainder stays in the stream state until
  // a later call or the final flush.
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &packet)) {
      ogg_stream_packetin(&os, &packet);
      while (ogg_stream_pageout(&os, &page)) WritePage(page, out);
    }
  }
}

}  // namespace

bool ReadPcmWav(const std::vector<uint8_t>& wav, Pcm& pcm, std::string& error) {
  if (wav.size() < 12 || Get32(wav, 0) != 0x46464952u || Get32(wav, 8) != 0x45564157u) {
    error = "not a RIFF/WAVE sound";
    return false;
  }
  int bits = 0;
  size_t pos = 12;
  while (pos + 8 <= wav.size()) {
    const uint32_t id = Get32(wav, pos), len = Get32(wav, pos + 4);
    const size_t body = pos + 8;
    // Subtracting cannot wrap, since the loop condition keeps body within the file. A chunk
    // claiming more bytes than remain ends the search.
    if (len > wav.size() - body) break;
    if (id == 0x20746D66u && len >= 16) {  // "fmt "
      if (Get16(wav, body) != 1) {
        error = "WAV is not integer PCM";
        return false;
      }
      pcm.channels = Get16(wav, body + 2);
      pcm.rate = int(Get32(wav, body + 4));
      bits = Get16(wav, body + 14);
    } else if (id == 0x61746164u) {  // "data"
      // bits is still 0 if no format chunk came earlier, so that order is refused here too.
      if ((bits != 8 && bits != 16) || pcm.channels < 1 || pcm.channels > 8 || pcm.rate <= 0) {
        error = "WAV must be 8 or 16 bits, 1 to 8 channels, with its format first";
        return false;
      }
      const size_t count = len / size_t(bits / 8);
      pcm.samples.resize(count);
      // 8-bit samples are unsigned around 128 (0 gives -1.0, 192 gives 0.5); 16-bit ones are
      // signed (-16384 gives -0.5).
      for (size_t i = 0; i < count; ++i)
        pcm.samples[i] = bits == 8 ? (float(wav[body + i]) - 128.0f) / 128.0f
                                   : float(int16_t(Get16(wav, body + 2 * i))) / 32768.0f;
      // Drops an incomplete last frame: 7 stereo samples become 6.
      pcm.samples.resize(count - count % size_t(pcm.channels));
      return true;
    }
    // Chunks are padded to even length: a len of 5 advances 6 bytes past body.
    pos = body + len + (len & 1);
  }
  error = "WAV has no data chunk";
  return false;
}

bool EncodeOggVorbis(const Pcm& pcm, float quality, uint32_t serial, std::vector<uint8_t>& out, std::string& error) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
    vorbis_info_clear(&vi);
    error = "the Vorbis encoder refused " + std::to_string(pcm.channels) + " channels at " + std::to_string(pcm.rate) +
            " Hz";
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "orvolith-oggenc");
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, int(serial));

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Flushing forces the headers out even on a part-filled page, so audio starts on a fresh page as
  // Vorbis in Ogg requires.
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) WritePage(page, out);

  const size_t frames = pcm.samples.size() / size_t(pcm.channels);
  constexpr size_t kChunk = 1024;
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    float** buffer = vorbis_analysis_buffer(&vd, int(n));
    // Splits interleaved samples by channel: in stereo, frame 2 of channel 1 is sample 5.
    for (size_t f = 0; f < n; ++f)
      for (int c = 0; c < pcm.channels; ++c) buffer[c][f] = pcm.samples[(start + f) * size_t(pcm.channels) + size_t(c)];
    vorbis_analysis_wrote(&vd, int(n));
    Drain(vd, vb, os, out);
  }
  // Writing zero frames marks the end of input, which releases the last blocks and flags the final
  // packet.
  vorbis_analysis_wrote(&vd, 0);
  Drain(vd, vb, os, out);
  while (ogg_stream_flush(&os, &page)) WritePage(page, out);

  // The info goes last because the block and analysis state refer to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

}  // namespace orvogg
