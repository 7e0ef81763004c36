#pragma once
// Damaged picture files for window tests that open or browse them, each made
// from a whole picture this program writes (DamagedPictures.h has the byte
// surgery): a TIFF cut after half its strips, a GIF whose LZW codes break
// halfway, a JPEG with zeros inside its scan (these read only in part), and a
// PNG cut in half (which cannot be read).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/ImageFile.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/TestSupport.h"

namespace testing_support {

struct DAMAGED_PICTURE_FILE {
  std::string name;            // "cut.tif", "codes.gif", "zeros.jpg", "cut.png"
  std::vector<uint8_t> whole;  // the file it was made from
  std::vector<uint8_t> damaged;
  bool readInPart;  // read as far as it goes (else it cannot be read)
};

// The files, made from `picture` (24 bits) written into `scratch` and read
// back; `scratch` is left with the whole files in it.
inline std::vector<DAMAGED_PICTURE_FILE> MakeDamagedPictureFiles(const std::filesystem::path& scratch,
                                                                 const CRasterImage& picture) {
  const auto written = [&](const std::string& name) {
    CImageFileRequest w;
    w.m_strFileName = (scratch / name).string();
    w.m_frames.emplace_back();
    w.m_frames.back().m_image = picture;
    w.m_nWidth = static_cast<int16_t>(picture.GetWidth());
    w.m_nHeight = static_cast<int16_t>(picture.GetHeight());
    JPEG_SAVE_OPTIONS jpeg;
    GIF_SAVE_OPTIONS gif;
    if (WriteImageFile(&w, OVERWRITE_REPLACE, &gif, &jpeg) != IMAGEIO_OK) return std::vector<uint8_t>();
    return ReadFileBytes(scratch / name);
  };
  std::vector<uint8_t> rows;
  for (int y = 0; y < picture.GetHeight(); ++y)
    rows.insert(rows.end(), picture.GetRow(y), picture.GetRow(y) + 3 * picture.GetWidth());
  const std::vector<uint8_t> tiff = HeaderFirstTiff(static_cast<uint32_t>(picture.GetWidth()),
                                                    static_cast<uint32_t>(picture.GetHeight()), 3, 8, rows);
  WriteFileBytes(scratch / "cut.tif", tiff);
  const std::vector<uint8_t> gif = written("codes.gif");
  const std::vector<uint8_t> jpeg = written("zeros.jpg");
  const std::vector<uint8_t> png = written("cut.png");
  return {
      {"cut.tif", tiff, CutTo(tiff, 50), true},
      {"codes.gif", gif, WithGifCodesBroken(gif, gif.size() / 2), true},
      {"zeros.jpg", jpeg, WithZerosInJpegScan(jpeg), true},
      {"cut.png", png, CutTo(png, 50), false},
  };
}

}  // namespace testing_support
