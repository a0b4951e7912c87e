/*
 * Resolves a block's format from a small table: the channel count selects the row, the sample
 * width the column. The sample rate is stored even when the lookup fails.
 */
#include "runtime/audio/al/audio_data_buffer.h"

#include "runtime/audio/host/qkal_log.h"

namespace {
// Rows: 1, 2, 4, 6, 7, 8 channels; columns: 1, 2, 4, 8 bytes per sample; 0 = none.
struct FormatRow {
  int32_t channels;
  int32_t formats[4];
};
constexpr FormatRow kFormats[] = {
    {1, {0x1100, 0x1101, 0x10010, 0x10012}}, {2, {0x1102, 0x1103, 0x10011, 0x10013}},
    {4, {0x1204, 0x1205, 0x1206, 0}},        {6, {0x120A, 0x120B, 0x120C, 0}},
    {7, {0x120D, 0x120E, 0x120F, 0}},        {8, {0x1210, 0x1211, 0x1212, 0}},
};
}  // namespace

void AudioDataBuffer::SetFormat(int32_t sampleRate, int32_t channels, int32_t bytesPerSample) {
  m_sampleRate = sampleRate;
  // Two bytes give column 1, so stereo 16-bit yields 0x1103; a width of 3 gives -1, which the loop
  // tests before indexing.
  int column = bytesPerSample == 1 ? 0 : bytesPerSample == 2 ? 1 : bytesPerSample == 4 ? 2 : bytesPerSample == 8 ? 3 : -1;
  m_format = -1;
  for (const FormatRow& row : kFormats)
    if (row.channels == channels && column >= 0 && row.formats[column] != 0) m_format = row.formats[column];
  if (m_format == -1) QkAL_Log(2, "Error: Failed to set buffer format\n");
}
