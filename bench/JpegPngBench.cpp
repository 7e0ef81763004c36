// Decode and encode of a 24-megapixel picture as JPEG and PNG.
//
// By default the picture is the 6000 x 4000 test picture. bench/compare_jpeg_png.sh
// points PICTORAVELL_BENCH_PPM, PICTORAVELL_BENCH_JPEG and PICTORAVELL_BENCH_PNG at
// the files it also gives to djpeg, cjpeg and ImageMagick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "formats/JpegCodec.h"
#include "formats/MemStream.h"
#include "formats/PngCodec.h"
#include "tests/support/TestSupport.h"

namespace {

const CRasterImage& Picture() {
  // Built once, either from the PPM named by PICTORAVELL_BENCH_PPM or as the 6000 x 4000 test
  // picture. Every benchmark's byte count is taken from this picture.
  static const CRasterImage picture = [] {
    if (const char* ppm = std::getenv("PICTORAVELL_BENCH_PPM")) return testing_support::ReadPnm(ppm);
    return testing_support::MakeTestPicture(6000, 4000);
  }();
  return picture;
}

// Writes Picture() into a memory stream with the given writer and returns the bytes written. The
// writer's result is not looked at.
std::vector<uint8_t> Encode(int (*write)(CCodecJob*)) {
  CMemStream out;
  out.Open(nullptr, CBufferedFile::kWrite);
  CCodecJob job;
  job.m_pStream = &out;
  job.m_image = Picture();
  write(&job);
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetLength());
}

// Quality 75, or PICTORAVELL_BENCH_JPEG_QUALITY (1 ... 100).
int WriteJpegAtQuality(CCodecJob* job) {
  JPEG_SAVE_OPTIONS options;
  options.nQuality = 75;
  if (const char* quality = std::getenv("PICTORAVELL_BENCH_JPEG_QUALITY"))
    options.nQuality = std::clamp(std::atoi(quality), 1, 100);
  options.nCommentOption = 0;
  return WriteJpeg(job, &options);
}

const std::vector<uint8_t>& Input(const char* variable, int (*write)(CCodecJob*)) {
  // When the variable names a file, its bytes are the input; otherwise Picture() is encoded by the
  // given writer. Either way the bytes are kept in a function-level static vector.
  if (const char* path = std::getenv(variable)) {
    static std::vector<std::vector<uint8_t>> kept;
    kept.push_back(testing_support::ReadFileBytes(path));
    return kept.back();
  }
  static std::vector<std::vector<uint8_t>> made;
  made.push_back(Encode(write));
  return made.back();
}

const std::vector<uint8_t>& JpegInput() {
  // The static reference is set at the first call. That call comes from the decode benchmark
  // before its loop, so reading the file or encoding the picture is not timed.
  static const std::vector<uint8_t>& bytes = Input("PICTORAVELL_BENCH_JPEG", WriteJpegAtQuality);
  return bytes;
}

const std::vector<uint8_t>& PngInput() {
  static const std::vector<uint8_t>& bytes = Input("PICTORAVELL_BENCH_PNG", WritePng);
  return bytes;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& bytes, int (*read)(CCodecJob*)) {
  for (auto _ : state) {
    CMemStream in(bytes.data(), static_cast<int>(bytes.size()));
    CCodecJob job;
    job.m_pStream = &in;
    // A failed decode marks the benchmark as skipped with an error, but the loop keeps running.
    if (read(&job) != IMAGEIO_OK) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(job.m_image.GetBits());
  }
  // Counts 3 bytes per pixel of Picture(): 6000 * 4000 * 3 = 72,000,000 bytes per iteration for
  // the test picture. The count comes from Picture(), not from the decoded image.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Picture().GetWidth() * Picture().GetHeight() * 3);
}

void BM_JpegDecode24MP(benchmark::State& state) { Decode(state, JpegInput(), ReadJpeg); }
void BM_PngDecode24MP(benchmark::State& state) { Decode(state, PngInput(), ReadPng); }

void EncodeLoop(benchmark::State& state, int (*write)(CCodecJob*)) {
  // Makes the picture before the timed loop, so its first-call cost stays out of the timing; the
  // same holds below.
  Picture();
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = Encode(write);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Picture().GetWidth() * Picture().GetHeight() * 3);
}

void BM_JpegEncode24MP(benchmark::State& state) { EncodeLoop(state, WriteJpegAtQuality); }
void BM_PngEncode24MP(benchmark::State& state) { EncodeLoop(state, WritePng); }

// The clipboard's two PNGs of the picture: the fast one (libdeflate level 1)
// and the stored one (the rows uncompressed, into a buffer of its size).
void BM_PngEncodeFast24MP(benchmark::State& state) {
  Picture();
  size_t size = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = EncodePngFast(Picture());
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Picture().GetWidth() * Picture().GetHeight() * 3);
}
void BM_PngEncodeStored24MP(benchmark::State& state) {
  Picture();
  for (auto _ : state) {
    // The size is computed and the buffer allocated inside the timed loop, so both count toward
    // the stored encode's time.
    const size_t size = StoredPngSize(Picture());
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    if (!WriteStoredPng(Picture(), bytes.get(), size)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(bytes.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Picture().GetWidth() * Picture().GetHeight() * 3);
}
// Wall-clock time is measured for these benchmarks, not the benchmark thread's CPU time.
BENCHMARK(BM_PngEncodeFast24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngEncodeStored24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_JpegDecode24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegEncode24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngDecode24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngEncode24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
