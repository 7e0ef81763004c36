#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "browser/core/BrowserItemList.h"
#include "browser/core/CacheFile.h"
#include "formats/MemStream.h"
#include "base/StatusStack.h"
#include "tests/browser/core/BrowserTestFiles.h"
#include "tests/support/TestSupport.h"

using namespace browser_test;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds expected files field by field, as the layout gives them.
struct ByteBuilder {
  Bytes bytes;
  ByteBuilder& u1(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  ByteBuilder& u2(uint16_t v) { return u1(v & 0xFF).u1(v >> 8); }
  ByteBuilder& u4(uint32_t v) { return u2(v & 0xFFFF).u2(v >> 16); }
  ByteBuilder& raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  ByteBuilder& str(const std::string& s) {  // short strings only
    u1(static_cast<uint8_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // Record fields before the frames, with fixed facts.
  ByteBuilder& record(const std::string& name, uint32_t frames, uint32_t tw, uint32_t th, uint32_t rotation) {
    return str(name)
        .u4(1234)                  // size
        .u4(0x89ABCDEF).u4(0x01D5) // last write low, high
        .u4(0x11111111).u4(0x01D4) // creation low, high
        .u4(1).u4(0).u4(0)         // read-only, hidden, archive
        .u4(640).u4(480)           // image size
        .str("hi")                 // comment
        .u4(frames).u4(tw).u4(th).u4(rotation);
  }
};

CBrowserItem Facts(const std::string& name) {
  CBrowserItem item;
  item.SetFolder("/photos");
  item.m_strName = name;
  item.m_nFileSize = 1234;
  item.m_ftLastWrite = 0x000001D589ABCDEFull;
  item.m_ftCreation = 0x000001D411111111ull;
  item.m_bReadOnly = 1;
  item.m_nWidth = 640;
  item.m_nHeight = 480;
  item.m_strComment = "hi";
  return item;
}

Bytes WriteList(const CBrowserItemList& list, const std::string& folder = "/photos/") {
  CMemStream stream;
  stream.Open(nullptr, CBufferedFile::kWrite);
  EXPECT_TRUE(list.WriteCacheFile(folder, stream));
  return Bytes(stream.GetData(), stream.GetData() + stream.GetLength());
}

CBrowserItemList ReadList(const Bytes& bytes, const std::string& folder = "/photos/") {
  CMemStream stream(bytes.data(), static_cast<int>(bytes.size()));
  CBrowserItemList list;
  list.ReadCacheFile(folder, stream);
  return list;
}

Bytes Header() { return ByteBuilder().str("Pictoravell Browser Cache File v4.0").bytes; }
Bytes Trailer() { return ByteBuilder().str("End Of File").bytes; }

// A 1-bit 10 x 2 frame at (3, -2) with a two-colour palette.
CBrowserItem OneBitItem() {
  CBrowserItem item = Facts("bw.gif");
  std::vector<CAnimFrame> frames(1);
  CRasterImage& image = frames[0].m_image;
  image.Create(10, 2, 1);
  image.GetWritablePalette()[0] = RGBQUAD{0, 0, 0, 0};
  image.GetWritablePalette()[1] = RGBQUAD{0x30, 0x20, 0x10, 0};
  uint8_t* bits = image.GetWritableBits();
  bits[0] = 0xA5, bits[1] = 0xC0, bits[2] = 0x0F, bits[3] = 0x40;
  frames[0].m_nLeft = 3;
  frames[0].m_nTop = -2;
  frames[0].m_nDelay = 25;
  frames[0].m_nFlags = 0x09;
  item.m_nFrames = 1;
  item.m_nThumbWidth = 13;
  item.m_nThumbHeight = 2;
  item.m_nRotation = -90;
  item.m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>(std::move(frames));
  return item;
}

// A 24-bit 2 x 2 frame with 8-bit alpha.
CBrowserItem AlphaItem() {
  CBrowserItem item = Facts("rgba.png");
  std::vector<CAnimFrame> frames(1);
  CRasterImage& image = frames[0].m_image;
  image.Create(2, 2, 24);
  image.CreateMask();
  for (int i = 0; i < 12; ++i) image.GetWritableBits()[i] = static_cast<uint8_t>(i + 1);
  for (int i = 0; i < 4; ++i) image.GetWritableMaskBits()[i] = static_cast<uint8_t>(0x40 * i);
  item.m_nFrames = 1;
  item.m_nThumbWidth = 2;
  item.m_nThumbHeight = 2;
  item.m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>(std::move(frames));
  return item;
}

TEST(CacheFile, OneBitImageWithPaletteByteForByte) {
  CBrowserItemList list;
  list.push_back(OneBitItem());
  ByteBuilder want;
  want.raw(Header()).str("CELL").record("bw.gif", 1, 13, 2, 0xFFFFFFA6);
  want.u2(3).u2(0xFFFE).u2(25).u1(0x09)  // left, top, delay, flags
      .u4(10).u4(2).u4(1).u4(2)           // W, H, B, stride (10 + 7) / 8
      .u4(0).raw({0x30, 0x20, 0x10, 0})   // palette: 2 entries
      .raw({0xA5, 0xC0, 0x0F, 0x40})      // rows
      .u4(0);                             // no mask
  want.raw(Trailer());
  EXPECT_EQ(WriteList(list), want.bytes);
}

TEST(CacheFile, RgbImageWithAlphaByteForByte) {
  CBrowserItemList list;
  list.push_back(AlphaItem());
  ByteBuilder want;
  want.raw(Header()).str("CELL").record("rgba.png", 1, 2, 2, 0);
  want.u2(0).u2(0).u2(0).u1(0).u4(2).u4(2).u4(24).u4(6)
      .raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
      .u4(1).u4(2).raw({0, 0x40, 0x80, 0xC0});
  want.raw(Trailer());
  EXPECT_EQ(WriteList(list), want.bytes);
}

TEST(CacheFile, EmptyFrameListAndEmptyFrameByteForByte) {
  CBrowserItemList list;
  CBrowserItem none = Facts("none.jpg");
  none.m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>();
  list.push_back(none);
  CBrowserItem blank = Facts("blank.gif");
  std::vector<CAnimFrame> frames(1);
  frames[0].m_nDelay = 7;
  blank.m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>(std::move(frames));
  blank.m_nThumbWidth = 5;
  blank.m_nThumbHeight = 5;
  list.push_back(blank);
  CBrowserItem noThumb = Facts("skipped.jpg");  // no thumbnail: not written
  list.push_back(noThumb);
  CBrowserItem elsewhere = OneBitItem();  // another folder: not written
  elsewhere.SetFolder("/other");
  list.push_back(elsewhere);

  ByteBuilder want;
  want.raw(Header()).str("CELL").record("none.jpg", 0, 0, 0, 0);
  want.str("CELL").record("blank.gif", 1, 5, 5, 0).u2(0).u2(0).u2(7).u1(0).u4(0);
  want.raw(Trailer());
  const Bytes written = WriteList(list);
  EXPECT_EQ(written, want.bytes);

  const CBrowserItemList read = ReadList(written);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[0].HasThumbnail());
  EXPECT_TRUE(read[0].m_pThumbFrames->empty());
  ASSERT_EQ(read[1].m_pThumbFrames->size(), 1u);
  EXPECT_TRUE((*read[1].m_pThumbFrames)[0].m_image.IsEmpty());
  EXPECT_EQ((*read[1].m_pThumbFrames)[0].m_nDelay, 7);
}

CBrowserItemList ThreeRecords() {
  CBrowserItemList list;
  list.push_back(OneBitItem());
  list.push_back(AlphaItem());
  CBrowserItem third = AlphaItem();
  third.m_strName.assign(300, 'n');
  third.m_strName += ".png";  // a long name: 0xFF form
  third.m_strComment = std::string(70000, 'c');        // a very long comment: 0xFFFF form
  list.push_back(third);
  return list;
}

TEST(CacheFile, WriteReadWriteIsIdentical) {
  const CBrowserItemList list = ThreeRecords();
  const Bytes first = WriteList(list);
  const CBrowserItemList read = ReadList(first);
  ASSERT_EQ(read.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read[i].m_strName, list[i].m_strName);
    EXPECT_EQ(read[i].GetFolder(), "/photos/");
    EXPECT_EQ(read[i].m_nRotation, list[i].m_nRotation);
    EXPECT_EQ(read[i].m_strComment, list[i].m_strComment);
    EXPECT_EQ(read[i].m_ftLastWrite, list[i].m_ftLastWrite);
    // Not stored: depth, properties, selection; previous position -1.
    EXPECT_EQ(read[i].m_nBitsPerPixel, 0);
    EXPECT_TRUE(read[i].m_properties.empty());
    EXPECT_EQ(read[i].m_nPrevIndex, -1);
    const CRasterImage& a = (*read[i].m_pThumbFrames)[0].m_image;
    const CRasterImage& b = (*list[i].m_pThumbFrames)[0].m_image;
    EXPECT_EQ(a.GetBitsPerPixel(), b.GetBitsPerPixel());
    EXPECT_EQ(testing_support::CompareRgb(a, b), "");
  }
  EXPECT_EQ(WriteList(read), first);
}

// Offsets at which each record of a written file ends.
std::vector<size_t> RecordEnds(const CBrowserItemList& list) {
  std::vector<size_t> ends;
  CBrowserItemList prefix;
  for (const CBrowserItem& item : list) {
    prefix.push_back(item);
    ends.push_back(WriteList(prefix).size() - Trailer().size());
  }
  return ends;
}

TEST(CacheFile, ACutAtEveryOffsetGivesThePrefixOfWholeRecords) {
  const CBrowserItemList list = ThreeRecords();
  const Bytes whole = WriteList(list);
  const std::vector<size_t> ends = RecordEnds(list);
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    const CBrowserItemList read = ReadList(part);
    size_t whole_records = 0;
    while (whole_records < ends.size() && ends[whole_records] <= cut) ++whole_records;
    ASSERT_EQ(read.size(), whole_records) << "cut at " << cut;
    for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i].m_strName, list[i].m_strName) << "cut at " << cut;
  }
}

TEST(CacheFile, MutatedFilesKeepTheRecordsBeforeTheDamage) {
  CBrowserItemList list;
  list.push_back(OneBitItem());
  list.push_back(AlphaItem());
  list.push_back(OneBitItem());
  const Bytes whole = WriteList(list);
  const Bytes good = WriteList(ReadList(whole));
  const std::vector<size_t> ends = RecordEnds(list);
  std::mt19937 random(19);
  for (int round = 0; round < 3000; ++round) {
    Bytes mutated = whole;
    const size_t at = random() % mutated.size();
    const int kind = static_cast<int>(random() % 3);
    if (kind == 0) {
      mutated[at] = static_cast<uint8_t>(random());
    } else if (kind == 1) {
      mutated[at] = 0xFF;  // lengths, counts and sizes at their largest
    } else {
      mutated.insert(mutated.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random()));
    }
    const CBrowserItemList read = ReadList(mutated);
    ASSERT_LE(read.size(), list.size() + 1) << "round " << round;
    // Records that end before the damaged byte come back unchanged.
    size_t intact = 0;
    while (intact < ends.size() && ends[intact] <= at) ++intact;
    ASSERT_GE(read.size(), intact) << "round " << round;
    CBrowserItemList front(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(intact));
    CBrowserItemList original(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(intact));
    ASSERT_EQ(WriteList(front), WriteList(original)) << "round " << round;
  }
  (void)good;
}

TEST(CacheFile, StringLengthForms) {
  struct Case {
    size_t length;
    Bytes prefix;
  };
  const Case cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    const std::string text(c.length, 'x');
    CMemStream stream;
    stream.Open(nullptr, CBufferedFile::kWrite);
    WriteCacheString(stream, text);
    const Bytes written(stream.GetData(), stream.GetData() + stream.GetLength());
    ASSERT_EQ(written.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix)
        << c.length;
    CMemStream in(written.data(), static_cast<int>(written.size()));
    CCacheReader reader(in);
    std::string back;
    EXPECT_TRUE(reader.ReadString(back)) << c.length;
    EXPECT_EQ(back, text) << c.length;
    EXPECT_EQ(reader.GetRemaining(), 0);
  }
}

TEST(CacheFile, WideStringsAreReadAsUtf8) {
  // 0xFF 0xFFFE, then a length in characters, then UTF-16LE.
  const Bytes shortForm = {0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 0xE9, 0, 0x3D, 0xD8};  // lone surrogate at the end
  const Bytes longForm = {0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  struct Case {
    Bytes bytes;
    std::string text;
  };
  const Case cases[] = {{shortForm, "a\xC3\xA9\xEF\xBF\xBD"}, {longForm, "\xF0\x9F\x98\x80"}};
  for (const Case& c : cases) {
    CMemStream in(c.bytes.data(), static_cast<int>(c.bytes.size()));
    CCacheReader reader(in);
    std::string text;
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(text, c.text);
  }
  // A length larger than the data is damage, and nothing is allocated for it.
  const Bytes tooLong = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
  CMemStream in(tooLong.data(), static_cast<int>(tooLong.size()));
  CCacheReader reader(in);
  std::string text;
  EXPECT_FALSE(reader.ReadString(text));
}

TEST(CacheFile, AForeignHeaderIsIgnored) {
  Bytes file = WriteList(ThreeRecords());
  file[file[0]] = '3';  // the header's last character: "... v4.3"
  Bytes older = ByteBuilder().str("Pictoravell Browser Cache File v3.0").bytes;
  Bytes rest = WriteList(ThreeRecords());
  rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(Header().size()));
  older.insert(older.end(), rest.begin(), rest.end());
  EXPECT_TRUE(ReadList(older).empty());
  EXPECT_TRUE(ReadList(file).empty());
  EXPECT_TRUE(ReadList({}).empty());
}

TEST(CacheFile, DamagedRecordsAreRefused) {
  // Each case changes one field of the second record of a valid file.
  struct Case {
    const char* what;
    size_t offset;  // from the start of the second record's frame block
    Bytes value;
  };
  CBrowserItemList list;
  list.push_back(AlphaItem());
  list.push_back(AlphaItem());
  const Bytes whole = WriteList(list);
  const size_t second = RecordEnds(list)[0] + 5;  // past "CELL"
  const size_t frame = second + ByteBuilder().record("rgba.png", 1, 2, 2, 0).bytes.size();
  const Case cases[] = {
      {"depth 2", 15, {2, 0, 0, 0}},
      {"stride 7", 19, {7, 0, 0, 0}},
      {"width 40000", 7, {0x40, 0x9C, 0, 0}},
      {"height 0", 11, {0, 0, 0, 0}},
      {"has-mask 2", 35, {2, 0, 0, 0}},
      {"mask stride 3", 39, {3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Bytes bad = whole;
    std::copy(c.value.begin(), c.value.end(), bad.begin() + static_cast<std::ptrdiff_t>(frame + c.offset));
    EXPECT_EQ(ReadList(bad).size(), 1u) << c.what;
  }
  Bytes manyFrames = whole;
  const size_t count = second + ByteBuilder().record("rgba.png", 1, 2, 2, 0).bytes.size() - 16;
  std::fill(manyFrames.begin() + static_cast<std::ptrdiff_t>(count),
            manyFrames.begin() + static_cast<std::ptrdiff_t>(count + 4), 0xFF);
  EXPECT_EQ(ReadList(manyFrames).size(), 1u);
}

TEST(CacheFolder, MirrorsPathsBelowTheRoot) {
  TempDir dir;
  const std::string root = (dir / "Cache").string();
  CCacheFolder cache(root);
  EXPECT_EQ(cache.GetFolder(), root + "/");
  EXPECT_TRUE(fs::is_directory(root));
  struct Case {
    const char* source;
    std::string mirror;
  };
  const Case cases[] = {
      {"/home/me/Photos", root + "/home/me/Photos/"},
      {"/home/me/Photos/", root + "/home/me/Photos/"},
      {"/a//b/./c/../d", root + "/a/b/d/"},
      {"/../../etc", root + "/etc/"},  // never above the root
      {"/media/c:/pics", root + "/media/c:/pics/"},
      {"", root + "/"},
  };
  for (const Case& c : cases) {
    cache.SetFolder(c.source);
    EXPECT_EQ(cache.GetFolder(), c.mirror) << c.source;
    EXPECT_TRUE(fs::is_directory(c.mirror)) << c.source;
  }
  struct stat st {};
  ASSERT_EQ(stat((root + "/home").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // thumbnails of private pictures stay private
}

TEST(CacheFolder, ReplacesTheFileThroughATemporaryFile) {
  TempDir dir;
  CCacheFolder cache((dir / "Cache").string());
  cache.SetFolder("/pics");
  const std::string path = cache.GetFolder() + kCacheFileName;
  auto writeBytes = [](const Bytes& bytes) {
    return [bytes](CBufferedFile& file) {
      file.Write(bytes.data(), static_cast<int>(bytes.size()));
      return true;
    };
  };
  ASSERT_TRUE(cache.ReplaceFile(kCacheFileName, writeBytes({1, 2, 3})));
  // A second name for the old file shows whether it was rewritten in place.
  const std::string link = (dir / "old-link").string();
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  ASSERT_TRUE(cache.ReplaceFile(kCacheFileName, writeBytes({4, 5})));
  EXPECT_EQ(ReadFileBytes(path), (Bytes{4, 5}));
  EXPECT_EQ(ReadFileBytes(link), (Bytes{1, 2, 3}));
  // A failed write leaves the file as it was, and no temporary file behind.
  EXPECT_FALSE(cache.ReplaceFile(kCacheFileName, [](CBufferedFile& file) {
    file.WriteByte(9);
    return false;
  }));
  EXPECT_EQ(ReadFileBytes(path), (Bytes{4, 5}));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(cache.GetFolder())) ++entries;
  EXPECT_EQ(entries, 1);
  auto read = cache.OpenForRead(kCacheFileName);
  ASSERT_TRUE(read);
  EXPECT_FALSE(cache.OpenForRead("missing.bcf"));
}

TEST(PurgeCache, NeverLeavesTheCacheRoot) {
  TempDir dir;
  const std::string root = (dir / "Cache").string();
  CCacheFolder cache(root);
  cache.SetFolder("/a/b");
  WriteFileBytes(fs::path(cache.GetFolder()) / kCacheFileName, {1});
  WriteFileBytes(dir / "Cache" / "a" / "loose.bin", {1});
  fs::create_directories(dir / "CacheX");
  WriteFileBytes(dir / "CacheX" / "keep.bcf", {1});
  fs::create_directories(dir / "outside");
  WriteFileBytes(dir / "outside" / "target.jpg", {1});
  fs::create_symlink(dir / "outside" / "target.jpg", dir / "Cache" / "a" / "file-link");
  fs::create_symlink(dir / "outside", dir / "Cache" / "dir-link");

  int files = 0, folders = 0;
  // Outside the root, whatever the spelling: nothing happens.
  EXPECT_FALSE(PurgeCacheFolder(root, (dir / "CacheX").string(), true, files, folders, nullptr));
  EXPECT_FALSE(PurgeCacheFolder(root, root + "/../CacheX", true, files, folders, nullptr));
  EXPECT_FALSE(PurgeCacheFolder(root, root + "X/", true, files, folders, nullptr));
  EXPECT_FALSE(PurgeCacheFolder(root, dir.path().string(), true, files, folders, nullptr));
  EXPECT_EQ(files + folders, 0);
  EXPECT_TRUE(fs::exists(dir / "CacheX" / "keep.bcf"));

  // Without subfolders the subfolders stay, and so does the folder.
  EXPECT_TRUE(PurgeCacheFolder(root, root + "/a", false, files, folders, nullptr));
  EXPECT_EQ(files, 2);  // loose.bin and the link
  EXPECT_EQ(folders, 0);
  EXPECT_TRUE(fs::exists(fs::path(cache.GetFolder()) / kCacheFileName));

  files = folders = 0;
  EXPECT_TRUE(PurgeCacheFolder(root, root, true, files, folders, nullptr));
  EXPECT_EQ(files, 2);    // the cache file and the directory link
  EXPECT_EQ(folders, 3);  // b, a and the root
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(dir / "CacheX" / "keep.bcf"));
  EXPECT_TRUE(fs::exists(dir / "outside" / "target.jpg"));
  EXPECT_EQ(GetStatusDepth(), 0);

  // An empty tree: the root itself is the one folder.
  CCacheFolder again(root);
  files = folders = 0;
  EXPECT_TRUE(PurgeCacheFolder(root, root, true, files, folders, nullptr));
  EXPECT_EQ(files, 0);
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(FormatPurgeMessage(files, folders, "Pictoravell"),
            "0 file and 1 folder has been deleted in\nPictoravell's browser cache folder.\n");
}

TEST(PurgeCache, MessageWords) {
  EXPECT_EQ(FormatPurgeMessage(1, 1, "Pictoravell"),
            "1 file and 1 folder have been deleted in\nPictoravell's browser cache folder.\n");
  EXPECT_EQ(FormatPurgeMessage(2, 2, "Pictoravell"),
            "2 files and 2 folders have been deleted in\nPictoravell's browser cache folder.\n");
  EXPECT_EQ(FormatPurgeMessage(0, 0, "Pictoravell"),
            "0 file and 0 folder has been deleted in\nPictoravell's browser cache folder.\n");
  EXPECT_EQ(FormatPurgeMessage(2, 1, "P"), "2 files and 1 folder have been deleted in\nP's browser cache folder.\n");
}

TEST(CacheFolder, DefaultRootFollowsXdgCacheHome) {
  const char* saved = std::getenv("XDG_CACHE_HOME");
  const std::string keep = saved ? saved : "";
  setenv("XDG_CACHE_HOME", "/somewhere/cache/", 1);
  EXPECT_EQ(GetDefaultCacheRoot(), "/somewhere/cache/pictoravell/Cache");
  if (saved)
    setenv("XDG_CACHE_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

}  // namespace

namespace {

// The seed files of the fuzz target are written by a second, independent
// writer (fuzz/make_browser_cache_seeds.py) straight from the layout: the
// program reads each and writes it back byte for byte.
TEST(CacheFile, GoldenFilesFromTheIndependentWriter) {
  const fs::path corpus = testing_support::SourceDir() / "fuzz" / "corpus" / "fuzz_browser_cache";
  const char* same[] = {"one-bit-palette.bcf", "rgb-alpha.bcf", "empty-frame-list.bcf", "four-and-eight-bit.bcf"};
  for (const char* name : same) {
    const Bytes golden = ReadFileBytes(corpus / name);
    ASSERT_FALSE(golden.empty()) << name;
    const CBrowserItemList list = ReadList(golden, "/f/");
    EXPECT_FALSE(list.empty()) << name;
    EXPECT_EQ(WriteList(list, "/f/"), golden) << name;
  }
  // Wide strings are read, and written back in the narrow form.
  const CBrowserItemList wide = ReadList(ReadFileBytes(corpus / "wide-and-long-strings.bcf"), "/f/");
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].m_strName, "wide\xC3\xA9.jpg");
  EXPECT_EQ(wide[1].m_strComment.size(), 0xFFFEu);
  EXPECT_EQ(WriteList(ReadList(WriteList(wide, "/f/"), "/f/"), "/f/"), WriteList(wide, "/f/"));
}

}  // namespace

namespace {

// The list read from a cache file on disk as an index (thumbnails stored).
CBrowserItemList ReadIndex(const fs::path& path, const std::string& folder = "/photos/") {
  auto file = std::make_shared<CBufferedFile>();
  CBrowserItemList list;
  if (file->Open(path.c_str(), CBufferedFile::kRead)) list.ReadCacheFile(folder, file);
  return list;
}

// A multi-frame item: an 8-bit 30 x 20 frame with a 1-bit mask, an empty
// frame, a 4-bit frame, each with its own position and delay.
CBrowserItem AnimatedItem(const std::string& name) {
  CBrowserItem item = Facts(name);
  std::vector<CAnimFrame> frames(3);
  frames[0].m_image.Create(30, 20, 8);
  frames[0].m_image.CreateMask();
  frames[2].m_image.Create(7, 5, 4);
  for (int f : {0, 2}) {
    CRasterImage& image = frames[static_cast<size_t>(f)].m_image;
    for (int i = 0; i < image.GetPaletteSize(); ++i)
      image.GetWritablePalette()[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(3 * i), 9, 0};
    uint8_t* bits = image.GetWritableBits();
    for (int64_t i = 0; i < int64_t{image.GetStride()} * image.GetHeight(); ++i)
      bits[i] = static_cast<uint8_t>(i * 7 + f);
  }
  std::fill_n(frames[0].m_image.GetWritableMaskBits(), 4 * 20, 0x5A);
  for (size_t f = 0; f < 3; ++f) {
    frames[f].m_nLeft = static_cast<int16_t>(f);
    frames[f].m_nTop = static_cast<int16_t>(2 * f);
    frames[f].m_nDelay = static_cast<uint16_t>(10 + f);
  }
  item.m_nFrames = 3;
  item.m_nThumbWidth = 30;
  item.m_nThumbHeight = 20;
  item.m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>(std::move(frames));
  return item;
}

// A 24-bit size x size thumbnail of a 4:3 picture, pixels from the seed.
CBrowserItem RgbItem(const std::string& name, int32_t size, int seed) {
  CBrowserItem item = Facts(name);
  std::vector<CAnimFrame> frames(1);
  CRasterImage& image = frames[0].m_image;
  image.Create(size, size * 3 / 4, 24);
  for (int64_t i = 0; i < int64_t{image.GetStride()} * image.GetHeight(); ++i)
    image.GetWritableBits()[i] = static_cast<uint8_t>((i * 13 + seed * 31) ^ (i >> 7));
  item.m_nWidth = size * 10;
  item.m_nHeight = size * 30 / 4;
  item.m_nFrames = 1;
  item.m_nThumbWidth = image.GetWidth();
  item.m_nThumbHeight = image.GetHeight();
  item.m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>(std::move(frames));
  return item;
}

}  // namespace

// Read as an index, the thumbnails stay in the file and come out of it with
// the same frames (positions, delays, palettes, pixels, masks) as the whole
// file read into memory: both lists write the same bytes. They are read
// from the file opened then, even after the cache file was replaced.
TEST(CacheFile, StoredThumbnailsGiveTheSamePixelsAsTheFullLoad) {
  TempDir dir;
  CBrowserItemList list = ThreeRecords();
  list.push_back(AnimatedItem("anim.gif"));
  list.push_back(RgbItem("photo.jpg", 160, 1));
  CBrowserItem none = Facts("none.jpg");
  none.m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>();
  list.push_back(none);
  list.push_back(RgbItem("photo2.jpg", 120, 2));
  const Bytes whole = WriteList(list);
  WriteFileBytes(dir / "cache.bcf", whole);

  const CBrowserItemList full = ReadList(whole);
  CBrowserItemList index = ReadIndex(dir / "cache.bcf");
  ASSERT_EQ(index.size(), list.size());
  for (const CBrowserItem& item : index) {
    EXPECT_TRUE(item.HasThumbnail()) << item.m_strName;
    EXPECT_FALSE(item.m_pThumbFrames) << item.m_strName;
  }
  // Replaced meanwhile, as the cache folder replaces files: by a rename.
  WriteFileBytes(dir / "new.bcf", WriteList(CBrowserItemList()));
  fs::rename(dir / "new.bcf", dir / "cache.bcf");
  EXPECT_EQ(WriteList(index), whole);
  for (size_t i = 0; i < index.size(); ++i) {
    const CThumbFrames stored = index[i].GetThumbFrames();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), full[i].m_pThumbFrames->size());
    for (size_t f = 0; f < stored->size(); ++f)
      EXPECT_EQ(testing_support::CompareRgb((*stored)[f].m_image, (*full[i].m_pThumbFrames)[f].m_image), "")
          << index[i].m_strName << " frame " << f;
  }

  // A smaller cell: shrunk when read, as the thumbnail in memory is.
  CBrowserItem inMemory = full[4], onDisk = index[4];
  inMemory.FitThumbnail(100, 100);
  onDisk.FitThumbnail(100, 100);
  EXPECT_EQ(onDisk.m_nThumbWidth, 100);
  EXPECT_EQ(onDisk.m_nThumbHeight, inMemory.m_nThumbHeight);
  EXPECT_FALSE(onDisk.m_pThumbFrames);
  EXPECT_EQ(testing_support::CompareRgb((*onDisk.GetThumbFrames())[0].m_image, (*inMemory.m_pThumbFrames)[0].m_image),
            "");
  // Every record at smaller cells, read one after another (the usual
  // record through one read and a scratch image, the others as stored):
  // each kept result stays that of the thumbnail in memory.
  for (const int cell : {100, 60, 37}) {
    std::vector<CThumbFrames> kept, expected;
    for (size_t i = 0; i < index.size(); ++i) {
      if (!full[i].m_pThumbFrames || full[i].m_pThumbFrames->empty()) continue;
      CBrowserItem memoryItem = full[i], diskItem = index[i];
      memoryItem.FitThumbnail(cell, cell);
      diskItem.FitThumbnail(cell, cell);
      ASSERT_EQ(diskItem.m_nThumbWidth, memoryItem.m_nThumbWidth) << index[i].m_strName;
      ASSERT_EQ(diskItem.HasThumbnail(), memoryItem.HasThumbnail()) << index[i].m_strName;
      if (!memoryItem.HasThumbnail()) continue;  // larger than the stored thumbnail: made anew
      kept.push_back(diskItem.GetThumbFrames(false));
      expected.push_back(memoryItem.m_pThumbFrames);
      ASSERT_TRUE(kept.back()) << index[i].m_strName << " at " << cell;
    }
    for (size_t k = 0; k < kept.size(); ++k) {
      ASSERT_EQ(kept[k]->size(), expected[k]->size());
      for (size_t f = 0; f < kept[k]->size(); ++f) {
        EXPECT_EQ(testing_support::CompareRgb((*kept[k])[f].m_image, (*expected[k])[f].m_image), "") << k << " at " << cell;
        EXPECT_EQ((*kept[k])[f].m_nLeft, (*expected[k])[f].m_nLeft);
        EXPECT_EQ((*kept[k])[f].m_nTop, (*expected[k])[f].m_nTop);
        EXPECT_EQ((*kept[k])[f].m_nDelay, (*expected[k])[f].m_nDelay);
      }
    }
  }
  // Turned: the frames come into memory.
  onDisk.SetRotation(90);
  inMemory.SetRotation(90);
  ASSERT_TRUE(onDisk.m_pThumbFrames);
  EXPECT_EQ(testing_support::CompareRgb((*onDisk.m_pThumbFrames)[0].m_image, (*inMemory.m_pThumbFrames)[0].m_image), "");
}

// The items a folder scan makes of index records (ReadCacheIndex,
// MakeStoredThumbnails, MakeItemOfRecord) are the items the whole read
// gives, fact for fact and frame for frame: on files of this program's
// writer, cut or whole, and of the independent writer; with framesNow the
// frames are in memory at once, else they stay in the file.
TEST(CacheFile, IndexRecordsMakeTheItemsOfTheWholeRead) {
  TempDir dir;
  CBrowserItemList list = ThreeRecords();
  list.push_back(AnimatedItem("anim.gif"));
  list.push_back(RgbItem("photo.jpg", 160, 1));
  CBrowserItem none = Facts("none.jpg");
  none.m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>();
  list.push_back(none);
  const Bytes whole = WriteList(list, "/f/");
  std::vector<std::pair<std::string, Bytes>> files{{"written", whole}};
  for (size_t cut : {whole.size() / 3, whole.size() / 2, whole.size() - 1})
    files.emplace_back("cut at " + std::to_string(cut),
                       Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
  const fs::path corpus = testing_support::SourceDir() / "fuzz" / "corpus" / "fuzz_browser_cache";
  for (const char* name : {"one-bit-palette.bcf", "rgb-alpha.bcf", "empty-frame-list.bcf", "four-and-eight-bit.bcf",
                           "wide-and-long-strings.bcf"})
    files.emplace_back(name, ReadFileBytes(corpus / name));
  for (const auto& [label, bytes] : files) {
    SCOPED_TRACE(label);
    const CBrowserItemList full = ReadList(bytes, "/f/");
    WriteFileBytes(dir / "cache.bcf", bytes);
    auto file = std::make_shared<CBufferedFile>();
    ASSERT_TRUE(file->Open((dir / "cache.bcf").c_str(), CBufferedFile::kRead));
    std::vector<CACHE_INDEX_RECORD> records;
    ASSERT_EQ(ReadCacheIndex(*file, records), static_cast<int>(full.size()));
    const std::vector<CStoredThumb> stored = MakeStoredThumbnails(records, file);
    ASSERT_EQ(stored.size(), records.size());
    for (bool framesNow : {false, true}) {
      CBrowserItemList made;
      for (size_t i = 0; i < records.size(); ++i)
        MakeItemOfRecord(records[i], "/f/", stored[i], framesNow, made.emplace_back());
      for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].GetFolder(), "/f/");
        EXPECT_EQ(made[i].m_strName, full[i].m_strName);
        EXPECT_EQ(made[i].m_ftCreation, full[i].m_ftCreation);
        EXPECT_EQ(made[i].m_nFrames, full[i].m_nFrames);
        EXPECT_EQ(made[i].m_pThumbFrames != nullptr, framesNow);
        EXPECT_EQ(made[i].m_pStoredThumb != nullptr, !framesNow);
      }
      // Every written fact and every frame byte.
      EXPECT_EQ(WriteList(made, "/f/"), WriteList(full, "/f/")) << (framesNow ? "frames now" : "stored");
    }
  }
}

// Thumbnails read for the screen are kept among the recent ones only up to
// the budget, however many are read; evicted ones are read again alike.
TEST(CacheFile, RecentThumbnailsStayWithinTheirBudget) {
  TempDir dir;
  CBrowserItemList list;
  for (int i = 0; i < 60; ++i) list.push_back(RgbItem("p" + std::to_string(i) + ".jpg", 100, i));
  WriteFileBytes(dir / "cache.bcf", WriteList(list));
  const CBrowserItemList index = ReadIndex(dir / "cache.bcf");
  ASSERT_EQ(index.size(), list.size());
  const size_t one = GetThumbFramesBytes(*list[0].m_pThumbFrames);
  SetRecentThumbnailBudget(one * 8);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < index.size(); ++i) {
      const CThumbFrames frames = index[i].GetThumbFrames();
      ASSERT_TRUE(frames);
      EXPECT_EQ(testing_support::CompareRgb((*frames)[0].m_image, (*list[i].m_pThumbFrames)[0].m_image), "") << i;
      EXPECT_LE(GetRecentThumbnailBytes(), one * 8);
    }
  EXPECT_GE(GetRecentThumbnailBytes(), one * 7);
  SetRecentThumbnailBudget(size_t{64} << 20);
}

// A cache file beyond 2 GiB (sparse: the pixels between the records are
// holes) is read through the file layer: every record is indexed, and the
// last thumbnail, past 2 GiB, comes back with its marked pixels.
TEST(CacheFile, AFileBeyondTwoGigabytesIsRead) {
  TempDir dir;
  const std::string path = (dir / "large.bcf").string();
  constexpr int32_t kSide = 4096;  // 24-bit 4096 x 4096: 48 MiB a record
  constexpr int kRecords = 44;
  {
    CBufferedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CBufferedFile::kWrite));
    const Bytes header = Header();
    file.Write(header.data(), static_cast<int>(header.size()));
    for (int r = 0; r < kRecords; ++r) {
      const Bytes head = ByteBuilder()
                             .str("CELL")
                             .record("r" + std::to_string(r) + ".jpg", 1, kSide, kSide, 0)
                             .u2(0).u2(0).u2(0).u1(0)
                             .u4(kSide).u4(kSide).u4(24).u4(kSide * 3)
                             .bytes;
      file.Write(head.data(), static_cast<int>(head.size()));
      const int64_t pixels = file.Seek(0, CBufferedFile::kCurrent);
      file.Write("\x11\x22\x33", 3);  // the first pixel
      file.Seek(pixels + int64_t{kSide} * kSide * 3 - 3, CBufferedFile::kBegin);
      file.Write("\x44\x55\x66", 3);  // the last pixel
      file.WriteDword(0);             // no mask
    }
    const Bytes trailer = Trailer();
    file.Write(trailer.data(), static_cast<int>(trailer.size()));
    file.Close();
    ASSERT_FALSE(file.GetWriteError());
  }
  ASSERT_GT(fs::file_size(path), uint64_t{1} << 31);
  const CBrowserItemList index = ReadIndex(path);
  ASSERT_EQ(index.size(), static_cast<size_t>(kRecords));
  EXPECT_EQ(index.back().m_strName, "r" + std::to_string(kRecords - 1) + ".jpg");
  const CThumbFrames last = index.back().GetThumbFrames(false);
  ASSERT_TRUE(last);
  const CRasterImage& image = (*last)[0].m_image;
  ASSERT_EQ(image.GetWidth(), kSide);
  EXPECT_EQ(Bytes(image.GetBits(), image.GetBits() + 3), (Bytes{0x11, 0x22, 0x33}));
  const uint8_t* end = image.GetRow(kSide - 1) + (kSide - 1) * 3;
  EXPECT_EQ(Bytes(end, end + 3), (Bytes{0x44, 0x55, 0x66}));

  // The same through the index records a folder scan reads.
  auto file = std::make_shared<CBufferedFile>();
  ASSERT_TRUE(file->Open(path.c_str(), CBufferedFile::kRead));
  std::vector<CACHE_INDEX_RECORD> records;
  ASSERT_EQ(ReadCacheIndex(*file, records), kRecords);
  EXPECT_GT(records.back().nFramesOffset, int64_t{1} << 31);
  CBrowserItem item;
  MakeItemOfRecord(records.back(), "/photos/", MakeStoredThumbnails(records, file).back(), false, item);
  const CThumbFrames again = item.GetThumbFrames(false);
  ASSERT_TRUE(again);
  EXPECT_EQ(Bytes((*again)[0].m_image.GetBits(), (*again)[0].m_image.GetBits() + 3), (Bytes{0x11, 0x22, 0x33}));
}

// One record of 5,000,000 empty frame blocks (55 MB of zeros, a sparse file
// here) fits the file, but its frame objects would take 15 times the file:
// refused before any is made, read as an index or whole, with the record
// before it kept; reading it holds and peaks at a small fraction of the
// file's size in memory.
TEST(CacheFile, EmptyFramesCannotOutgrowTheFile) {
  TempDir dir;
  const std::string path = (dir / "crafted.bcf").string();
  constexpr uint32_t kFrames = 5000000;
  {
    CBrowserItemList first;
    first.push_back(OneBitItem());
    Bytes head = WriteList(first);
    head.resize(head.size() - Trailer().size());
    const Bytes record = ByteBuilder().str("CELL").record("crafted.gif", kFrames, 1, 1, 0).bytes;
    head.insert(head.end(), record.begin(), record.end());
    CBufferedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CBufferedFile::kWrite));
    file.Write(head.data(), static_cast<int>(head.size()));
    file.Seek(int64_t{kFrames} * 11, CBufferedFile::kCurrent);  // the empty blocks: zeros
    const Bytes trailer = Trailer();
    file.Write(trailer.data(), static_cast<int>(trailer.size()));
    file.Close();
    ASSERT_FALSE(file.GetWriteError());
  }
  const uint64_t size = fs::file_size(path);
  ASSERT_GT(size, uint64_t{kFrames} * 11);
  for (bool asIndex : {false, true}) {
    SCOPED_TRACE(asIndex ? "index" : "whole");
    CBrowserItemList read;
    const int64_t heldBefore = HeldBytes();
    const PeakGrowth peak;
    {
      if (asIndex) {
        read = ReadIndex(path);
      } else {
        CBufferedFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CBufferedFile::kRead));
        read.ReadCacheFile("/photos/", file);
      }
    }
    const int64_t peakGrowth = peak.Bytes(), held = HeldBytes() - heldBefore;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].m_strName, "bw.gif");
    EXPECT_LT(held, static_cast<int64_t>(size / 100));
    EXPECT_LT(peakGrowth, static_cast<int64_t>(size / 10));
  }
  // The same in small, as the fuzz corpus holds it: 60,000 empty frames.
  const Bytes seed = ReadFileBytes(testing_support::SourceDir() / "fuzz" / "corpus" / "fuzz_browser_cache" /
                                   "empty-frames-beyond-the-file.bcf");
  ASSERT_GT(seed.size(), 60000u * 11);
  const CBrowserItemList small = ReadList(seed, "/f/");
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].m_strName, "bw.gif");
}

namespace {

// A record of a crafted cache file: the head announces frames; the frame
// blocks are written by blocks(file).
struct CRAFTED_RECORD {
  uint32_t frames;
  std::function<void(CBufferedFile&)> blocks;
};

// frames empty frame blocks: all zeros, passed over (a sparse stretch).
CRAFTED_RECORD EmptyFrames(uint32_t frames) {
  return {frames, [frames](CBufferedFile& file) { file.Seek(int64_t{frames} * 11, CBufferedFile::kCurrent); }};
}

// frames 24-bit frame blocks of width x height black pixels, no mask.
CRAFTED_RECORD BlackFrames(uint32_t frames, uint32_t width, uint32_t height) {
  return {frames, [=](CBufferedFile& file) {
            for (uint32_t i = 0; i < frames; ++i) {
              const Bytes head = ByteBuilder().u2(0).u2(0).u2(0).u1(0).u4(width).u4(height).u4(24).u4(width * 3).bytes;
              file.Write(head.data(), static_cast<int>(head.size()));
              file.Seek(int64_t{width} * 3 * height, CBufferedFile::kCurrent);
              const Bytes noMask = ByteBuilder().u4(0).bytes;
              file.Write(noMask.data(), static_cast<int>(noMask.size()));
            }
          }};
}

// A cache file: a good record, the crafted ones, another good record.
void WriteCraftedCache(const std::string& path, const std::vector<CRAFTED_RECORD>& crafted) {
  CBrowserItemList first;
  first.push_back(OneBitItem());
  Bytes head = WriteList(first);
  head.resize(head.size() - Trailer().size());
  CBufferedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CBufferedFile::kWrite));
  file.Write(head.data(), static_cast<int>(head.size()));
  for (size_t i = 0; i < crafted.size(); ++i) {
    const Bytes record =
        ByteBuilder().str("CELL").record("crafted" + std::to_string(i) + ".gif", crafted[i].frames, 1, 1, 0).bytes;
    file.Write(record.data(), static_cast<int>(record.size()));
    crafted[i].blocks(file);
  }
  CBrowserItemList last;
  last.push_back(AlphaItem());
  Bytes tail = WriteList(last);
  tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(Header().size()));
  file.Write(tail.data(), static_cast<int>(tail.size()));
  file.Close();
  ASSERT_FALSE(file.GetWriteError());
}

std::vector<std::string> Names(const CBrowserItemList& list) {
  std::vector<std::string> names;
  for (const CBrowserItem& item : list) names.push_back(item.m_strName);
  return names;
}

}  // namespace

// Records that hold more than a thumbnail can need - more frames than
// kMaxCachedThumbnailFrames, or frames taking more than
// kMaxCachedThumbnailBytes in memory - are refused however large the file
// around them is: passed over, read as an index or whole, while the records
// before and after them are kept.
TEST(CacheFile, RecordsBeyondWhatAThumbnailCanNeedAreRefusedAndTheRestRead) {
  const struct {
    const char* name;
    std::vector<CRAFTED_RECORD> crafted;
  } cases[] = {
      {"thirty records of 100,000 empty frames", std::vector<CRAFTED_RECORD>(30, EmptyFrames(100000))},
      {"one frame more than the bound", {EmptyFrames(kMaxCachedThumbnailFrames + 1)}},
      {"frames over the memory bound", {BlackFrames(20, 2000, 600)}},
  };
  static_assert(20 * 2000 * 600 * 3 > kMaxCachedThumbnailBytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = (dir / "crafted.bcf").string();
    WriteCraftedCache(path, c.crafted);
    const std::vector<std::string> want = {"bw.gif", "rgba.png"};
    EXPECT_EQ(Names(ReadIndex(path)), want);
    CBrowserItemList whole;
    CBufferedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CBufferedFile::kRead));
    EXPECT_EQ(whole.ReadCacheFile("/photos/", file), 2);
    EXPECT_EQ(Names(whole), want);
    std::vector<CACHE_INDEX_RECORD> records;
    CBufferedFile again;
    ASSERT_TRUE(again.Open(path.c_str(), CBufferedFile::kRead));
    EXPECT_EQ(ReadCacheIndex(again, records), 2);
  }
}

// The writer keeps to the same bounds: a thumbnail of the most frames a
// record may hold is written and read back; one frame more, or frames over
// the memory bound, and the item is left out of the file (its thumbnail is
// made again when the folder is shown next).
TEST(CacheFile, TheWriterLeavesOutThumbnailsTheReadersWouldRefuse) {
  auto withFrames = [](const std::string& name, std::vector<CAnimFrame> frames) {
    CBrowserItem item = Facts(name);
    item.m_nFrames = static_cast<int32_t>(frames.size());
    item.m_nThumbWidth = 1;
    item.m_nThumbHeight = 1;
    item.m_pThumbFrames = std::make_shared<const std::vector<CAnimFrame>>(std::move(frames));
    return item;
  };
  std::vector<CAnimFrame> large(20);
  for (CAnimFrame& frame : large) ASSERT_TRUE(frame.m_image.Create(2000, 600, 24));
  CBrowserItemList list;
  list.push_back(withFrames("most.gif", std::vector<CAnimFrame>(kMaxCachedThumbnailFrames)));
  list.push_back(withFrames("more.gif", std::vector<CAnimFrame>(kMaxCachedThumbnailFrames + 1)));
  list.push_back(withFrames("large.gif", std::move(large)));
  list.push_back(OneBitItem());
  const CBrowserItemList read = ReadList(WriteList(list));
  EXPECT_EQ(Names(read), (std::vector<std::string>{"most.gif", "bw.gif"}));
  ASSERT_FALSE(read.empty());
  ASSERT_TRUE(read[0].m_pThumbFrames);
  EXPECT_EQ(read[0].m_pThumbFrames->size(), kMaxCachedThumbnailFrames);
}

namespace {

// Whether a thumbnail was made of a picture read only in part is kept with
// it: bit 1 of the record's archive field (the file ends early or is
// damaged), beside the archive attribute in bit 0, and bit 2 with the cause
// its reader named, a string after the comment. Read back from memory and as
// an index, each item has its own state and cause; a record written before
// the bits had a meaning (archive 0 or 1) reads as a whole thumbnail with
// its archive attribute.
TEST(CacheFile, TheReadInPartStateTravelsWithTheThumbnail) {
  const std::string pages = "page 2 is a kind of TIFF that cannot be read (16-bit CMYK), so pages 2 and 3 are missing";
  struct Case {
    const char* name;
    int32_t archive;
    bool damaged;
    std::string cause;
    uint32_t field;  // the archive field as written
  } cases[] = {{"whole.gif", 0, false, "", 0},   {"part.gif", 0, true, "", 2},        {"archived.gif", 1, false, "", 1},
               {"both.gif", 1, true, "", 3},     {"pages.tif", 0, false, pages, 4},  {"all.tif", 1, true, pages, 7}};
  CBrowserItemList list;
  for (const Case& c : cases) {
    CBrowserItem item = OneBitItem();
    item.m_strName = c.name;
    item.m_bArchive = c.archive;
    item.m_bReadInPart = c.damaged;
    if (!c.cause.empty()) item.m_bReadInPart.AddCause(c.cause);
    list.push_back(item);
  }
  const Bytes bytes = WriteList(list);
  // The fields as the layout gives them: record i's archive field.
  for (size_t i = 0; i < std::size(cases); ++i) {
    CBrowserItemList one;
    one.push_back(list[i]);
    Bytes expected = Header();
    const Bytes cellTag = ByteBuilder().str("CELL").bytes;
    expected.insert(expected.end(), cellTag.begin(), cellTag.end());
    const Bytes record = ByteBuilder()
                             .str(cases[i].name)
                             .u4(1234)
                             .u4(0x89ABCDEF).u4(0x01D5)
                             .u4(0x11111111).u4(0x01D4)
                             .u4(1).u4(0).u4(cases[i].field)
                             .bytes;
    const Bytes written = WriteList(one);
    ASSERT_GE(written.size(), expected.size() + record.size());
    EXPECT_EQ(Bytes(written.begin() + static_cast<std::ptrdiff_t>(expected.size()),
                    written.begin() + static_cast<std::ptrdiff_t>(expected.size() + record.size())),
              record)
        << cases[i].name;
    // The cause, after the comment.
    if (cases[i].cause.empty()) continue;
    const Bytes comment = ByteBuilder().str(list[i].m_strComment).str(cases[i].cause).bytes;
    EXPECT_NE(std::search(written.begin(), written.end(), comment.begin(), comment.end()), written.end())
        << cases[i].name;
  }
  TempDir dir;
  WriteFileBytes(dir / "cache.bcf", bytes);
  for (const CBrowserItemList& read : {ReadList(bytes), ReadIndex(dir / "cache.bcf")}) {
    ASSERT_EQ(read.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(read[i].m_bReadInPart, cases[i].damaged || !cases[i].cause.empty()) << cases[i].name;
      EXPECT_EQ(read[i].m_bReadInPart.IsDamaged(), cases[i].damaged) << cases[i].name;
      EXPECT_EQ(read[i].m_bReadInPart.GetCause(), cases[i].cause) << cases[i].name;
      EXPECT_EQ(read[i].m_bArchive, cases[i].archive) << cases[i].name;
      EXPECT_TRUE(read[i].HasThumbnail()) << cases[i].name;
    }
    EXPECT_EQ(WriteList(read), bytes);
  }
  // A record of an earlier writer, and of no thumbnail: archive 0.
  Bytes old = Header();
  const Bytes cell = ByteBuilder().str("CELL").record("old.gif", 0, 0, 0, 0).bytes;
  old.insert(old.end(), cell.begin(), cell.end());
  const Bytes end = Trailer();
  old.insert(old.end(), end.begin(), end.end());
  const CBrowserItemList read = ReadList(old);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].m_bReadInPart, 0);
}

}  // namespace
