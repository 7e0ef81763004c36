// GIF decode and encode of a 100-frame 640 x 480 animation, in memory; with
// PICTORAVELL_GIF_BENCH_FILE set, also of that file from and to disk (the
// input of bench/compare_gif.sh).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "formats/BufferedFile.h"
#include "formats/GifCodec.h"
#include "formats/GifLzw.h"
#include "imaging/AnimFrame.h"
#include "formats/MemStream.h"

namespace {

// One set of sizes serves the generated animation, the screen size given to the encoder, the byte
// counts of the decode benchmarks and the row loop of the LZW benchmark.
constexpr int kFrames = 100, kWidth = 640, kHeight = 480;

// A moving pattern of soft bands with some texture: about as compressible
// as a rendered animation.
std::vector<CAnimFrame> MakeAnimation() {
  std::vector<CAnimFrame> frames(kFrames);
  for (int k = 0; k < kFrames; ++k) {
    CRasterImage image;
    image.Create(kWidth, kHeight, 8);
    RGBQUAD* pal = image.GetWritablePalette();
    for (int i = 0; i < 256; ++i)
      pal[i] = MakeRGBQuad(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3));
    uint8_t* bits = image.GetWritableBits();
    // Each frame starts its noise from its own seed, so frames differ from one another but every
    // run makes the same animation.
    unsigned seed = 12345u + static_cast<unsigned>(k);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // A linear congruential step; its bits 16 and up, taken modulo 4 below, add 0 to 3 of
        // noise to the band value.
        seed = seed * 1103515245u + 12345u;
        // The bands move 3 pixels per frame across and 2 down; for k = 0, x = 24, y = 18 the band
        // is (2 + 2) * 5 = 20, so the pixel is 20 to 23. Large sums, up to (78 + 75) * 5 = 765 in
        // the last frame's corner, keep only their low 8 bits in the cast below.
        const int band = ((x + 3 * k) / 12 + (y + 2 * k) / 9) * 5;
        bits[y * kWidth + x] = static_cast<uint8_t>(band + ((seed >> 16) % 4));
      }
    frames[static_cast<size_t>(k)].m_image = image;
    frames[static_cast<size_t>(k)].m_nDelay = 4;
  }
  return frames;
}

std::vector<CAnimFrame>& Animation() {
  // Made once, at the first call; the encode benchmark calls this before its loop, so making the
  // frames is never timed.
  static std::vector<CAnimFrame> frames = MakeAnimation();
  return frames;
}

// The screen size is stored as int16_t, so both sides must fit in 16 signed bits.
void Encode(std::vector<CAnimFrame>& frames, CBufferedFile* stream, int width, int height) {
  CCodecJob job;
  job.m_pStream = stream;
  job.m_pFrames = frames.data();
  job.m_nFrames = static_cast<int>(frames.size());
  job.m_nScreenWidth = static_cast<int16_t>(width);
  job.m_nScreenHeight = static_cast<int16_t>(height);
  job.m_nLoopCount = -1;
  GIF_SAVE_OPTIONS options;
  options.nCommentOption = 0;
  // Aborting stops the whole run instead of timing a write that failed.
  if (WriteGif(&job, 0, job.m_nFrames, &options) != IMAGEIO_OK) std::abort();
}

const std::vector<uint8_t>& EncodedAnimation() {
  // Encoded once in memory. The decode benchmark therefore reads this program's own encoder
  // output, not a file from elsewhere.
  static std::vector<uint8_t> bytes = [] {
    CMemStream out;
    out.Open(nullptr, CBufferedFile::kWrite);
    Encode(Animation(), &out, kWidth, kHeight);
    // The written bytes are copied out so they outlive the stream.
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetLength());
  }();
  return bytes;
}

std::vector<CAnimFrame> Decode(CBufferedFile* stream, int* width = nullptr, int* height = nullptr) {
  // Counting the frames sizes the frame array first. Counting moves the stream, so it is put back
  // at the start before ReadGif reads frames 0 to count.
  const int count = CountGifFrames(stream);
  stream->Seek(0, CBufferedFile::kBegin);
  std::vector<CAnimFrame> frames(static_cast<size_t>(count));
  CCodecJob job;
  job.m_pStream = stream;
  job.m_pFrames = frames.data();
  job.m_nFrames = count;
  if (ReadGif(&job, 0, count) != IMAGEIO_OK) std::abort();
  if (width) *width = job.m_nScreenWidth;
  if (height) *height = job.m_nScreenHeight;
  return frames;
}

void BM_GifEncode100Frames640x480(benchmark::State& state) {
  auto& frames = Animation();
  int64_t bytes = 0;
  for (auto _ : state) {
    CMemStream out;
    out.Open(nullptr, CBufferedFile::kWrite);
    Encode(frames, &out, kWidth, kHeight);
    // Only the last iteration's length is reported as file_bytes; each encode of the same frames
    // gives the same output.
    bytes = out.GetLength();
    benchmark::DoNotOptimize(out.GetData());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_GifEncode100Frames640x480)->Unit(benchmark::kMillisecond);

void BM_GifDecode100Frames640x480(benchmark::State& state) {
  const auto& bytes = EncodedAnimation();
  for (auto _ : state) {
    CMemStream in(bytes.data(), static_cast<int>(bytes.size()));
    auto frames = Decode(&in);
    benchmark::DoNotOptimize(frames.data());
  }
  // Counts one byte per 8-bit pixel of every frame: 100 * 640 * 480 = 30,720,000 bytes per
  // iteration.
  state.SetBytesProcessed(state.iterations() * int64_t{kFrames} * kWidth * kHeight);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_GifDecode100Frames640x480)->Unit(benchmark::kMillisecond);

void BM_LzwDecodeRows(benchmark::State& state) {
  // The LZW coder alone: one 640 x 480 frame's data.
  CMemStream out;
  out.Open(nullptr, CBufferedFile::kWrite);
  {
    CLzwEncoder encoder(&out, 8, 8);
    for (int y = 0; y < kHeight; ++y) encoder.EncodeBytes(Animation()[0].m_image.GetRow(y), kWidth);
    encoder.Finish();
  }
  out.WriteByte(0);
  const std::vector<uint8_t> data(out.GetData(), out.GetData() + out.GetLength());
  std::vector<uint8_t> row(kWidth);
  for (auto _ : state) {
    CMemStream in(data.data(), static_cast<int>(data.size()));
    CLzwDecoder decoder(&in, 8, kWidth, 8);
    // Every row overwrites the same buffer; only the decoding time matters.
    for (int y = 0; y < kHeight; ++y) decoder.DecodeRow(row.data());
    benchmark::DoNotOptimize(row.data());
  }
  // One frame's pixels, 640 * 480 = 307,200 bytes, per iteration.
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_LzwDecodeRows)->Unit(benchmark::kMicrosecond);

// The compare script's file: decoded from disk, and encoded back to disk.
const char* BenchFile() { return std::getenv("PICTORAVELL_GIF_BENCH_FILE"); }

void BM_GifFileDecode(benchmark::State& state) {
  if (!BenchFile()) {
    state.SkipWithError("PICTORAVELL_GIF_BENCH_FILE not set");
    return;
  }
  for (auto _ : state) {
    CBufferedFile file;
    // The file is opened inside the loop, so opening it is part of the timed decode.
    if (!file.Open(BenchFile(), CBufferedFile::kRead)) std::abort();
    auto frames = Decode(&file);
    benchmark::DoNotOptimize(frames.data());
  }
}
BENCHMARK(BM_GifFileDecode)->Unit(benchmark::kMillisecond);

void BM_GifFileEncode(benchmark::State& state) {
  if (!BenchFile()) {
    state.SkipWithError("PICTORAVELL_GIF_BENCH_FILE not set");
    return;
  }
  CBufferedFile file;
  if (!file.Open(BenchFile(), CBufferedFile::kRead)) std::abort();
  int width = 0, height = 0;
  // The file is decoded once, outside the timed loop; every iteration then writes the same frames
  // over the same target file.
  auto frames = Decode(&file, &width, &height);
  file.Close();
  const std::string target = std::string(BenchFile()) + ".ours.gif";
  for (auto _ : state) {
    CBufferedFile out;
    if (!out.Open(target.c_str(), CBufferedFile::kWrite)) std::abort();
    Encode(frames, &out, width, height);
    out.Close();
  }
  // The written copy is removed when the benchmark ends.
  unlink(target.c_str());
}
BENCHMARK(BM_GifFileEncode)->Unit(benchmark::kMillisecond);

}  // namespace
