#pragma once
// Images encoded in memory: the PNG bytes the clipboard offers other
// programs (the BMP file is imaging/Dib's WriteBmpFile), and the images read
// back from bytes they offer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/RasterImage.h"

// A PNG of the image (its mask as alpha); empty when it cannot be written.
// Fast: made as quickly as can be (WritePngFast).
std::vector<uint8_t> EncodePngBytes(const CRasterImage& image, bool fast = false);
// The image of PNG bytes, or an empty image when they are not a readable PNG.
CRasterImage DecodePngBytes(const uint8_t* data, std::size_t size);
// The image of a BMP file, or of a packed DIB without the file header (any
// header size the reader knows); empty when neither reads. `incomplete`, when
// given, tells whether the picture was read only in part (the bytes end
// early or are damaged).
CRasterImage DecodeBmpBytes(const uint8_t* data, std::size_t size, bool* incomplete = nullptr);
