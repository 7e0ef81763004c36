#include "imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// ReduceImage's few-taps path also has AVX2 functions, chosen when it runs.
#define PICTORAVELL_REDUCE_AVX2 1
#include <atomic>
#include <immintrin.h>
#endif

#include "base/ImageGeometry.h"
#include "base/ResultCodes.h"
#include "base/WorkFailure.h"
#include "imaging/LayerStack.h"
#include "imaging/ColorConversion.h"
#include "imaging/PixelAccess.h"

namespace {

// ---- kernels --------------------------------------------------------------

double HermiteKernel(double x) {
  const double a = std::fabs(x);
  return a < 1.0 ? (2.0 * a - 3.0) * a * a + 1.0 : 0.0;
}

double BoxKernel(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }

double TriangleKernel(double x) {
  const double a = std::fabs(x);
  return a < 1.0 ? 1.0 - a : 0.0;
}

double BellKernel(double x) {
  const double a = std::fabs(x);
  if (a < 0.5) return 0.75 - a * a;
  if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
  return 0.0;
}

double BSplineKernel(double x) {
  const double a = std::fabs(x);
  if (a < 1.0) return a * a * a / 2.0 - a * a + 2.0 / 3.0;
  if (a < 2.0) {
    const double t = 2.0 - a;
    return t * t * t / 6.0;
  }
  return 0.0;
}

double Sinc(double t) {
  if (t == 0.0) return 1.0;
  t *= 3.141592;  // the kernel's own constant, not full-precision pi
  return std::sin(t) / t;
}

double Lanczos3Kernel(double x) {
  const double a = std::fabs(x);
  return a < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

double MitchellKernel(double x) {
  const double a = std::fabs(x);
  if (a < 1.0) return (7.0 * a * a * a - 12.0 * a * a + 16.0 / 3.0) / 6.0;
  if (a < 2.0) return (-(7.0 / 3.0) * a * a * a + 12.0 * a * a - 20.0 * a + 32.0 / 3.0) / 6.0;
  return 0.0;
}

// ---- contribution lists ---------------------------------------------------

// For each target index the source indices and their weights, normalised to
// a sum of 1 (a target whose raw weights sum to 0 gets no entries: it
// becomes 0, as a zero denominator does).
struct ContribList {
  std::vector<int32_t> start;  // target i uses entries start[i] .. start[i + 1] - 1
  std::vector<int32_t> index;
  std::vector<float> weight;
};

void BuildContribs(int32_t sourceSize, int32_t targetSize, RESAMPLEKERNEL kernel, double support,
                   ContribList& list) {
  if (sourceSize == targetSize) {
    // An axis that keeps its size is copied as it is, whatever the kernel:
    // resizing to the same size must not blur.
    list.start.resize(static_cast<size_t>(targetSize) + 1);
    list.index.resize(static_cast<size_t>(targetSize));
    list.weight.assign(static_cast<size_t>(targetSize), 1.0f);
    for (int32_t i = 0; i <= targetSize; ++i) list.start[i] = i;
    for (int32_t i = 0; i < targetSize; ++i) list.index[i] = i;
    return;
  }
  const double scale = static_cast<double>(targetSize) / sourceSize;
  const double halfWidth = scale < 1.0 ? support / scale : support;
  const double kernelScale = scale < 1.0 ? scale : 1.0;
  // With an even kernel the second half of the targets mirrors the first:
  // their lists are the partners' lists mirrored, tap for tap in the same
  // order, so that a picture and its mirror image give bit-identical sums.
  // (The box kernel is not even at +-0.5, where it breaks ties.)
  bool even = true;
  for (int k = 0; k <= 32 && even; ++k) {
    const double x = support * k / 32;
    even = kernel(x) == kernel(-x);
  }
  const int32_t computed = even ? (targetSize + 1) / 2 : targetSize;
  list.start.assign(static_cast<size_t>(targetSize) + 1, 0);
  list.index.clear();
  list.weight.clear();
  std::vector<double> raw;
  std::vector<int32_t> rawIndex;
  for (int32_t i = 0; i < computed; ++i) {
    // Pixel centres map onto pixel centres: target i covers [i, i + 1) of
    // the target axis, whose middle lies at (i + 0.5) / scale in the source,
    // i.e. at source index (i + 0.5) / scale - 0.5.
    const double centre = (i + 0.5) / scale - 0.5;
    const double low = centre - halfWidth;
    const int64_t left = static_cast<int64_t>(low >= 0 ? std::ceil(low) : std::floor(low));
    const int64_t right = static_cast<int64_t>(centre + halfWidth);
    raw.clear();
    rawIndex.clear();
    double total = 0.0;
    for (int64_t j = left; j <= right; ++j) {
      // The kernel at the tap's offset from the centre (j - c: for the box
      // kernel a tap exactly half-way goes to the higher index).
      const double w = kernelScale * kernel(kernelScale * (static_cast<double>(j) - centre));
      if (w == 0.0) continue;
      // Taps outside the source mirror about its outer edges (-0.5 and
      // size - 0.5), the same on both sides.
      int64_t n = j;
      if (n < 0) n = -n - 1;
      if (n >= sourceSize) n = 2 * static_cast<int64_t>(sourceSize) - n - 1;
      // A kernel wider than a tiny source can still point outside it after
      // mirroring: such taps read the nearest edge pixel.
      n = std::clamp<int64_t>(n, 0, sourceSize - 1);
      raw.push_back(w);
      rawIndex.push_back(static_cast<int32_t>(n));
      total += w;
    }
    if (total != 0.0) {
      for (size_t k = 0; k < raw.size(); ++k) {
        list.index.push_back(rawIndex[k]);
        list.weight.push_back(static_cast<float>(raw[k] / total));
      }
    }
    list.start[static_cast<size_t>(i) + 1] = static_cast<int32_t>(list.index.size());
  }
  for (int32_t i = computed; i < targetSize; ++i) {
    const int32_t partner = targetSize - 1 - i;
    for (int32_t k = list.start[partner]; k < list.start[partner + 1]; ++k) {
      list.index.push_back(sourceSize - 1 - list.index[k]);
      list.weight.push_back(list.weight[k]);
    }
    list.start[static_cast<size_t>(i) + 1] = static_cast<int32_t>(list.index.size());
  }
}

// Weighted sums are truncated; a tiny allowance keeps floating-point noise
// from turning an exact value v into v - 1 (a flat area stays flat).
constexpr float kTruncateSlack = 1.0f / 512.0f;

inline uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;
  v += kTruncateSlack;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(static_cast<int>(v));
}

// ---- the two passes -------------------------------------------------------

template <int C>
void HorizontalRow(const uint8_t* source, int32_t sourceWidth, uint8_t* target, int32_t targetWidth,
                   const ContribList& list, float* scratch) {
  for (int32_t x = 0; x < sourceWidth * C; ++x) scratch[x] = source[x];
  const int32_t* start = list.start.data();
  const int32_t* index = list.index.data();
  const float* weight = list.weight.data();
  for (int32_t i = 0; i < targetWidth; ++i) {
    float acc[C] = {};
    for (int32_t k = start[i]; k < start[i + 1]; ++k) {
      const float w = weight[k];
      const float* p = scratch + static_cast<ptrdiff_t>(index[k]) * C;
      for (int c = 0; c < C; ++c) acc[c] += w * p[c];
    }
    for (int c = 0; c < C; ++c) target[i * C + c] = ToByte(acc[c]);
  }
}

#if defined(__SSE2__)
// Three channels held as four floats per pixel, so that one tap is one vector
// multiply and add. The arithmetic is the scalar one, lane by lane.
template <>
void HorizontalRow<3>(const uint8_t* source, int32_t sourceWidth, uint8_t* target, int32_t targetWidth,
                      const ContribList& list, float* scratch) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t x = 0; x < sourceWidth; ++x) {
    const uint8_t* p = source + 3 * x;
    const __m128i v = _mm_cvtsi32_si128(p[0] | (p[1] << 8) | (p[2] << 16));
    _mm_storeu_ps(scratch + 4 * x, _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero)));
  }
  const int32_t* start = list.start.data();
  const int32_t* index = list.index.data();
  const float* weight = list.weight.data();
  const __m128 low = _mm_setzero_ps(), high = _mm_set1_ps(255.0f), slack = _mm_set1_ps(kTruncateSlack);
  for (int32_t i = 0; i < targetWidth; ++i) {
    __m128 sum = _mm_setzero_ps();
    for (int32_t k = start[i]; k < start[i + 1]; ++k)
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weight[k]), _mm_loadu_ps(scratch + 4 * static_cast<ptrdiff_t>(index[k]))));
    // ToByte on the four lanes at once.
    const __m128i n = _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(_mm_max_ps(sum, low), slack), high));
    const __m128i b = _mm_packus_epi16(_mm_packs_epi32(n, n), zero);
    const uint32_t rgb = static_cast<uint32_t>(_mm_cvtsi128_si32(b));
    target[3 * i] = static_cast<uint8_t>(rgb);
    target[3 * i + 1] = static_cast<uint8_t>(rgb >> 8);
    target[3 * i + 2] = static_cast<uint8_t>(rgb >> 16);
  }
}
#endif

// The masked rows divide by sums of weight * alpha that can be small, so
// they accumulate in double precision.
inline uint8_t ToByte(double v) {
  if (!(v > 0.0)) return 0;
  v += kTruncateSlack;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int>(v));
}

template <int C>
void HorizontalRowMasked(const uint8_t* source, const uint8_t* mask, int32_t sourceWidth, uint8_t* target,
                         uint8_t* targetMask, int32_t targetWidth, const ContribList& list) {
  const int32_t* start = list.start.data();
  const int32_t* index = list.index.data();
  const float* weight = list.weight.data();
  for (int32_t i = 0; i < targetWidth; ++i) {
    double alpha = 0.0;
    double acc[C] = {};
    for (int32_t k = start[i]; k < start[i + 1]; ++k) {
      const int32_t n = index[k];
      const double wm = static_cast<double>(weight[k]) * mask[n];
      alpha += wm;
      for (int c = 0; c < C; ++c) acc[c] += wm * source[n * C + c];
    }
    targetMask[i] = ToByte(alpha);
    for (int c = 0; c < C; ++c) target[i * C + c] = alpha != 0.0 ? ToByte(acc[c] / alpha) : 0;
  }
}

// One target row of the second pass: the weighted sum of taps source rows,
// each sample truncated to a byte as ToByte does.
void VerticalRow(const uint8_t* const* rows, const float* weights, int32_t taps, uint8_t* out, int32_t count) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128 low = _mm_setzero_ps(), high = _mm_set1_ps(255.0f), slack = _mm_set1_ps(kTruncateSlack);
  for (; x + 16 <= count; x += 16) {
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int32_t k = 0; k < taps; ++k) {
      const __m128 w = _mm_set1_ps(weights[k]);
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
      const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
      a0 = _mm_add_ps(a0, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero))));
      a1 = _mm_add_ps(a1, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero))));
      a2 = _mm_add_ps(a2, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero))));
      a3 = _mm_add_ps(a3, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero))));
    }
    auto toInt = [&](__m128 v) {
      return _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(_mm_max_ps(v, low), slack), high));
    };
    const __m128i p01 = _mm_packs_epi32(toInt(a0), toInt(a1));
    const __m128i p23 = _mm_packs_epi32(toInt(a2), toInt(a3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(p01, p23));
  }
#endif
  for (; x < count; ++x) {
    float acc = 0.0f;
    for (int32_t k = 0; k < taps; ++k) acc += weights[k] * static_cast<float>(rows[k][x]);
    out[x] = ToByte(acc);
  }
}

}  // namespace

RESAMPLEKERNEL GetResampleKernel(int filterType, double* support) {
  double s = 0.5;
  RESAMPLEKERNEL k = BoxKernel;
  switch (filterType) {
    case FILTER_HERMITE: k = HermiteKernel, s = 1.0; break;
    case FILTER_TRIANGLE: k = TriangleKernel, s = 1.0; break;
    case FILTER_BELL: k = BellKernel, s = 1.5; break;
    case FILTER_BSPLINE: k = BSplineKernel, s = 2.0; break;
    case FILTER_LANCZOS3: k = Lanczos3Kernel, s = 3.0; break;
    case FILTER_MITCHELL: k = MitchellKernel, s = 2.0; break;
    default: break;
  }
  if (support) *support = s;
  return k;
}

bool CreateZoomImage(ZOOM_IMAGE& image, int32_t width, int32_t height, int32_t bytesPerPixel) {
  FreeZoomImage(image);
  if (bytesPerPixel != 1 && bytesPerPixel != 3) return false;
  if (CheckImageGeometry(width, height, bytesPerPixel * 8) != IMAGEIO_OK) return false;
  try {
    image.storage.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel, 0);
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return false;
  }
  image.width = width;
  image.height = height;
  image.bytesPerPixel = bytesPerPixel;
  image.stride = width * bytesPerPixel;
  image.data = image.storage.data();
  return true;
}

void FreeZoomImage(ZOOM_IMAGE& image) {
  image.storage.clear();
  image.storage.shrink_to_fit();
  image = ZOOM_IMAGE{};
}

ZOOM_IMAGE MakeZoomView(uint8_t* bits, int32_t width, int32_t height, int32_t bytesPerPixel) {
  ZOOM_IMAGE view;
  view.width = width;
  view.height = height;
  view.bytesPerPixel = bytesPerPixel;
  view.data = bits;
  view.stride = width * bytesPerPixel;
  return view;
}

bool ZoomImage(ZOOM_IMAGE& target, const ZOOM_IMAGE& source, ZOOM_IMAGE* targetMask, const ZOOM_IMAGE* sourceMask,
               RESAMPLEKERNEL kernel, double support, CANCELPROC cancel, PROGRESSPROC progress) {
  const int32_t channels = source.bytesPerPixel;
  const bool masked = targetMask && sourceMask && targetMask->data && sourceMask->data;
  const int32_t srcW = source.width, srcH = source.height;
  const int32_t dstW = target.width, dstH = target.height;
  const int total = srcH + dstW;
  if ((channels != 1 && channels != 3) || target.bytesPerPixel != channels || srcW <= 0 || srcH <= 0 ||
      dstW <= 0 || dstH <= 0 || !source.data || !target.data)
    return false;

  // The horizontal pass fills rows of target width on demand into a ring that
  // holds just the source rows one target row needs (a few for enlarging,
  // about 2 * support / scale for shrinking), so that the cost grows with
  // the pixels and no plane of target width x source height is ever touched.
  ContribList hList, vList;
  BuildContribs(srcW, dstW, kernel, support, hList);
  BuildContribs(srcH, dstH, kernel, support, vList);
  int32_t ringRows = 1;
  {
    int32_t reach = -1;  // the highest source row needed so far
    for (int32_t y = 0; y < dstH; ++y) {
      const int32_t first = vList.start[y], last = vList.start[y + 1];
      if (first == last) continue;
      const auto [lo, hi] = std::minmax_element(vList.index.begin() + first, vList.index.begin() + last);
      reach = std::max(reach, *hi);
      ringRows = std::max(ringRows, reach - *lo + 1);
    }
    ringRows = std::min(ringRows, srcH);
  }
  const int32_t rowSamples = dstW * channels;
  const size_t ringBytes = static_cast<size_t>(ringRows) * static_cast<size_t>(rowSamples);
  std::unique_ptr<uint8_t[]> ring(new uint8_t[ringBytes]);
  std::unique_ptr<uint8_t[]> ringMask(masked ? new uint8_t[static_cast<size_t>(ringRows) * dstW] : nullptr);
  std::vector<float> scratch(static_cast<size_t>(std::max(srcW, dstW)) * 4);
  auto ringRow = [&](int32_t r) { return ring.get() + static_cast<size_t>(r % ringRows) * rowSamples; };
  auto ringMaskRow = [&](int32_t r) { return ringMask.get() + static_cast<size_t>(r % ringRows) * dstW; };

  int32_t rowsDone = 0;  // source rows through the horizontal pass
  int lastReported = 0;
  auto report = [&](int done) {
    if (progress && (done / 4 != lastReported / 4 || done == total)) progress(done, total);
    lastReported = done;
  };
  auto horizontalUpTo = [&](int32_t hi) {
    for (; rowsDone <= hi; ++rowsDone) {
      const int32_t y = rowsDone;
      const uint8_t* in = source.data + static_cast<ptrdiff_t>(y) * source.stride;
      uint8_t* out = ringRow(y);
      if (masked) {
        const uint8_t* m = sourceMask->data + static_cast<ptrdiff_t>(y) * sourceMask->stride;
        if (channels == 3)
          HorizontalRowMasked<3>(in, m, srcW, out, ringMaskRow(y), dstW, hList);
        else
          HorizontalRowMasked<1>(in, m, srcW, out, ringMaskRow(y), dstW, hList);
      } else if (channels == 3) {
        HorizontalRow<3>(in, srcW, out, dstW, hList, scratch.data());
      } else {
        HorizontalRow<1>(in, srcW, out, dstW, hList, scratch.data());
      }
      if (cancel && cancel()) return false;
    }
    return true;
  };

  // Target row by target row: the rows it needs through the first pass, then
  // the weighted sum down the columns (the same values as a column walk).
  std::vector<const uint8_t*> rowPointers;
  std::vector<double> accMask(masked ? static_cast<size_t>(dstW) : 0);
  std::vector<double> accMasked(masked ? static_cast<size_t>(rowSamples) : 0);
  for (int32_t y = 0; y < dstH; ++y) {
    const int32_t first = vList.start[y], taps = vList.start[y + 1] - first;
    if (taps > 0) {
      const int32_t hi = *std::max_element(vList.index.begin() + first, vList.index.begin() + first + taps);
      if (!horizontalUpTo(hi)) return false;
    }
    uint8_t* out = target.data + static_cast<ptrdiff_t>(y) * target.stride;
    if (!masked) {
      rowPointers.resize(static_cast<size_t>(taps));
      for (int32_t k = 0; k < taps; ++k) rowPointers[k] = ringRow(vList.index[first + k]);
      VerticalRow(rowPointers.data(), vList.weight.data() + first, taps, out, rowSamples);
    } else {
      std::fill(accMask.begin(), accMask.end(), 0.0);
      std::fill(accMasked.begin(), accMasked.end(), 0.0);
      for (int32_t k = first; k < first + taps; ++k) {
        const uint8_t* row = ringRow(vList.index[k]);
        const uint8_t* m = ringMaskRow(vList.index[k]);
        const double w = vList.weight[k];
        for (int32_t x = 0; x < dstW; ++x) {
          const double wm = w * m[x];
          accMask[x] += wm;
          for (int32_t c = 0; c < channels; ++c) accMasked[x * channels + c] += wm * row[x * channels + c];
        }
      }
      uint8_t* mo = targetMask->data + static_cast<ptrdiff_t>(y) * targetMask->stride;
      for (int32_t x = 0; x < dstW; ++x) {
        const double a = accMask[x];
        mo[x] = ToByte(a);
        for (int32_t c = 0; c < channels; ++c)
          out[x * channels + c] = a != 0.0 ? ToByte(accMasked[x * channels + c] / a) : 0;
      }
    }
    if (cancel && cancel()) return false;
    // Rows through the first pass plus columns done (the target width's
    // units); every source row counts as done once the last target row is.
    const int columns = static_cast<int>(static_cast<int64_t>(y + 1) * dstW / dstH);
    report(y + 1 == dstH ? total : rowsDone + columns);
  }
  return true;
}

namespace {

// ResampleImage with the reason of an empty result.
CRasterImage Resample(const CRasterImage& source, int32_t width, int32_t height, int filterType,
                      CANCELPROC cancel, PROGRESSPROC progress, int* status) {
  *status = IMAGEIO_INTERNAL_ERROR;
  if (source.IsEmpty()) return {};
  const int bpp = source.GetBitsPerPixel();
  const bool gray = bpp == 8 && source.IsGrayscale();
  if (bpp != 24 && !gray) {
    *status = IMAGEIO_BAD_COLOR_MODE;
    return {};
  }
  *status = CheckImageGeometry(width, height, bpp);
  if (*status != IMAGEIO_OK) return {};
  *status = IMAGEIO_NO_MEMORY;
  try {
    CRasterImage result;
    if (!result.Create(width, height, bpp)) return {};
    if (gray) SetGrayPalette(result);
    const int32_t channels = bpp == 24 ? 3 : 1;
    ZOOM_IMAGE src = MakeZoomView(const_cast<uint8_t*>(source.GetBits()), source.GetWidth(), source.GetHeight(),
                                  channels);
    ZOOM_IMAGE dst = MakeZoomView(result.GetWritableBits(), width, height, channels);
    double support = 0.5;
    const RESAMPLEKERNEL kernel = GetResampleKernel(filterType, &support);
    bool done = false;
    if (!source.HasValidMask()) {
      done = ZoomImage(dst, src, nullptr, nullptr, kernel, support, cancel, progress);
    } else if (channels == 3) {
      if (!result.CreateMask()) return {};
      ZOOM_IMAGE srcMask = MakeZoomView(const_cast<uint8_t*>(source.GetMaskBits()), source.GetWidth(),
                                        source.GetHeight(), 1);
      ZOOM_IMAGE dstMask = MakeZoomView(result.GetWritableMaskBits(), width, height, 1);
      done = ZoomImage(dst, src, &dstMask, &srcMask, kernel, support, cancel, progress);
    } else {
      // Gray images: the 1-bit mask as bytes 0/255 for the computation.
      ZOOM_IMAGE srcMask, dstMask;
      if (!CreateZoomImage(srcMask, source.GetWidth(), source.GetHeight(), 1) ||
          !CreateZoomImage(dstMask, width, height, 1) || !result.CreateMask())
        return {};
      for (int32_t y = 0; y < source.GetHeight(); ++y) {
        const uint8_t* m = source.GetMaskRow(y);
        uint8_t* out = srcMask.data + static_cast<ptrdiff_t>(y) * srcMask.stride;
        for (int32_t x = 0; x < source.GetWidth(); ++x) out[x] = GetPixel1(m, static_cast<int16_t>(x)) ? 255 : 0;
      }
      done = ZoomImage(dst, src, &dstMask, &srcMask, kernel, support, cancel, progress);
      if (done) {
        uint8_t* bits = result.GetWritableMaskBits();
        const int32_t stride = result.GetMaskStride();
        for (int32_t y = 0; y < height; ++y) {
          const uint8_t* in = dstMask.data + static_cast<ptrdiff_t>(y) * dstMask.stride;
          uint8_t* row = bits + static_cast<ptrdiff_t>(y) * stride;
          for (int32_t x = 0; x < width; ++x) SetPixel1(row, static_cast<int16_t>(x), in[x] != 0);
        }
      }
    }
    if (!done) {
      *status = IMAGEIO_CANCELLED;
      return {};
    }
    *status = IMAGEIO_OK;
    return result;
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    *status = IMAGEIO_NO_MEMORY;
    return {};
  }
}

// One axis of the area average: for each target index the source indices
// and the 1/256-pixel lengths (1..256) of them that fall inside it.
struct AreaAxis {
  std::vector<int32_t> start;
  std::vector<int32_t> index;
  std::vector<uint32_t> part;
};

void BuildAreaAxis(int32_t sourceSize, int32_t targetSize, AreaAxis& axis) {
  axis.start.assign(static_cast<size_t>(targetSize) + 1, 0);
  axis.index.clear();
  axis.part.clear();
  if (targetSize >= sourceSize) {
    // Not a reduction on this axis: nearest neighbour.
    for (int32_t i = 0; i < targetSize; ++i) {
      axis.index.push_back(static_cast<int32_t>(static_cast<int64_t>(i) * sourceSize / targetSize));
      axis.part.push_back(256);
      axis.start[static_cast<size_t>(i) + 1] = static_cast<int32_t>(axis.index.size());
    }
    return;
  }
  const int64_t step = static_cast<int64_t>(sourceSize) * 256 / targetSize;  // >= 256
  const int64_t end = static_cast<int64_t>(sourceSize) * 256;
  for (int32_t i = 0; i < targetSize; ++i) {
    const int64_t lo = i * step;
    // The last target takes what is left over, so no source pixel is lost.
    const int64_t hi = i == targetSize - 1 ? end : lo + step;
    for (int64_t p = lo / 256; p * 256 < hi; ++p) {
      const int64_t a = std::max(lo, p * 256), b = std::min(hi, p * 256 + 256);
      if (b > a) {
        axis.index.push_back(static_cast<int32_t>(p));
        axis.part.push_back(static_cast<uint32_t>(b - a));
      }
    }
    axis.start[static_cast<size_t>(i) + 1] = static_cast<int32_t>(axis.index.size());
  }
}

// floor(n / d) for n below 2^32 through a reciprocal, corrected to the
// exact quotient: a division per sample cost more than all the adding.
class CExactDivider {
 public:
  explicit CExactDivider(uint32_t d = 1) : m_nDivisor(std::max<uint32_t>(d, 1)),
                                           m_nReciprocal(((uint64_t{1} << 32) + m_nDivisor - 1) / m_nDivisor) {}
  uint32_t operator()(uint32_t n) const {
    uint64_t q = (uint64_t{n} * m_nReciprocal) >> 32;  // floor(n / d) or one more
    if (q * m_nDivisor > n) --q;
    return static_cast<uint32_t>(q);
  }

 private:
  uint32_t m_nDivisor;
  uint64_t m_nReciprocal;
};

// Area average of one plane of C (3 or 1) bytes per pixel, accumulating in
// Acc. Separable: for each target row the source rows it covers are summed,
// weighted by their share wy, into one row of column sums (contiguous, eight
// samples at a time); each target pixel then sums its columns' shares wx of
// that row. A target is the sum of wx * wy * sample over the sum of wx * wy
// (1/65536 pixel), so a flat area keeps its value.
template <int C, typename Acc>
void ReducePlaneWith(const uint8_t* source, int32_t sourceStride, uint8_t* target, int32_t targetStride,
                     int32_t width, int32_t height, const AreaAxis& ax, const AreaAxis& ay) {
  int32_t columns = 0;
  for (const int32_t i : ax.index) columns = std::max(columns, i + 1);
  const size_t samples = static_cast<size_t>(columns) * C;
  std::vector<Acc> columnSums(samples);
  std::vector<Acc> columnWeight(static_cast<size_t>(width), 0);
  for (int32_t tx = 0; tx < width; ++tx)
    for (int32_t j = ax.start[tx]; j < ax.start[tx + 1]; ++j) columnWeight[static_cast<size_t>(tx)] += ax.part[j];
  const int32_t* start = ax.start.data();
  const int32_t* index = ax.index.data();
  const uint32_t* part = ax.part.data();
  for (int32_t ty = 0; ty < height; ++ty) {
    std::fill(columnSums.begin(), columnSums.end(), 0);
    Acc rowWeight = 0;
    for (int32_t k = ay.start[ty]; k < ay.start[ty + 1]; ++k) {
      const uint8_t* row = source + static_cast<ptrdiff_t>(ay.index[k]) * sourceStride;
      const uint32_t wy = ay.part[k];
      rowWeight += wy;
      Acc* sums = columnSums.data();
      size_t i = 0;
#if defined(__SSE2__)
      if constexpr (std::is_same_v<Acc, uint32_t>) {
        // wy <= 256 and samples <= 255: each product fits 16 bits.
        const __m128i zero = _mm_setzero_si128();
        const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(wy));
        for (; i + 8 <= samples; i += 8) {
          const __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), zero);
          const __m128i products = _mm_mullo_epi16(px, weight);
          __m128i* low = reinterpret_cast<__m128i*>(sums + i);
          __m128i* high = reinterpret_cast<__m128i*>(sums + i + 4);
          _mm_storeu_si128(low, _mm_add_epi32(_mm_loadu_si128(low), _mm_unpacklo_epi16(products, zero)));
          _mm_storeu_si128(high, _mm_add_epi32(_mm_loadu_si128(high), _mm_unpackhi_epi16(products, zero)));
        }
      }
#endif
      for (; i < samples; ++i) sums[i] += static_cast<Acc>(wy) * row[i];
    }
    uint8_t* out = target + static_cast<ptrdiff_t>(ty) * targetStride;
    const Acc* sums = columnSums.data();
    for (int32_t tx = 0; tx < width; ++tx, out += C) {
      // Sums in locals, so that they stay in registers.
      Acc s0 = 0, s1 = 0, s2 = 0;
      for (int32_t j = start[tx]; j < start[tx + 1]; ++j) {
        const Acc wx = part[j];
        const Acc* v = sums + static_cast<ptrdiff_t>(index[j]) * C;
        s0 += wx * v[0];
        if constexpr (C == 3) {
          s1 += wx * v[1];
          s2 += wx * v[2];
        }
      }
      const Acc total = columnWeight[static_cast<size_t>(tx)] * rowWeight;
      if (!total) {
        std::memset(out, 0, C);
        continue;
      }
      out[0] = static_cast<uint8_t>(std::min<Acc>(s0 / total, 255));
      if constexpr (C == 3) {
        out[1] = static_cast<uint8_t>(std::min<Acc>(s1 / total, 255));
        out[2] = static_cast<uint8_t>(std::min<Acc>(s2 / total, 255));
      }
    }
  }
}

// Largest number of source pixels one target takes along an axis.
int64_t MaxSpan(const AreaAxis& axis) {
  int64_t span = 0;
  for (size_t i = 0; i + 1 < axis.start.size(); ++i) span = std::max<int64_t>(span, axis.start[i + 1] - axis.start[i]);
  return span;
}

// The area average when every target pixel covers exactly kx x ky whole
// source pixels (a thumbnail halved for a smaller cell): the mean of each
// block, rounded down, as the weighted path gives it, without the weights.
// The sums must fit 32 bits: kx * ky * 255 < 2^32.
template <int C>
void ReduceWholeBlocks(const uint8_t* source, int32_t sourceStride, uint8_t* target, int32_t targetStride,
                       int32_t width, int32_t height, int32_t kx, int32_t ky) {
  const CExactDivider byCount(static_cast<uint32_t>(kx) * static_cast<uint32_t>(ky));
  if (kx == 2 && ky == 2) {
    // Halving, the common case: four samples, a shift.
    for (int32_t ty = 0; ty < height; ++ty) {
      const uint8_t* top = source + static_cast<ptrdiff_t>(ty) * 2 * sourceStride;
      const uint8_t* bottom = top + sourceStride;
      uint8_t* out = target + static_cast<ptrdiff_t>(ty) * targetStride;
      for (int32_t tx = 0; tx < width; ++tx, top += 2 * C, bottom += 2 * C, out += C)
        for (int c = 0; c < C; ++c)
          out[c] = static_cast<uint8_t>((top[c] + top[C + c] + bottom[c] + bottom[C + c]) >> 2);
    }
    return;
  }
  std::vector<uint32_t> sums(static_cast<size_t>(width) * C);
  for (int32_t ty = 0; ty < height; ++ty) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int32_t k = 0; k < ky; ++k) {
      const uint8_t* row = source + (static_cast<ptrdiff_t>(ty) * ky + k) * sourceStride;
      uint32_t* sum = sums.data();
      if (kx == 2) {
        for (int32_t tx = 0; tx < width; ++tx, row += 2 * C, sum += C)
          for (int c = 0; c < C; ++c) sum[c] += static_cast<uint32_t>(row[c]) + row[C + c];
      } else {
        for (int32_t tx = 0; tx < width; ++tx, sum += C)
          for (int32_t i = 0; i < kx; ++i, row += C)
            for (int c = 0; c < C; ++c) sum[c] += row[c];
      }
    }
    uint8_t* out = target + static_cast<ptrdiff_t>(ty) * targetStride;
    for (size_t i = 0; i < sums.size(); ++i) out[i] = static_cast<uint8_t>(byCount(sums[i]));
  }
}

#if defined(__SSE2__)
// One weight (or pair of weights) in every 32-bit lane, as pmaddwd takes it.
struct LaneWeights {
  __m128i lanes;
};
#endif

// What ReduceImage needs for one source size and one target size, made
// once and kept for the next image of the same sizes (GetAreaPlan): the two
// axes and, when it applies, the plan of the SSE2 path below.
struct AreaPlan {
  int32_t sourceWidth = -1, sourceHeight = -1, width = -1, height = -1;
  AreaAxis ax, ay;
#if defined(__SSE2__)
  // The SSE2 path (ReduceRgbFewTaps), usable when every target takes few
  // source pixels along each axis.
  bool fewTaps = false;
  int32_t taps = 0;                     // along x, the same for every target
  std::vector<int32_t> first;           // first source column of each target
  std::vector<LaneWeights> tapWeight;   // (w, 64 w) of each target's taps
  std::vector<int32_t> pairStart;       // target row i: pairs pairStart[i]..[i + 1]
  std::vector<int32_t> pairRows;        // two source rows a pair
  std::vector<LaneWeights> pairWeight;  // (wa, wb) of each pair
  std::vector<int32_t> rowQuotients;    // target row i: its multipliers' table
  std::vector<std::vector<uint32_t>> multipliers;  // one per sample of a target row
  int shift = 0;
  // Scratch rows, so that a thumbnail allocates nothing here.
  std::vector<uint32_t> columnSums;
  std::vector<uint32_t> targetSums;
#endif
#if defined(PICTORAVELL_REDUCE_AVX2)
  // The AVX2 path (ReduceRgbShuffledAvx2), rows first: usable when the few
  // taps of every four neighbouring target samples lie within 16 bytes of
  // a source row.
  bool shuffled = false;
  int32_t tapPairs = 0;                // 1 or 2 (taps 1-2 or 3-4)
  int32_t groups = 0;                  // eight target samples a group
  std::vector<int32_t> windows;        // two 16-byte source windows a group (byte offsets)
  std::vector<uint8_t> shuffles;       // per group and pair: 32 pshufb indices
  std::vector<int16_t> sampleWeights;  // per group and pair: 16 weights
  int32_t ringRows = 0;                // row sums kept: the most source rows a target row takes, and two
  std::vector<uint32_t> rowSums;       // ringRows rows of groups * 8 sums
  std::vector<int32_t> ringSource;     // the source row each kept row sums (-1: none)
#endif
};

#if defined(__SSE2__)
// The area average of a 24-bit plane when every target takes only a few
// source pixels along each axis (a stored thumbnail fitted to a smaller
// cell), with the sums and quotients of ReducePlaneWith, byte for byte:
//  - each target row's source rows are summed two at a time (pmaddwd on
//    their interleaved bytes) into one row of column sums V, each kept as
//    (V % 64, V / 64) in the two halves of its 32-bit lane;
//  - each target pixel gathers its source pixels' three sums in one load a
//    tap and weighs them with one pmaddwd by (w, 64 w), every target with
//    the same number of taps (weight 0 past its own span);
//  - floor(sum / total) is (sum * m) >> shift with m = 2^shift / total + 1
//    and shift = 2 * b + 8 for totals up to 2^b: m exceeds 2^shift / total
//    by e / total with 0 < e <= total, which adds sum * e / (total 2^shift)
//    < 255 total^2 / (total 2^shift) < 1 / total to a quotient whose
//    fraction is at most 1 - 1 / total, so the floor never moves.
// Plans are made only where these fit: sums below 2^32, V / 64 below 2^15
// (a target row's weight below 8224), every multiplier below 2^32.
constexpr int32_t kMostPairs = 8;  // pairs of source rows a target row

void PlanFewTaps(AreaPlan& plan) {
  plan.fewTaps = false;
  const AreaAxis& ax = plan.ax;
  const AreaAxis& ay = plan.ay;
  const int32_t width = plan.width, height = plan.height;
  std::vector<uint32_t> columnTotal(static_cast<size_t>(width), 0), rowTotal(static_cast<size_t>(height), 0);
  int32_t taps = 1, reach = plan.sourceWidth;
  for (int32_t tx = 0; tx < width; ++tx) {
    taps = std::max(taps, ax.start[tx + 1] - ax.start[tx]);
    for (int32_t j = ax.start[tx]; j < ax.start[tx + 1]; ++j) columnTotal[static_cast<size_t>(tx)] += ax.part[j];
  }
  for (int32_t ty = 0; ty < height; ++ty)
    for (int32_t k = ay.start[ty]; k < ay.start[ty + 1]; ++k) rowTotal[static_cast<size_t>(ty)] += ay.part[k];
  const uint64_t maxColumn = *std::max_element(columnTotal.begin(), columnTotal.end());
  const uint64_t minColumn = *std::min_element(columnTotal.begin(), columnTotal.end());
  const uint64_t maxRow = *std::max_element(rowTotal.begin(), rowTotal.end());
  const uint64_t minRow = *std::min_element(rowTotal.begin(), rowTotal.end());
  if (minColumn == 0 || minRow == 0 || taps > 8 || MaxSpan(ay) > 2 * kMostPairs ||
      maxColumn * maxRow * 255 >= (uint64_t{1} << 32) || maxRow * 255 >= (uint64_t{1} << 21))
    return;
  int bits = 0;
  while ((uint64_t{1} << bits) < maxColumn * maxRow) ++bits;
  const int shift = 2 * bits + 8;
  if ((uint64_t{1} << shift) / (minColumn * minRow) + 1 >= (uint64_t{1} << 32)) return;

  plan.taps = taps;
  plan.shift = shift;
  plan.first.assign(static_cast<size_t>(width), 0);
  plan.tapWeight.assign(static_cast<size_t>(width) * static_cast<size_t>(taps), LaneWeights{_mm_setzero_si128()});
  for (int32_t tx = 0; tx < width; ++tx) {
    const int32_t begin = ax.start[tx];
    plan.first[static_cast<size_t>(tx)] = ax.index[static_cast<size_t>(begin)];
    reach = std::max(reach, ax.index[static_cast<size_t>(begin)] + taps);
    for (int32_t j = begin; j < ax.start[tx + 1]; ++j) {
      const uint32_t w = ax.part[static_cast<size_t>(j)];
      plan.tapWeight[static_cast<size_t>(tx) * static_cast<size_t>(taps) + static_cast<size_t>(j - begin)] =
          LaneWeights{_mm_set1_epi32(static_cast<int32_t>(w | (w << 22)))};
    }
  }
  plan.pairStart.assign(1, 0);
  plan.pairRows.clear();
  plan.pairWeight.clear();
  plan.rowQuotients.assign(static_cast<size_t>(height), 0);
  plan.multipliers.clear();
  std::vector<uint32_t> tableRow;  // the row total of each table
  for (int32_t ty = 0; ty < height; ++ty) {
    for (int32_t k = ay.start[ty]; k < ay.start[ty + 1]; k += 2) {
      // An odd row out pairs with itself at weight 0.
      const bool pair = k + 1 < ay.start[ty + 1];
      const uint32_t wa = ay.part[k], wb = pair ? ay.part[k + 1] : 0;
      plan.pairRows.push_back(ay.index[k]);
      plan.pairRows.push_back(ay.index[pair ? k + 1 : k]);
      plan.pairWeight.push_back(LaneWeights{_mm_set1_epi32(static_cast<int32_t>(wa | (wb << 16)))});
    }
    plan.pairStart.push_back(static_cast<int32_t>(plan.pairWeight.size()));
    const uint32_t row = rowTotal[static_cast<size_t>(ty)];
    const auto known = std::find(tableRow.begin(), tableRow.end(), row);
    plan.rowQuotients[static_cast<size_t>(ty)] = static_cast<int32_t>(known - tableRow.begin());
    if (known != tableRow.end()) continue;
    tableRow.push_back(row);
    // One more at the end, which the AVX2 path loads beside the last (never used).
    std::vector<uint32_t> table(static_cast<size_t>(width) * 3 + 1, 0);
    for (size_t i = 0; i + 1 < table.size(); ++i)
      table[i] = static_cast<uint32_t>((uint64_t{1} << shift) / (uint64_t{columnTotal[i / 3]} * row) + 1);
    plan.multipliers.push_back(std::move(table));
  }
  // The last taps read a lane past the last sum; weights 0 there.
  plan.columnSums.assign(static_cast<size_t>(reach) * 3 + 4, 0);
  plan.targetSums.assign(static_cast<size_t>(width) * 3 + 4, 0);
  plan.fewTaps = true;
}

// Column sums of one target row: V of every sample (split as above).
template <int Pairs>
void SumRowPairs(const uint8_t* const* rows, const LaneWeights* weights, int32_t pairCount, size_t samples,
                 uint32_t* sums) {
  const int32_t pairs = Pairs > 0 ? Pairs : pairCount;
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_set1_epi32(63);
  auto split = [&](__m128i v) {
    return _mm_or_si128(_mm_and_si128(v, low), _mm_slli_epi32(_mm_srli_epi32(v, 6), 16));
  };
  size_t i = 0;
  for (; i + 16 <= samples; i += 16) {
    __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
    for (int32_t k = 0; k < pairs; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k + 1] + i));
      const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
      s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), weights[k].lanes));
      s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), weights[k].lanes));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), weights[k].lanes));
      s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), weights[k].lanes));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), split(s0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 4), split(s1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), split(s2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 12), split(s3));
  }
  for (; i < samples; ++i) {
    uint32_t v = 0;
    for (int32_t k = 0; k < pairs; ++k) {
      const uint32_t w = static_cast<uint32_t>(_mm_cvtsi128_si32(weights[k].lanes));
      v += (w & 0xFFFF) * rows[2 * k][i] + (w >> 16) * rows[2 * k + 1][i];
    }
    sums[i] = (v & 63) | ((v >> 6) << 16);
  }
}

// Sums of one target row: three per target (and one lane to spare).
template <int Taps>
void SumTargets(const uint32_t* columnSums, const int32_t* first, const LaneWeights* weights, int32_t taps,
                int32_t width, uint32_t* sums) {
  const int32_t n = Taps > 0 ? Taps : taps;
  for (int32_t tx = 0; tx < width; ++tx, weights += n, sums += 3) {
    const uint32_t* v = columnSums + static_cast<ptrdiff_t>(first[tx]) * 3;
    __m128i s = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)), weights[0].lanes);
    for (int32_t t = 1; t < n; ++t) {
      const __m128i sample = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 3 * t));
      s = _mm_add_epi32(s, _mm_madd_epi16(sample, weights[t].lanes));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), s);
  }
}

// out[i] = (sums[i] * multipliers[i]) >> shift.
void StoreQuotients(const uint32_t* sums, const uint32_t* multipliers, int shift, size_t count, uint8_t* out) {
  const __m128i count64 = _mm_cvtsi32_si128(shift);
  auto four = [&](size_t at) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(multipliers + at));
    const __m128i even = _mm_srl_epi64(_mm_mul_epu32(s, m), count64);
    const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(s, 32), _mm_srli_epi64(m, 32)), count64);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  };
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i low = _mm_packs_epi32(four(i), four(i + 4)), high = _mm_packs_epi32(four(i + 8), four(i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
  }
  for (; i < count; ++i) out[i] = static_cast<uint8_t>((uint64_t{sums[i]} * multipliers[i]) >> shift);
}

// Column sums of one target row with SumRowPairs.
void SumRowPairsSse2(const uint8_t* const* rows, const LaneWeights* weights, int32_t pairs, size_t samples,
                     uint32_t* sums) {
  switch (pairs) {
    case 1: SumRowPairs<1>(rows, weights, 1, samples, sums); break;
    case 2: SumRowPairs<2>(rows, weights, 2, samples, sums); break;
    default: SumRowPairs<0>(rows, weights, pairs, samples, sums); break;
  }
}

#if defined(PICTORAVELL_REDUCE_AVX2)
// SumRowPairs and StoreQuotients eight lanes at a time, where the processor
// has AVX2: the same sums and quotients in about a fifth less time.

// V of eight samples as (V % 64, V / 64).
__attribute__((target("avx2"))) inline __m256i SplitSumsAvx2(__m256i v) {
  return _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi32(63)), _mm256_slli_epi32(_mm256_srli_epi32(v, 6), 16));
}

__attribute__((target("avx2"))) void SumRowPairsAvx2(const uint8_t* const* rows, const LaneWeights* weights,
                                                     int32_t pairs, size_t samples, uint32_t* sums) {
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= samples; i += 32) {
    __m256i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
    for (int32_t k = 0; k < pairs; ++k) {
      const __m256i w = _mm256_broadcastsi128_si256(weights[k].lanes);
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * k] + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * k + 1] + i));
      const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
      s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
      s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
      s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
      s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
    }
    // The unpacking stays within each half: s0 holds samples 0-3 and
    // 16-19, s1 4-7 and 20-23, s2 8-11 and 24-27, s3 12-15 and 28-31.
    s0 = SplitSumsAvx2(s0);
    s1 = SplitSumsAvx2(s1);
    s2 = SplitSumsAvx2(s2);
    s3 = SplitSumsAvx2(s3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), _mm256_permute2x128_si256(s0, s1, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 8), _mm256_permute2x128_si256(s2, s3, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 16), _mm256_permute2x128_si256(s0, s1, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 24), _mm256_permute2x128_si256(s2, s3, 0x31));
  }
  if (i < samples) {
    const uint8_t* rest[2 * kMostPairs];
    for (int32_t k = 0; k < 2 * pairs; ++k) rest[k] = rows[k] + i;
    SumRowPairsSse2(rest, weights, pairs, samples - i, sums + i);
  }
}

// (sums * multipliers) >> shift of eight samples.
__attribute__((target("avx2"))) inline __m256i QuotientsAvx2(const uint32_t* sums, const uint32_t* multipliers,
                                                              __m128i shift) {
  const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums));
  const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(multipliers));
  const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(s, m), shift);
  const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(s, 32), _mm256_srli_epi64(m, 32)), shift);
  return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
}

__attribute__((target("avx2"))) void StoreQuotientsAvx2(const uint32_t* sums, const uint32_t* multipliers, int shift,
                                                        size_t count, uint8_t* out) {
  const __m128i count64 = _mm_cvtsi32_si128(shift);
  // The packing too stays within each half: the bytes come out in the
  // order 0-3, 8-11, 16-19, 24-27, 4-7, 12-15, 20-23, 28-31.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i low = _mm256_packs_epi32(QuotientsAvx2(sums + i, multipliers + i, count64),
                                           QuotientsAvx2(sums + i + 8, multipliers + i + 8, count64));
    const __m256i high = _mm256_packs_epi32(QuotientsAvx2(sums + i + 16, multipliers + i + 16, count64),
                                            QuotientsAvx2(sums + i + 24, multipliers + i + 24, count64));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order));
  }
  StoreQuotients(sums + i, multipliers + i, shift, count - i, out + i);
}

std::atomic<bool> g_bReduceSse2Only{false};

bool ReduceWithAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported && !g_bReduceSse2Only.load(std::memory_order_relaxed);
}

// The rows-first AVX2 path, for a stored thumbnail fitted to a smaller cell:
//  - each source row is summed once along x into one sum a target sample,
//    H = the sum of wx * sample over the target's taps: the bytes of two
//    taps go into one 32-bit lane by a pshufb from a 16-byte window of the
//    row (one window for each four samples), and one pmaddwd weighs them;
//  - each target row adds its source rows' H times their weights wy
//    (pmulld), keeping the H of a row the previous target row shared;
//  - the quotients are those of StoreQuotients.
// The sums are ReducePlaneWith's, added in another order, so the bytes are
// the same; the plan needs the few-taps plan's multipliers (and so its
// bounds: every sum below 2^32) and at most four taps along x.
void PlanShuffledAvx2(AreaPlan& plan) {
  plan.shuffled = false;
  if (!plan.fewTaps || plan.taps > 4 || plan.shift < 32) return;
  const AreaAxis& ax = plan.ax;
  const AreaAxis& ay = plan.ay;
  const int32_t rowBytes = plan.sourceWidth * 3;
  if (rowBytes < 16) return;
  const int32_t samples = plan.width * 3;
  const int32_t groups = (samples + 7) / 8;
  const int32_t pairs = (plan.taps + 1) / 2;
  const size_t entries = static_cast<size_t>(groups) * static_cast<size_t>(pairs);
  plan.windows.assign(static_cast<size_t>(groups) * 2, 0);
  plan.shuffles.assign(entries * 32, 0x80);  // 0x80: a zero byte
  plan.sampleWeights.assign(entries * 16, 0);
  for (int32_t g = 0; g < groups; ++g)
    for (int32_t half = 0; half < 2; ++half) {
      const int32_t from = g * 8 + half * 4, to = std::min(from + 4, samples);
      int32_t lo = rowBytes, hi = -1;
      for (int32_t i = from; i < to; ++i)
        for (int32_t k = ax.start[i / 3]; k < ax.start[i / 3 + 1]; ++k) {
          lo = std::min(lo, ax.index[static_cast<size_t>(k)] * 3 + i % 3);
          hi = std::max(hi, ax.index[static_cast<size_t>(k)] * 3 + i % 3);
        }
      if (hi < 0) continue;  // past the last sample
      const int32_t window = std::min(lo, rowBytes - 16);
      if (hi >= window + 16) return;
      plan.windows[static_cast<size_t>(g) * 2 + static_cast<size_t>(half)] = window;
      for (int32_t i = from; i < to; ++i) {
        const int32_t begin = ax.start[i / 3];
        for (int32_t k = begin; k < ax.start[i / 3 + 1]; ++k) {
          // Tap t of sample i: word 2 (i % 4) + t % 2 of its half, pair t / 2.
          const int32_t t = k - begin;
          const size_t entry = static_cast<size_t>(g) * static_cast<size_t>(pairs) + static_cast<size_t>(t / 2);
          const size_t word = static_cast<size_t>(half * 8 + (i - from) * 2 + t % 2);
          plan.shuffles[entry * 32 + word * 2] =
              static_cast<uint8_t>(ax.index[static_cast<size_t>(k)] * 3 + i % 3 - window);
          plan.sampleWeights[entry * 16 + word] = static_cast<int16_t>(ax.part[static_cast<size_t>(k)]);
        }
      }
    }
  // A target row's source rows, and the row after its last (summed with
  // a row of its own ahead of time), must take distinct places among
  // those kept.
  const int32_t ringRows = static_cast<int32_t>(MaxSpan(ay)) + 2;
  for (int32_t ty = 0; ty < plan.height; ++ty) {
    std::vector<int32_t> places;
    for (int32_t k = ay.start[ty]; k < ay.start[ty + 1]; ++k) places.push_back(ay.index[static_cast<size_t>(k)] % ringRows);
    places.push_back((ay.index[static_cast<size_t>(ay.start[ty + 1] - 1)] + 1) % ringRows);
    std::sort(places.begin(), places.end());
    if (std::adjacent_find(places.begin(), places.end()) != places.end()) return;
  }
  plan.tapPairs = pairs;
  plan.groups = groups;
  plan.ringRows = ringRows;
  plan.rowSums.assign(static_cast<size_t>(ringRows) * static_cast<size_t>(groups) * 8, 0);
  plan.ringSource.assign(static_cast<size_t>(ringRows), -1);
  if (plan.targetSums.size() < static_cast<size_t>(groups) * 8) plan.targetSums.resize(static_cast<size_t>(groups) * 8);
  plan.shuffled = true;
}

// H of every target sample of Rows source rows at once (each group's
// shuffles and weights loaded once for them all).
template <int Pairs, int Rows>
__attribute__((target("avx2"))) void SumRowsShuffledAvx2(const uint8_t* const* rows, const int32_t* windows,
                                                         const uint8_t* shuffles, const int16_t* weights,
                                                         int32_t groups, uint32_t* const* sums) {
  for (int32_t g = 0; g < groups; ++g, windows += 2, shuffles += 32 * Pairs, weights += 16 * Pairs) {
    __m256i shuffle[Pairs], weight[Pairs];
    for (int p = 0; p < Pairs; ++p) {
      shuffle[p] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffles + 32 * p));
      weight[p] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16 * p));
    }
    for (int r = 0; r < Rows; ++r) {
      const __m256i bytes = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + windows[0]))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + windows[1])), 1);
      __m256i s = _mm256_madd_epi16(_mm256_shuffle_epi8(bytes, shuffle[0]), weight[0]);
      for (int p = 1; p < Pairs; ++p)
        s = _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_shuffle_epi8(bytes, shuffle[p]), weight[p]));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums[r] + static_cast<ptrdiff_t>(g) * 8), s);
    }
  }
}

// One target row: its source rows' H times their weights summed, and the
// quotients of StoreQuotients (the shift is at least 32 here, so an odd
// sample's product shifted by shift - 32 lands in the upper half of its
// 64-bit lane, where one blend takes it).
__attribute__((target("avx2"))) inline __m256i WeighedSumsAvx2(const uint32_t* const* rows, const __m256i* w,
                                                                int32_t n, size_t at) {
  __m256i s = _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[0] + at)), w[0]);
  for (int32_t k = 1; k < n; ++k)
    s = _mm256_add_epi32(s, _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + at)), w[k]));
  return s;
}

__attribute__((target("avx2"))) inline __m256i WeighedQuotientsAvx2(const uint32_t* const* rows, const __m256i* w,
                                                                     int32_t n, size_t at, const uint32_t* multipliers,
                                                                     __m128i evenShift, __m128i oddShift) {
  const __m256i s = WeighedSumsAvx2(rows, w, n, at);
  const __m256i even = _mm256_mul_epu32(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(multipliers + at)));
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(s, 32),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(multipliers + at + 1)));
  return _mm256_blend_epi32(_mm256_srl_epi64(even, evenShift), _mm256_srl_epi64(odd, oddShift), 0xAA);
}

template <int Rows>
__attribute__((target("avx2"))) void WeighRowsAvx2(const uint32_t* const* rows, const uint32_t* weights,
                                                   int32_t count, size_t samples, const uint32_t* multipliers,
                                                   int shift, uint32_t* scratch, uint8_t* out) {
  const int32_t n = Rows > 0 ? Rows : count;
  __m256i w[2 * kMostPairs];
  for (int32_t k = 0; k < n; ++k) w[k] = _mm256_set1_epi32(static_cast<int32_t>(weights[k]));
  const __m128i evenShift = _mm_cvtsi32_si128(shift), oddShift = _mm_cvtsi32_si128(shift - 32);
  // The packing stays within each half, as in StoreQuotientsAvx2.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  size_t i = 0;
  for (; i + 32 <= samples; i += 32) {
    const __m256i low =
        _mm256_packs_epi32(WeighedQuotientsAvx2(rows, w, n, i, multipliers, evenShift, oddShift),
                           WeighedQuotientsAvx2(rows, w, n, i + 8, multipliers, evenShift, oddShift));
    const __m256i high =
        _mm256_packs_epi32(WeighedQuotientsAvx2(rows, w, n, i + 16, multipliers, evenShift, oddShift),
                           WeighedQuotientsAvx2(rows, w, n, i + 24, multipliers, evenShift, oddShift));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order));
  }
  for (size_t at = i; at < samples; at += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(scratch + (at - i)), WeighedSumsAvx2(rows, w, n, at));
  StoreQuotients(scratch, multipliers + i, shift, samples - i, out + i);
}

__attribute__((target("avx2"))) void ReduceRgbShuffledAvx2(const uint8_t* source, int32_t sourceStride,
                                                           uint8_t* target, int32_t targetStride, AreaPlan& plan) {
  const AreaAxis& ay = plan.ay;
  const size_t rowSize = static_cast<size_t>(plan.groups) * 8;
  const size_t targetSamples = static_cast<size_t>(plan.width) * 3;
  std::fill(plan.ringSource.begin(), plan.ringSource.end(), -1);
  const bool onePair = plan.tapPairs == 1;
  auto sumOne = onePair ? SumRowsShuffledAvx2<1, 1> : SumRowsShuffledAvx2<2, 1>;
  auto sumTwo = onePair ? SumRowsShuffledAvx2<1, 2> : SumRowsShuffledAvx2<2, 2>;
  int32_t next = 0;  // the rows are met in order: the next one not yet summed
  for (int32_t ty = 0; ty < plan.height; ++ty) {
    const uint32_t* rows[2 * kMostPairs];
    uint32_t weights[2 * kMostPairs];
    int32_t n = 0;
    for (int32_t k = ay.start[ty]; k < ay.start[ty + 1]; ++k, ++n) {
      const int32_t row = ay.index[static_cast<size_t>(k)];
      const size_t slot = static_cast<size_t>(row % plan.ringRows);
      uint32_t* sums = plan.rowSums.data() + slot * rowSize;
      if (plan.ringSource[slot] != row) {
        const uint8_t* pixels[2] = {source + static_cast<ptrdiff_t>(row) * sourceStride,
                                    source + static_cast<ptrdiff_t>(row + 1) * sourceStride};
        if (row == next && row + 1 < plan.sourceHeight) {
          // The next row too, which a later target row takes (the plan
          // keeps room for it).
          const size_t after = static_cast<size_t>((row + 1) % plan.ringRows);
          uint32_t* both[2] = {sums, plan.rowSums.data() + after * rowSize};
          sumTwo(pixels, plan.windows.data(), plan.shuffles.data(), plan.sampleWeights.data(), plan.groups, both);
          plan.ringSource[after] = row + 1;
          next = row + 2;
        } else {
          sumOne(pixels, plan.windows.data(), plan.shuffles.data(), plan.sampleWeights.data(), plan.groups, &sums);
          next = std::max(next, row + 1);
        }
        plan.ringSource[slot] = row;
      }
      rows[n] = sums;
      weights[n] = ay.part[static_cast<size_t>(k)];
    }
    const uint32_t* multipliers = plan.multipliers[static_cast<size_t>(plan.rowQuotients[static_cast<size_t>(ty)])].data();
    uint8_t* out = target + static_cast<ptrdiff_t>(ty) * targetStride;
    uint32_t* scratch = plan.targetSums.data();
    switch (n) {
      case 1: WeighRowsAvx2<1>(rows, weights, 1, targetSamples, multipliers, plan.shift, scratch, out); break;
      case 2: WeighRowsAvx2<2>(rows, weights, 2, targetSamples, multipliers, plan.shift, scratch, out); break;
      case 3: WeighRowsAvx2<3>(rows, weights, 3, targetSamples, multipliers, plan.shift, scratch, out); break;
      default: WeighRowsAvx2<0>(rows, weights, n, targetSamples, multipliers, plan.shift, scratch, out); break;
    }
  }
}
#endif

void ReduceRgbFewTaps(const uint8_t* source, int32_t sourceStride, uint8_t* target, int32_t targetStride,
                      AreaPlan& plan) {
#if defined(PICTORAVELL_REDUCE_AVX2)
  if (plan.shuffled && ReduceWithAvx2()) {
    ReduceRgbShuffledAvx2(source, sourceStride, target, targetStride, plan);
    return;
  }
#endif
  auto sumRows = SumRowPairsSse2;
  auto storeQuotients = StoreQuotients;
#if defined(PICTORAVELL_REDUCE_AVX2)
  if (ReduceWithAvx2()) {
    sumRows = SumRowPairsAvx2;
    storeQuotients = StoreQuotientsAvx2;
  }
#endif
  const size_t samples = static_cast<size_t>(plan.sourceWidth) * 3;
  const size_t targetSamples = static_cast<size_t>(plan.width) * 3;
  uint32_t* columnSums = plan.columnSums.data();
  uint32_t* targetSums = plan.targetSums.data();
  for (int32_t ty = 0; ty < plan.height; ++ty) {
    const int32_t begin = plan.pairStart[static_cast<size_t>(ty)], end = plan.pairStart[static_cast<size_t>(ty) + 1];
    const uint8_t* pairRows[2 * kMostPairs];
    const int32_t pairs = end - begin;
    for (int32_t k = 0; k < 2 * pairs; ++k)
      pairRows[k] = source + static_cast<ptrdiff_t>(plan.pairRows[static_cast<size_t>(2 * begin + k)]) * sourceStride;
    sumRows(pairRows, plan.pairWeight.data() + begin, pairs, samples, columnSums);
    switch (plan.taps) {
      case 2: SumTargets<2>(columnSums, plan.first.data(), plan.tapWeight.data(), 2, plan.width, targetSums); break;
      case 3: SumTargets<3>(columnSums, plan.first.data(), plan.tapWeight.data(), 3, plan.width, targetSums); break;
      default:
        SumTargets<0>(columnSums, plan.first.data(), plan.tapWeight.data(), plan.taps, plan.width, targetSums);
        break;
    }
    storeQuotients(targetSums, plan.multipliers[static_cast<size_t>(plan.rowQuotients[static_cast<size_t>(ty)])].data(),
                   plan.shift, targetSamples, target + static_cast<ptrdiff_t>(ty) * targetStride);
  }
}
#endif

template <int C>
void ReducePlane(const uint8_t* source, int32_t sourceStride, uint8_t* target, int32_t targetStride,
                 AreaPlan& plan) {
  const int32_t width = plan.width, height = plan.height;
  const AreaAxis& ax = plan.ax;
  const AreaAxis& ay = plan.ay;
#if defined(PICTORAVELL_REDUCE_AVX2)
  // The rows-first AVX2 path beats the plain loops of whole blocks too
  // (a thumbnail halved), with the same bytes.
  if (C == 3 && plan.shuffled && ReduceWithAvx2()) {
    ReduceRgbShuffledAvx2(source, sourceStride, target, targetStride, plan);
    return;
  }
#endif
  // Whole blocks: each target takes k whole source pixels along both axes
  // (the sizes are exact multiples, or equal).
  const int32_t sourceWidth = ax.index.empty() ? 0 : ax.index.back() + 1;
  const int32_t sourceHeight = ay.index.empty() ? 0 : ay.index.back() + 1;
  if (width > 0 && height > 0 && sourceWidth % width == 0 && sourceHeight % height == 0) {
    const int64_t kx = sourceWidth / width, ky = sourceHeight / height;
    if (kx >= 1 && ky >= 1 && kx * ky * 255 < (int64_t{1} << 32) &&
        static_cast<int64_t>(ax.index.size()) == kx * width && static_cast<int64_t>(ay.index.size()) == ky * height) {
      ReduceWholeBlocks<C>(source, sourceStride, target, targetStride, width, height, static_cast<int32_t>(kx),
                           static_cast<int32_t>(ky));
      return;
    }
  }
#if defined(__SSE2__)
  if (C == 3 && plan.fewTaps) {
    ReduceRgbFewTaps(source, sourceStride, target, targetStride, plan);
    return;
  }
#endif
  // 32-bit sums suffice unless a target gathers very many source pixels.
  const int64_t bound = MaxSpan(ax) * 256 * MaxSpan(ay) * 256 * 255;
  if (bound < (int64_t{1} << 32))
    ReducePlaneWith<C, uint32_t>(source, sourceStride, target, targetStride, width, height, ax, ay);
  else
    ReducePlaneWith<C, uint64_t>(source, sourceStride, target, targetStride, width, height, ax, ay);
}

// The plan of the last sizes this thread reduced between (thumbnails come
// in a few sizes), made anew for others.
AreaPlan& GetAreaPlan(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height) {
  thread_local AreaPlan plan;
  if (plan.sourceWidth != sourceWidth || plan.sourceHeight != sourceHeight || plan.width != width ||
      plan.height != height) {
    plan.sourceWidth = -1;  // unusable until made whole
    BuildAreaAxis(sourceWidth, width, plan.ax);
    BuildAreaAxis(sourceHeight, height, plan.ay);
    plan.sourceWidth = sourceWidth;
    plan.sourceHeight = sourceHeight;
    plan.width = width;
    plan.height = height;
#if defined(__SSE2__)
    PlanFewTaps(plan);
#endif
#if defined(PICTORAVELL_REDUCE_AVX2)
    PlanShuffledAvx2(plan);
#endif
  }
  return plan;
}

}  // namespace

CRasterImage ResampleImage(const CRasterImage& source, int32_t width, int32_t height, int filterType,
                           CANCELPROC cancel, PROGRESSPROC progress) {
  int status;
  return Resample(source, width, height, filterType, cancel, progress, &status);
}

CRasterImage ResizeNearest(const CRasterImage& source, int32_t width, int32_t height) {
  if (source.IsEmpty()) return {};
  const int bpp = source.GetBitsPerPixel();
  if (CheckImageGeometry(width, height, bpp) != IMAGEIO_OK) return {};
  try {
    CRasterImage result;
    if (!result.Create(width, height, bpp)) return {};
    if (bpp != 24) result.m_palette = source.m_palette;
    const int32_t sw = source.GetWidth(), sh = source.GetHeight();
    std::vector<int32_t> columns(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x) columns[x] = static_cast<int32_t>(static_cast<int64_t>(x) * sw / width);
    const bool masked = source.HasValidMask();
    if (masked && !result.CreateMask()) return {};
    uint8_t* bits = result.GetWritableBits();
    uint8_t* maskBits = masked ? result.GetWritableMaskBits() : nullptr;
    for (int32_t y = 0; y < height; ++y) {
      const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * sh / height);
      const uint8_t* in = source.GetRow(sy);
      uint8_t* out = bits + static_cast<ptrdiff_t>(y) * result.GetStride();
      if (bpp == 24) {
        for (int32_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 3 * columns[x], 3);
      } else if (bpp == 8) {
        for (int32_t x = 0; x < width; ++x) out[x] = in[columns[x]];
      } else {
        const PIXELGETPROC get = GetPixelGetter(bpp);
        const PIXELSETPROC set = GetPixelSetter(bpp);
        for (int32_t x = 0; x < width; ++x)
          set(out, static_cast<int16_t>(x), get(in, static_cast<int16_t>(columns[x])));
      }
      if (masked) {
        const uint8_t* m = source.GetMaskRow(sy);
        uint8_t* mo = maskBits + static_cast<ptrdiff_t>(y) * result.GetMaskStride();
        if (bpp == 24) {
          for (int32_t x = 0; x < width; ++x) mo[x] = m[columns[x]];
        } else {
          for (int32_t x = 0; x < width; ++x)
            SetPixel1(mo, static_cast<int16_t>(x), GetPixel1(m, static_cast<int16_t>(columns[x])));
        }
      }
    }
    return result;
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return {};
  }
}

void SetReduceImageSse2Only(bool sse2Only) {
#if defined(PICTORAVELL_REDUCE_AVX2)
  g_bReduceSse2Only.store(sse2Only, std::memory_order_relaxed);
#else
  (void)sse2Only;
#endif
}

CRasterImage ReduceImage(const CRasterImage& source, int32_t width, int32_t height) {
  if (source.IsEmpty()) return {};
  if (CheckImageGeometry(width, height, 24) != IMAGEIO_OK) return {};
  try {
    const CRasterImage rgb = source.GetBitsPerPixel() == 24 ? source : ConvertTo24Bit(source);
    if (rgb.IsEmpty()) return {};
    // Every pixel, and every mask byte, is written below.
    CRasterImage result;
    if (!result.Create(width, height, 24, false)) return {};
    AreaPlan& plan = GetAreaPlan(rgb.GetWidth(), rgb.GetHeight(), width, height);
    ReducePlane<3>(rgb.GetBits(), rgb.GetStride(), result.GetWritableBits(), result.GetStride(), plan);
    if (rgb.HasValidMask()) {
      if (!result.CreateMask(false)) return {};
      ReducePlane<1>(rgb.GetMaskBits(), rgb.GetMaskStride(), result.GetWritableMaskBits(), result.GetMaskStride(),
                     plan);
    }
    return result;
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return {};
  }
}

namespace {

int16_t ScalePosition(int32_t newSize, int32_t position, int32_t oldSize) {
  const int64_t v = static_cast<int64_t>(newSize) * position / oldSize;
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

int32_t ScaleSide(int32_t newSize, int32_t size, int32_t oldSize) {
  const int64_t v = static_cast<int64_t>(newSize) * size / oldSize;
  return static_cast<int32_t>(std::clamp<int64_t>(v, 1, INT32_MAX));
}

// Scales every frame into new images first and stores them only when all
// succeeded, so a failure or a cancel leaves the frames untouched.
template <typename ScaleOne>
int ScaleAllFrames(CAnimFrame* frames, int count, int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
                   int32_t newHeight, ScaleOne scaleOne) {
  try {
    std::vector<CRasterImage> scaled(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const CRasterImage& image = frames[i].m_image;
      if (image.IsEmpty()) continue;
      const int32_t w = ScaleSide(newWidth, image.GetWidth(), oldWidth);
      const int32_t h = ScaleSide(newHeight, image.GetHeight(), oldHeight);
      int status = IMAGEIO_OK;
      ClearWorkFailure();
      scaled[i] = scaleOne(image, w, h, &status);
      if (scaled[i].IsEmpty()) {
        if (status == IMAGEIO_CANCELLED) return IMAGEIO_CANCELLED;
        // A frame over the size limit says so (its size and the limit recorded).
        return GetWorkFailure() == IMAGEIO_TOO_LARGE ? IMAGEIO_TOO_LARGE : NoMemoryResult();
      }
    }
    for (int i = 0; i < count; ++i) {
      if (scaled[i].IsEmpty()) continue;
      frames[i].m_image = std::move(scaled[i]);
      frames[i].m_nLeft = ScalePosition(newWidth, frames[i].m_nLeft, oldWidth);
      frames[i].m_nTop = ScalePosition(newHeight, frames[i].m_nTop, oldHeight);
    }
    return IMAGEIO_OK;
  } catch (const std::bad_alloc&) {
    NoMemoryResult();
    return IMAGEIO_NO_MEMORY;
  }
}

}  // namespace

int ScaleFrames(CAnimFrame* frames, int count, int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
                int32_t newHeight, int filter, CANCELPROC cancel, PROGRESSPROC progress) {
  if (!frames || count <= 0) return IMAGEIO_INTERNAL_ERROR;
  if (newWidth == oldWidth && newHeight == oldHeight) return IMAGEIO_OK;
  if (newWidth <= 0 || newHeight <= 0 || oldWidth <= 0 || oldHeight <= 0) return IMAGEIO_INTERNAL_ERROR;
  return ScaleAllFrames(frames, count, oldWidth, oldHeight, newWidth, newHeight,
                        [&](const CRasterImage& image, int32_t w, int32_t h, int* status) {
                          const bool filtered = filter != 0 && (image.GetBitsPerPixel() == 24 || image.IsGrayscale());
                          if (filtered) return Resample(image, w, h, filter + 1, cancel, progress, status);
                          *status = IMAGEIO_NO_MEMORY;
                          if (cancel && cancel()) {
                            *status = IMAGEIO_CANCELLED;
                            return CRasterImage{};
                          }
                          return ResizeNearest(image, w, h);
                        });
}

int ShrinkFrames(CAnimFrame* frames, int count, int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
                 int32_t newHeight) {
  if (!frames || count <= 0) return IMAGEIO_INTERNAL_ERROR;
  if (newWidth == oldWidth && newHeight == oldHeight) return IMAGEIO_OK;
  if (newWidth <= 0 || newHeight <= 0 || oldWidth <= 0 || oldHeight <= 0) return IMAGEIO_INTERNAL_ERROR;
  if (!(newWidth < oldWidth || newHeight < oldHeight)) return IMAGEIO_OK;
  return ScaleAllFrames(frames, count, oldWidth, oldHeight, newWidth, newHeight,
                        [](const CRasterImage& image, int32_t w, int32_t h, int* status) {
                          *status = IMAGEIO_NO_MEMORY;
                          return ReduceImage(image, w, h);
                        });
}

CRasterImage ReduceImageForThumbnail(const CRasterImage& image, int width, int height) {
  CRasterImage out;
  if (image.IsEmpty() || width < 1 || height < 1 || width > 32767 || height > 32767) return out;
  if (!out.Create(width, height, 24)) return out;
  const int sw = image.GetWidth(), sh = image.GetHeight();
  CImageLayer layer(image, 0, 0);
  if (!layer.Begin()) return CRasterImage();
  uint8_t* bits = out.GetWritableBits();
  // Each target pixel averages an even grid of at most 8 x 8 of the source
  // pixels it covers, so a large picture costs no more than a small one.
  constexpr int kSamples = 8;
  for (int y = 0; y < height; ++y) {
    const int64_t y0 = int64_t{y} * sh / height;
    const int64_t rows = std::max<int64_t>(1, int64_t{y + 1} * sh / height - y0);
    const int64_t ny = std::min<int64_t>(rows, kSamples);
    for (int x = 0; x < width; ++x) {
      const int64_t x0 = int64_t{x} * sw / width;
      const int64_t cols = std::max<int64_t>(1, int64_t{x + 1} * sw / width - x0);
      const int64_t nx = std::min<int64_t>(cols, kSamples);
      uint64_t r = 0, g = 0, b = 0;
      for (int64_t j = 0; j < ny; ++j)
        for (int64_t i = 0; i < nx; ++i) {
          uint8_t pa, pr, pg, pb;
          layer.GetPixel(static_cast<int32_t>(x0 + i * cols / nx), static_cast<int32_t>(y0 + j * rows / ny), pa, pr,
                         pg, pb);
          r += pr, g += pg, b += pb;
        }
      const uint64_t n = static_cast<uint64_t>(nx * ny);
      uint8_t* p = bits + int64_t{y} * out.GetStride() + 3 * x;
      p[0] = static_cast<uint8_t>(r / n);
      p[1] = static_cast<uint8_t>(g / n);
      p[2] = static_cast<uint8_t>(b / n);
    }
  }
  layer.End();
  return out;
}
