/*
 * Tests the file stream CBufferedFile and the memory stream CMemStream: little-endian reads and
 * writes, seeks, the sticky read error flag, flushing on close and destruction, write failures,
 * mapped views, offset reads into several buffers, files beyond 4 GiB, and the memory stream's
 * mode, seek and growth rules. Tests on the FileStream fixture run twice, once plain and once
 * after BeginBuffer, so both paths must give identical results. Each test works in its own
 * TempDir. In these tests, mode 1 opens for reading and mode 2 for writing; file seeks take origin
 * 1 from the start, 2 from the current position and 3 from the end.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "formats/BufferedFile.h"
#include "formats/MemStream.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Byte i is i * 31 + 7 cut to 8 bits, so neighbouring bytes differ and a misplaced read shows:
// byte 1 is 38, byte 9 is 286 - 256 = 30.
std::vector<uint8_t> Sequence(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 31 + 7);
  return v;
}

class FileStream : public ::testing::TestWithParam<bool> {
 protected:
  bool Buffered() const { return GetParam(); }
  void Open(CBufferedFile& f, const std::string& path, int mode) {
    ASSERT_TRUE(f.Open(path.c_str(), mode));
    // The buffer starts right after a successful open, before any read or write, so the buffered
    // run covers every access.
    if (Buffered()) f.BeginBuffer();
  }
  TempDir dir;
};

TEST_P(FileStream, ReadsValuesLittleEndianAndSeeksLogically) {
  const auto bytes = Sequence(100);
  WriteFileBytes(dir / "in.bin", bytes);
  CBufferedFile f;
  Open(f, (dir / "in.bin").string(), 1);
  EXPECT_EQ(f.ReadByte(), bytes[0]);
  EXPECT_EQ(f.ReadWord(), bytes[1] | bytes[2] << 8);
  // After one byte and one word the position is 3; seeking 0 from the current position reports it
  // without moving.
  EXPECT_EQ(f.Seek(0, 2), 3);  // the logical position, buffered or not
  EXPECT_EQ(f.ReadByte(), bytes[3]);
  EXPECT_EQ(f.Seek(10, 1), 10);
  // bytes[13] is 13 * 31 + 7 = 410, cut to 154; it is widened to uint32_t before the shift by 24,
  // so a top bit of 1 cannot overflow int.
  EXPECT_EQ(f.ReadDword(), uint32_t(bytes[10] | bytes[11] << 8 | bytes[12] << 16 | uint32_t(bytes[13]) << 24));
  // Seeking -2 from the end of the 100-byte file gives 98, leaving only two bytes for the
  // five-byte read.
  EXPECT_EQ(f.Seek(-2, 3), 98);
  uint8_t tail[5] = {};
  EXPECT_EQ(f.Read(tail, 5), 2);  // short read at the end
  EXPECT_TRUE(f.GetError());
  // tail[0] gets bytes[98] and tail[1] gets bytes[99]; the last three stay 0.
  EXPECT_EQ(tail[1], bytes[99]);
}

TEST_P(FileStream, ErrorFlagIsSticky) {
  WriteFileBytes(dir / "one.bin", {42});
  CBufferedFile f;
  Open(f, (dir / "one.bin").string(), 1);
  EXPECT_EQ(f.ReadByte(), 42);
  EXPECT_FALSE(f.GetError());
  EXPECT_EQ(f.ReadByte(), 0);
  EXPECT_TRUE(f.GetError());
  // Rewinding to the start moves the position but does not clear the flag.
  f.Seek(0, 1);
  EXPECT_EQ(f.ReadByte(), 42);
  EXPECT_TRUE(f.GetError());  // a later good read leaves it set
  f.ClearError();
  EXPECT_FALSE(f.GetError());
  EXPECT_EQ(f.ReadWord(), 0);  // a partial word: flag set, value 0
  EXPECT_TRUE(f.GetError());
}

TEST_P(FileStream, WritesReachTheFileOnCloseAndDestruction) {
  const std::string path = (dir / "out.bin").string();
  {
    CBufferedFile f;
    Open(f, path, 2);
    f.Write("abcde", 5);
    f.Close();  // flushes the 5 pending bytes
    EXPECT_EQ(ReadFileBytes(path).size(), 5u);
  }
  // Three whole buffers plus 17 bytes, so the write spans several fills and ends in a partial
  // buffer that only the destructor flushes.
  const auto big = Sequence(3 * CBufferedFile::kBufferSize + 17);
  {
    CBufferedFile f;
    Open(f, path, 2);  // truncates
    f.WriteByte(1);
    f.WriteWord(0x0302);
    // Little-endian: the byte 1, the word's 2, 3 and the dword's 4, 5, 6, 7 make the first seven
    // bytes 1 to 7, checked below.
    f.WriteDword(0x07060504);
    f.Write(big.data(), static_cast<int>(big.size()));
    EXPECT_FALSE(f.GetWriteError());
  }
  // Read only after the block closes, so the destructor has run.
  const auto got = ReadFileBytes(path);
  ASSERT_EQ(got.size(), 7 + big.size());
  for (int i = 0; i < 7; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], i + 1);
  EXPECT_TRUE(std::equal(big.begin(), big.end(), got.begin() + 7));
}

TEST_P(FileStream, LargeAndSmallReadsInterleave) {
  const auto bytes = Sequence(5 * CBufferedFile::kBufferSize + 3);
  WriteFileBytes(dir / "big.bin", bytes);
  CBufferedFile f;
  Open(f, (dir / "big.bin").string(), 1);
  std::vector<uint8_t> got(bytes.size());
  size_t pos = 0;
  for (int chunk : {1, 3, 20000, 7, 1, 40000}) {
    // The last request is cut to what remains, so no read asks past the end and the error flag
    // must stay clear.
    const int n = std::min<int>(chunk, static_cast<int>(bytes.size() - pos));
    ASSERT_EQ(f.Read(got.data() + pos, n), n);
    pos += static_cast<size_t>(n);
  }
  ASSERT_EQ(pos, bytes.size());
  EXPECT_EQ(got, bytes);
  EXPECT_FALSE(f.GetError());
}

TEST_P(FileStream, WriteFailuresAreReported) {
  CBufferedFile f;
  // On Linux, /dev/full opens but each write fails for lack of space, so the failure appears only
  // when bytes reach the device; Close pushes out any pending ones before the check.
  ASSERT_TRUE(f.Open("/dev/full", 2));
  if (Buffered()) f.BeginBuffer();
  const auto bytes = Sequence(40000);
  f.Write(bytes.data(), static_cast<int>(bytes.size()));
  f.Close();
  EXPECT_TRUE(f.GetWriteError());
}

// Bool() supplies false then true, the two values Buffered() returns.
INSTANTIATE_TEST_SUITE_P(BufferedAndNot, FileStream, ::testing::Bool());

TEST(BufferedFile, OpenFailuresAndViews) {
  TempDir dir;
  CBufferedFile missing;
  EXPECT_FALSE(missing.Open((dir / "nope").string().c_str(), 1));
  EXPECT_EQ(missing.ReadByte(), 0);  // reads nothing, sets the flag
  EXPECT_TRUE(missing.GetError());
  EXPECT_FALSE(missing.Open(dir.path().string().c_str(), 1));  // a folder

  WriteFileBytes(dir / "empty", {});
  CBufferedFile empty;
  ASSERT_TRUE(empty.Open((dir / "empty").string().c_str(), 1));
  // An empty file yields no view, and neither does a file opened for writing.
  EXPECT_EQ(empty.MapView(nullptr), nullptr);

  CBufferedFile writer;
  ASSERT_TRUE(writer.Open((dir / "w").string().c_str(), 2));
  EXPECT_EQ(writer.MapView(nullptr), nullptr);
  EXPECT_FALSE(writer.Open((dir / "w2").string().c_str(), 2));  // already open

  WriteFileBytes(dir / "data", {1, 2, 3});
  CBufferedFile reader;
  ASSERT_TRUE(reader.Open((dir / "data").string().c_str(), 1));
  int64_t size = 0;
  // MapView returns the bytes and stores their count through the pointer.
  const uint8_t* view = reader.MapView(&size);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(view[2], 3);
  reader.UnmapView();
}

// A read at an offset into several pieces fills them in turn, from a file
// (one system call) or a stream in memory alike; past the end it stops
// short, and a stream that cannot read says so.
TEST(BufferedFile, ReadAtSpansFillsEachPieceInTurn) {
  TempDir dir;
  const std::vector<uint8_t> data = Sequence(64);
  WriteFileBytes(dir / "data", data);
  CBufferedFile file;
  ASSERT_TRUE(file.Open((dir / "data").string().c_str(), CBufferedFile::kRead));
  CMemStream memory;
  // Filled in write mode, then switched to read mode, which keeps the 64 bytes.
  memory.Open(nullptr, CBufferedFile::kWrite);
  memory.Write(data.data(), static_cast<int>(data.size()));
  memory.SetMode(CBufferedFile::kRead);
  for (CBufferedFile* stream : {static_cast<CBufferedFile*>(&file), static_cast<CBufferedFile*>(&memory)}) {
    struct Case {
      int64_t offset;
      std::vector<int64_t> pieces;
      int64_t got;
    };
    // With 64 bytes: offset 5 with pieces 3, 0, 10, 4 fits and gets 17; offset 60 asks 9 but gets
    // 4, the first piece 2, the second 2 with its last four untouched, the third none; offset 64
    // and an empty list get 0.
    const Case cases[] = {{5, {3, 0, 10, 4}, 17}, {0, {64}, 64}, {60, {2, 6, 1}, 4}, {64, {8}, 0}, {9, {}, 0}};
    for (const Case& c : cases) {
      std::vector<std::vector<uint8_t>> buffers;
      std::vector<CBufferedFile::ReadSpan> spans;
      // Each buffer starts as 0xEE so bytes the read leaves untouched can be told apart.
      for (const int64_t n : c.pieces) buffers.emplace_back(static_cast<size_t>(n), 0xEE);
      for (auto& buffer : buffers) spans.push_back({buffer.data(), static_cast<int64_t>(buffer.size())});
      ASSERT_EQ(stream->ReadAtSpans(c.offset, spans.data(), static_cast<int>(spans.size())), c.got) << c.offset;
      int64_t at = c.offset;
      for (const auto& buffer : buffers)
        for (const uint8_t byte : buffer) {
          EXPECT_EQ(byte, at < static_cast<int64_t>(data.size()) ? data[static_cast<size_t>(at)] : 0xEE) << at;
          ++at;
        }
    }
    uint8_t one = 0;
    const CBufferedFile::ReadSpan span{&one, 1};
    // A negative offset returns -1.
    EXPECT_EQ(stream->ReadAtSpans(-1, &span, 1), -1);
  }
  CBufferedFile writer;
  ASSERT_TRUE(writer.Open((dir / "w").string().c_str(), CBufferedFile::kWrite));
  uint8_t one = 0;
  const CBufferedFile::ReadSpan span{&one, 1};
  EXPECT_EQ(writer.ReadAtSpans(0, &span, 1), -1);
}

// A file beyond 2 GiB (sparse: two marks, holes between) opens, tells its
// 64-bit size, seeks and reads past 2 and 4 GiB, and maps whole; written
// through the stream too, buffered or not.
TEST_P(FileStream, BeyondTwoGigabytes) {
  const std::string path = (dir / "large").string();
  // One mark just past 2^31 and one past 2^32, where 32-bit positions would go negative or wrap;
  // seeking past the end before writing leaves holes, so the size is marks[1] + 4.
  const int64_t marks[] = {(int64_t{1} << 31) + 5, (int64_t{1} << 32) + 9};
  {
    CBufferedFile f;
    Open(f, path, CBufferedFile::kWrite);
    for (int64_t at : marks) {
      ASSERT_EQ(f.Seek(at, CBufferedFile::kBegin), at);
      // Each mark stores its own position shifted right by 8, so a read from the wrong place gives
      // a different value.
      f.WriteDword(static_cast<uint32_t>(at >> 8));
    }
    f.Close();
    ASSERT_FALSE(f.GetWriteError());
  }
  CBufferedFile f;
  Open(f, path, CBufferedFile::kRead);
  EXPECT_EQ(f.GetSize(), marks[1] + 4);
  for (int64_t at : marks) {
    ASSERT_EQ(f.Seek(at, CBufferedFile::kBegin), at);
    EXPECT_EQ(f.ReadDword(), static_cast<uint32_t>(at >> 8));
    EXPECT_EQ(f.Seek(0, CBufferedFile::kCurrent), at + 4);
  }
  EXPECT_FALSE(f.GetError());
  if (Buffered()) f.EndBuffer();
  int64_t size = 0;
  const uint8_t* view = f.MapView(&size);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(size, marks[1] + 4);
  // The dword's low byte is (at >> 8) cut to 8 bits; its second byte, at marks[1] + 1, is at >> 16
  // cut the same way.
  EXPECT_EQ(view[marks[0]], static_cast<uint8_t>(marks[0] >> 8));
  EXPECT_EQ(view[marks[1] + 1], static_cast<uint8_t>(marks[1] >> 16));
  f.UnmapView();
}

TEST(MemStream, WriteThenRead) {
  CMemStream m;
  m.Open(nullptr, 2);
  m.WriteByte(1);
  // One byte written already gives a capacity of 32768.
  EXPECT_EQ(m.GetCapacity(), 32768);
  m.WriteWord(0x0302);
  m.SetMode(1);
  EXPECT_EQ(m.ReadByte(), 1);
  EXPECT_EQ(m.ReadWord(), 0x0302);
  EXPECT_EQ(m.ReadByte(), 0);  // a fourth byte: 0 and the flag
  EXPECT_TRUE(m.GetError());
  m.Seek(0, 1);
  uint8_t b[3];
  EXPECT_EQ(m.Read(b, 3), 3);
  EXPECT_FALSE(m.GetError());  // a complete read clears it
  m.SetMode(2);
  EXPECT_EQ(m.GetLength(), 0);  // entering write mode empties it
}

TEST(MemStream, SeekRules) {
  CMemStream m;
  m.Open(nullptr, 2);
  const auto bytes = Sequence(10);
  m.Write(bytes.data(), 10);
  EXPECT_EQ(m.Seek(5, 1), 10);  // write mode: nothing changes
  m.SetMode(1);
  EXPECT_EQ(m.Seek(2, 3), 8);   // counts back from the end
  // 8 + 5 = 13 from the current position is clamped to the length 10; 8 - 50 below clamps to 0.
  EXPECT_EQ(m.Seek(5, 2), 10);  // clamped
  EXPECT_EQ(m.Seek(-50, 2), 0);
  EXPECT_EQ(m.Seek(4, 9), 0);   // unknown origin leaves it
}

TEST(MemStream, GrowthSteps) {
  CMemStream big;
  big.Open(nullptr, 2);
  const auto bytes = Sequence(40000);
  big.Write(bytes.data(), 40000);
  EXPECT_EQ(big.GetCapacity(), 40000);  // exactly its size for one large write
  CMemStream many;
  many.Open(nullptr, 2);
  // A mebibyte of single-byte writes makes the stream grow many times.
  for (int i = 0; i < 1 << 20; ++i) many.WriteByte(static_cast<uint8_t>(i));
  EXPECT_EQ(many.GetLength(), 1 << 20);
  EXPECT_FALSE(many.GetWriteError());
  CMemStream copy(many.GetData(), many.GetLength());
  uint8_t b[4];
  copy.Seek(1000, 1);
  ASSERT_EQ(copy.Read(b, 4), 4);
  // Position 1000 holds the written value 1000 cut to 8 bits, 232.
  EXPECT_EQ(b[0], static_cast<uint8_t>(1000));
}

}  // namespace
