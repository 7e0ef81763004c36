#pragma once
// The separable filter and its kernel interface: what the preset filters
// (Filters) and the soft shadow (DropShadow) both build on.

#include <cstdint>

// A kernel for SeparableFilter: its support width and its weight at a
// distance x.
class CFilterKernel {
 public:
  virtual ~CFilterKernel() = default;
  virtual double GetWidth() const = 0;
  virtual double Evaluate(double x) const = 0;
};

// Filters one channel (samples step bytes apart, rows stride bytes apart)
// horizontally into a temporary plane, then vertically into target (same
// layout). Taps: half = ceil((width - 1) / 2), weights Evaluate(i - half);
// each tap multiplies through a table clamped to 0..255 (negative weights add
// nothing), and the sum is divided by the sum of the weights. Edge samples
// are repeated. Source and target may be the same buffer.
void SeparableFilter(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, int32_t step,
                     int32_t stride, const CFilterKernel& horizontal, const CFilterKernel& vertical);
