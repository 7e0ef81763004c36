// The batch run: counters, serial numbers, stopping, and that running files
// on several workers shows the same results and messages in the same order
// as running them one at a time.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include <sys/resource.h>

#include "base/ImageGeometry.h"
#include "base/Profile.h"
#include "base/ShownName.h"
#include "base/StatusStack.h"
#include "output/core/BatchRun.h"
#include "output/core/BatchScript.h"
#include "output/core/ImageConverter.h"
#include "platform/PathFunctions.h"
#include "tests/output/core/OutputJobTestSupport.h"
#include "tests/support/CpuAffinity.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/ManyPageTiff.h"

namespace {

using namespace output_test;
using testing_support::RecordingMessageSink;

struct RunRecord {
  BatchRunCounts counts;
  BatchRunReport report;
  std::vector<std::string> shown;     // what the dialog showed before each file
  std::vector<std::string> results;   // file written, or "-" for a failure
  std::vector<std::pair<int, std::string>> messages;
};

RunRecord RunOver(CImageConverter& job, const std::vector<std::string>& files, int workers,
                  std::function<void(CBatchRun&, int)> beforeFile = {}) {
  RunRecord record;
  RecordingMessageSink sink;
  CBatchRun run(job, files);
  run.SetWorkerCount(workers);
  run.SetFileCallback([&](int k, int n, const std::string& path) {
    char text[64];
    std::snprintf(text, sizeof text, "Now processing %d of %d", k + 1, n);
    record.shown.push_back(text + std::string(" ") + GetFileNamePart(path));
    if (beforeFile) beforeFile(run, k);
  });
  run.SetResultCallback([&](int, bool ok, const std::string& written) {
    record.results.push_back(ok ? GetFileNamePart(written) : "-");
  });
  record.counts = run.Run();
  record.report = run.GetReport();
  record.messages = sink.messages;
  return record;
}

// Every file in a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> FolderContents(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] = testing_support::ReadFileBytes(entry.path());
  return contents;
}

class BatchRunTest : public ::testing::TestWithParam<int> {};

TEST_P(BatchRunTest, OneUnreadableFileInTheSelection) {
  TempDir dir;
  WritePicture(dir / "one.png", 64, 48, 1);
  testing_support::WriteFileBytes(dir / "two.jpg", {0xFF, 0xD8, 'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
  WritePicture(dir / "three.png", 48, 64, 3);
  fs::create_directories(dir / "out");
  CBatchScript script;
  script.m_strName = "Small";
  script.m_nFormat = 7;
  script.m_nResizeMethod = 4;
  script.m_nMaxWidth = 32;
  script.m_strFilePrefix = "pic";
  script.m_nDigits = 2;
  script.m_nDestination = 1;
  script.m_strCommonFolder = (dir / "out").string();
  CImageConverter job;
  script.ApplyTo(job);
  const std::vector<std::string> files = {(dir / "one.png").string(), (dir / "two.jpg").string(),
                                          (dir / "three.png").string()};
  const RunRecord r = RunOver(job, files, GetParam());
  EXPECT_EQ(FormatBatchResults(script.m_strName, r.counts.processed, r.counts.completed, r.counts.failed),
            "Results of running batch script: Small\n\n3 file(s) processed\n2 file(s) completed\n1 file(s) failed");
  EXPECT_EQ(r.shown, (std::vector<std::string>{"Now processing 1 of 3 one.png", "Now processing 2 of 3 two.jpg",
                                               "Now processing 3 of 3 three.png"}));
  EXPECT_EQ(r.results, (std::vector<std::string>{"pic01.jpg", "-", "pic03.jpg"}));
  EXPECT_EQ(ReadBack(dir / "out/pic03.jpg").m_nWidth, 32);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages[0].first, MESSAGE_ERROR);
  EXPECT_EQ(GetStatusDepth(), 0);
}

TEST_P(BatchRunTest, OneFileHasNoSerial) {
  TempDir dir;
  WritePicture(dir / "only.png", 20, 10);
  CImageConverter job;
  job.SetFileTitle("pic", 4);
  const RunRecord r = RunOver(job, {(dir / "only.png").string()}, GetParam());
  EXPECT_EQ(r.results, std::vector<std::string>{"pic.png"});
}

// Cancel while the second file is being converted: it counts as failed and
// the third is never touched.
TEST_P(BatchRunTest, CancelCountsTheCurrentFileAsFailedAndStops) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    const fs::path path = dir / ("f" + std::to_string(i) + ".png");
    WritePicture(path, 300, 200, static_cast<unsigned>(i + 1));
    files.push_back(path.string());
  }
  fs::create_directories(dir / "out");
  CImageConverter job;
  job.SetOutputFolder((dir / "out").c_str());
  const RunRecord r = RunOver(job, files, GetParam(), [](CBatchRun& run, int k) {
    if (k == 1) run.RequestStop();  // as the dialog's Cancel does
  });
  EXPECT_EQ(r.counts.processed, 2);
  EXPECT_EQ(r.counts.completed, 1);
  EXPECT_EQ(r.counts.failed, 1);
  EXPECT_EQ(r.results, (std::vector<std::string>{"f0.png", "-"}));
  // The results say the run was cancelled; the file in hand is no bad file.
  EXPECT_EQ(r.report.failed, std::vector<std::string>{});
  EXPECT_TRUE(r.report.cancelled);
  EXPECT_EQ(r.report.cancelledFile, "f1.png");
  EXPECT_EQ(FormatBatchRunReport("S", r.report),
            "Results of running batch script: S\n\n2 file(s) processed\n1 file(s) completed\n1 file(s) failed"
            "\n\nThe run was cancelled. f1.png was left unfinished (it counts as failed, nothing was written for it)."
            " 2 file(s) were not processed.");
  EXPECT_TRUE(fs::exists(dir / "out/f0.png"));
  EXPECT_FALSE(fs::exists(dir / "out/f1.png"));
  EXPECT_FALSE(fs::exists(dir / "out/f2.png"));
  // Files encoded ahead of the stop leave no temporary file behind.
  EXPECT_EQ(FolderContents(dir / "out").size(), 1u);
  EXPECT_EQ(GetStatusDepth(), 0);
}

// A stop asked while the last file is written, too late to abandon it,
// leaves a run that did everything: the results say nothing of a cancel.
TEST_P(BatchRunTest, AStopAfterTheLastFileIsNoCancel) {
  TempDir dir;
  WritePicture(dir / "a.png", 20, 10, 1);
  fs::create_directories(dir / "out");
  CImageConverter job;
  job.SetOutputFolder((dir / "out").c_str());
  CBatchRun run(job, {(dir / "a.png").string()});
  run.SetWorkerCount(GetParam());
  run.SetResultCallback([&](int, bool, const std::string&) { run.RequestStop(); });
  run.Run();
  const BatchRunReport report = run.GetReport();
  EXPECT_EQ(report.counts.completed, 1);
  EXPECT_FALSE(report.cancelled);
  EXPECT_EQ(FormatBatchRunReport("S", report),
            "Results of running batch script: S\n\n1 file(s) processed\n1 file(s) completed\n0 file(s) failed");
}

// The job's own cancel callback answering true stops the run the same way.
bool g_cancelNow = false;
bool CancelWhenAsked() { return g_cancelNow; }

TEST_P(BatchRunTest, TheJobsCancelCallbackStopsTheRun) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    const fs::path path = dir / ("g" + std::to_string(i) + ".png");
    WritePicture(path, 200, 100, static_cast<unsigned>(i + 7));
    files.push_back(path.string());
  }
  CImageConverter job;
  job.SetFileTitle("done", 1);
  job.SetCallbacks(nullptr, CancelWhenAsked);
  g_cancelNow = false;
  const RunRecord r = RunOver(job, files, GetParam(), [](CBatchRun&, int k) { g_cancelNow = k == 1; });
  g_cancelNow = false;
  EXPECT_EQ(r.counts.processed, 2);
  EXPECT_EQ(r.counts.completed, 1);
  EXPECT_EQ(r.counts.failed, 1);
  EXPECT_EQ(job.m_pfnCancel, &CancelWhenAsked);  // the caller's callback is back
}

// A picture read only in part (a JPEG cut short) is written from what could
// be read, named in the results as read only in part, and its source is
// kept even though the run recycles its sources.
// A picture read only in part (cut short, or its data damaged, its stream
// failing its own check, or pages of its directory chain lost) is converted as far as it goes and named in the
// report, and its source is kept even with "Move original files to the
// Trash" on: never recycled, and never replaced in place where the result
// would take its name.
TEST_P(BatchRunTest, AFileReadOnlyInPartIsNamedAndItsSourceKept) {
  const CRasterImage picture = testing_support::MakeTestPicture(120, 90, 3);
  std::vector<uint8_t> rows;
  for (int y = 0; y < picture.GetHeight(); ++y)
    rows.insert(rows.end(), picture.GetRow(y), picture.GetRow(y) + 3 * picture.GetWidth());
  // A TIFF whose directory comes before its strips, cut in half.
  const std::vector<uint8_t> cutTiff = testing_support::CutTo(testing_support::HeaderFirstTiff(120, 90, 3, 8, rows), 50);
  // Three pages whose first directory points past the end for the next.
  std::vector<uint8_t> chainTiff;
  {
    TempDir made;
    EXPECT_TRUE(testing_support::WriteManyPageTiff((made / "three.tif").string(), 3, 64, 40, COMPRESSION_LZW));
    chainTiff = testing_support::WithFirstNextDirectoryPastTheEnd(testing_support::ReadFileBytes(made / "three.tif"));
  }
  const struct {
    const char* name;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> damage;  // of the picture written under the name
    bool inPlace;  // the original format, into the source's own folder
    const char* written;
  } cases[] = {
      {"cut.jpg", [](const auto& b) { return testing_support::CutTo(b, 60); }, false, "cut.png"},
      {"cut.tif", [&](const auto&) { return cutTiff; }, false, "cut.png"},
      {"codes.gif", [](const auto& b) { return testing_support::WithGifCodesBroken(b); }, false, "codes.png"},
      {"zeros.jpg", [](const auto& b) { return testing_support::WithZerosInJpegScan(b); }, false, "zeros.png"},
      {"halved.tif", [&](const auto&) { return cutTiff; }, true, "halved-1.tif"},
      {"chain.tif", [&](const auto&) { return chainTiff; }, true, "chain-1.tif"},
      {"check.png", [](const auto& b) { return testing_support::WithPngStreamCheckBroken(b); }, true, "check-1.png"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    TrashHome();
    WritePicture(dir / "whole.png", 120, 90, 2);
    WritePicture(dir / c.name, picture);
    const std::vector<uint8_t> damaged = c.damage(testing_support::ReadFileBytes(dir / c.name));
    testing_support::WriteFileBytes(dir / c.name, damaged);
    CImageConverter job;
    if (!c.inPlace) {
      fs::create_directories(dir / "out");
      job.SetOutputFolder((dir / "out").c_str());
      job.SetOutputFormat(8);
    }
    job.SetRecycleSource(true);
    const RunRecord r = RunOver(job, {(dir / c.name).string(), (dir / "whole.png").string()}, GetParam());
    EXPECT_EQ(r.counts.completed, 2) << c.name;
    EXPECT_EQ(r.results, (std::vector<std::string>{c.written, "whole.png"})) << c.name;
    EXPECT_EQ(r.report.incomplete, std::vector<std::string>{c.name});
    EXPECT_TRUE(r.report.failed.empty()) << c.name;
    EXPECT_EQ(testing_support::ReadFileBytes(dir / c.name), damaged) << c.name;  // kept where it was, as it was
    EXPECT_FALSE(fs::exists(TrashedFile(c.name))) << c.name;
    EXPECT_TRUE(fs::exists((c.inPlace ? dir.path() : dir / "out") / c.written)) << c.name;
    // The whole one was recycled as asked (in place, its result took its name).
    if (!c.inPlace) {
      EXPECT_FALSE(fs::exists(dir / "whole.png")) << c.name;
    }
    const std::string warning = std::string(c.name) +
                                " was read only in part (the file ends early or is damaged): " + c.written +
                                " holds what could be read, and the original file is kept.";
    EXPECT_TRUE(std::any_of(r.messages.begin(), r.messages.end(),
                            [&](const auto& m) { return m.first == MESSAGE_WARNING && m.second == warning; }))
        << c.name;
    EXPECT_EQ(FormatBatchRunReport("S", r.report),
              "Results of running batch script: S\n\n2 file(s) processed\n2 file(s) completed\n0 file(s) failed"
              "\n\nRead only in part (what could be read was written; the original files are kept): " +
                  std::string(c.name));
  }
}

// A TIFF whose second page is of a layout that cannot be read is converted
// as far as its first page, named in the report and kept, and said for what
// it is, by the converter's warning and in the report: the page, its layout
// and the pages missing, not a file that ends early or is damaged.
TEST_P(BatchRunTest, AFileReadInPartForACauseOfItsReadersIsSaidForWhatItIs) {
  TempDir dir;
  TrashHome();
  const testing_support::TIFF_PAGE_LAYOUT rgb = {40, 30, 8, 3, PHOTOMETRIC_RGB};
  const testing_support::TIFF_PAGE_LAYOUT cmyk16 = {40, 30, 16, 4, PHOTOMETRIC_SEPARATED};
  ASSERT_TRUE(testing_support::WriteTiffOfLayouts((dir / "x.tif").string(), {rgb, cmyk16, rgb}));
  WritePicture(dir / "whole.png", 40, 30, 2);
  fs::create_directories(dir / "out");
  CImageConverter job;
  job.SetOutputFolder((dir / "out").c_str());
  job.SetOutputFormat(8);
  job.SetRecycleSource(true);
  const RunRecord r = RunOver(job, {(dir / "x.tif").string(), (dir / "whole.png").string()}, GetParam());
  EXPECT_EQ(r.counts.completed, 2);
  EXPECT_EQ(r.results, (std::vector<std::string>{"x.png", "whole.png"}));
  EXPECT_EQ(r.report.incomplete, std::vector<std::string>{"x.tif"});
  EXPECT_TRUE(fs::exists(dir / "x.tif"));
  const std::string said =
      "x.tif was read only in part: page 2 is a kind of TIFF that cannot be read (16-bit CMYK), so pages 2 and 3 "
      "are missing.";
  std::vector<std::string> warnings;
  for (const auto& [level, text] : r.messages)
    if (level != MESSAGE_INFO) warnings.push_back(text);
  EXPECT_EQ(warnings, std::vector<std::string>{said + " x.png holds what could be read, and the original file is kept."});
  EXPECT_EQ(FormatBatchRunReport("S", r.report),
            "Results of running batch script: S\n\n2 file(s) processed\n2 file(s) completed\n0 file(s) failed"
            "\n\nRead only in part (what could be read was written; the original files are kept): x.tif. " +
                said);
}

// A batch in place with "Move original files to the Trash": each result
// takes its source's name once the source is in the Trash, the first page
// of a picture written one page a file as a single page does (the later
// pages keep their numbered names). A source the Trash does not take (a
// name too long for its information file) stays, its result beside it
// under a free name, and the results box names it.
TEST_P(BatchRunTest, InPlaceResultsTakeTheirSourcesNamesAndSourcesKeptAreNamed) {
  TempDir dir;
  TrashHome();
  InstallProfileStore(nullptr);
  WriteProfileInt("GIF export", "Save Single Image", 1);
  WritePicture(dir / "single.png", 40, 30, 1);
  WriteAnimation(dir / "anim.gif", 3, 24, 16);
  const std::string longTitle(248, 'L');  // the Trash's "NAME.trashinfo" is over 255 bytes
  WritePicture(dir / (longTitle + ".png"), 40, 30, 2);
  CImageConverter job;
  job.SetRecycleSource(true);
  const RunRecord r = RunOver(
      job, {(dir / "single.png").string(), (dir / "anim.gif").string(), (dir / (longTitle + ".png")).string()},
      GetParam());
  InstallProfileStore(nullptr);
  EXPECT_EQ(r.counts.completed, 3);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"single.png", "anim.gif", "anim   1.gif", "anim   2.gif", longTitle + ".png",
                                          longTitle + "-1.png"}));
  for (const char* name : {"single.png", "anim.gif"}) EXPECT_TRUE(fs::exists(TrashedFile(name))) << name;
  EXPECT_EQ(ReadBack(dir / "anim.gif").GetFrameCount(), 1);
  EXPECT_EQ(r.report.kept, std::vector<std::string>{longTitle + ".png"});
  EXPECT_TRUE(r.report.incomplete.empty());
  EXPECT_EQ(FormatBatchRunReport("S", r.report),
            "Results of running batch script: S\n\n3 file(s) processed\n3 file(s) completed\n0 file(s) failed"
            "\n\nNot moved to the Trash (converted, but the original files are kept beside the new ones): " +
                longTitle + ".png");
}

// A common output folder that does not exist is made, with the folders
// above it.
TEST_P(BatchRunTest, AMissingOutputFolderIsMade) {
  TempDir dir;
  WritePicture(dir / "a.png", 20, 10, 1);
  WritePicture(dir / "b.png", 20, 10, 2);
  CImageConverter job;
  job.SetOutputFolder((dir / "new/deeper").c_str());
  const RunRecord r = RunOver(job, {(dir / "a.png").string(), (dir / "b.png").string()}, GetParam());
  EXPECT_EQ(r.counts.completed, 2);
  EXPECT_TRUE(fs::exists(dir / "new/deeper/a.png"));
  EXPECT_TRUE(fs::exists(dir / "new/deeper/b.png"));
  EXPECT_TRUE(r.report.refusal.empty());
}

// One that cannot be made refuses the run before any file, with its reason,
// instead of failing every file with a disk message.
TEST_P(BatchRunTest, AnOutputFolderThatCannotBeMadeRefusesTheRun) {
  TempDir dir;
  WritePicture(dir / "a.png", 20, 10, 1);
  WritePicture(dir / "b.png", 20, 10, 2);
  testing_support::WriteFileBytes(dir / "plain", {'x'});
  CImageConverter job;
  const std::string folder = (dir / "plain/out").string();
  job.SetOutputFolder(folder.c_str());
  const RunRecord r = RunOver(job, {(dir / "a.png").string(), (dir / "b.png").string()}, GetParam());
  EXPECT_EQ(r.counts.processed, 0);
  EXPECT_TRUE(r.shown.empty());
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.report.refusal, "The output folder " + folder + " cannot be made: a part of the path is not a folder.");
  EXPECT_FALSE(r.report.cancelled);
  // A file where the folder should be cannot be used either.
  testing_support::WriteFileBytes(dir / "taken", {'x'});
  job.SetOutputFolder((dir / "taken").c_str());
  EXPECT_EQ(RunOver(job, {(dir / "a.png").string()}, GetParam()).report.refusal,
            "The output folder " + (dir / "taken").string() + " cannot be used: it is a file, not a folder.");
  EXPECT_EQ(FormatBatchRunReport("S", r.report),
            "Results of running batch script: S\n\n0 file(s) processed\n0 file(s) completed\n0 file(s) failed"
            "\n\nThe run did not start. The output folder " + folder +
                " cannot be made: a part of the path is not a folder.");
}

// A run onto a disk that takes no more: every file's one message names the
// file written and the cause, never a writer's own "Write Error" or
// "Unknown error". The limit is a file size limit of a child process.
TEST_P(BatchRunTest, AFullDiskNamesEachFileAndTheCause) {
  TempDir dir;
  WritePicture(dir / "a.png", 200, 150, 1);
  WritePicture(dir / "b.png", 200, 150, 2);
  fs::create_directories(dir / "out");
  const int workers = GetParam();
  for (int format : {7, 8}) {  // JPEG, PNG
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {1024, 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      CImageConverter job;
      job.SetOutputFolder((dir / "out").c_str());
      job.SetOutputFormat(format);
      const RunRecord r = RunOver(job, {(dir / "a.png").string(), (dir / "b.png").string()}, workers);
      const std::string ext = format == 7 ? ".jpg" : ".png";
      const std::vector<std::pair<int, std::string>> expected = {
          {MESSAGE_ERROR, "File save failed: The disk is either full or write-protected. Cannot write " +
                              (dir / "out/a").string() + ext + ": the file is too large for the disk."},
          {MESSAGE_ERROR, "File save failed: The disk is either full or write-protected. Cannot write " +
                              (dir / "out/b").string() + ext + ": the file is too large for the disk."}};
      if (r.messages != expected || r.counts.failed != 2 || r.report.failed.size() != 2) {
        for (const auto& m : r.messages) std::fprintf(stderr, "message: %s\n", m.second.c_str());
        ::_exit(1);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << format;
  }
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// A file of many one-pixel frames, one output file each.
void WriteManyFrames(const fs::path& path, int count) {
  std::vector<CAnimFrame> frames(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CRasterImage& image = frames[static_cast<size_t>(i)].m_image;
    ASSERT_TRUE(image.Create(1, 1, 8));
    image.GetWritableBits()[0] = static_cast<uint8_t>(i);
  }
  WriteFrames(path, std::move(frames), 1, 1);
}

// The process may open a few dozen more files than it has open now (the
// old limit comes back at the end).
class CFewDescriptors {
 public:
  CFewDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &m_old);
    int open = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++open;
    struct rlimit few = m_old;
    few.rlim_cur = static_cast<rlim_t>(open + 48);
    ::setrlimit(RLIMIT_NOFILE, &few);
  }
  ~CFewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &m_old); }

 private:
  struct rlimit m_old {};
};

// Frames written ahead as files of their own wait for their names without
// holding a descriptor each, so a file of more frames than the process may
// open converts; a file whose frame cannot be named leaves none of its frames
// under their names, and the run goes on.
TEST_P(BatchRunTest, ManyFramesFitTheDescriptorsAndAFailedFileLeavesNoFrame) {
  TempDir dir;
  WritePicture(dir / "first.png", 300, 200, 5);
  const std::string longTitle(251, 'n');  // "n...n.png" fits a name, "n...n   1.png" does not
  WriteManyFrames(dir / (longTitle + ".gif"), 3);
  WriteManyFrames(dir / "many.gif", 300);
  fs::create_directories(dir / "out");
  CImageConverter job;
  job.SetOutputFolder((dir / "out").c_str());
  job.SetOutputFormat(OutputFormatIndex(IMAGE_FORMAT_PNG));
  RunRecord r;
  {
    CFewDescriptors few;
    r = RunOver(job, {(dir / "first.png").string(), (dir / (longTitle + ".gif")).string(), (dir / "many.gif").string()},
                GetParam());
  }
  EXPECT_EQ(r.results, (std::vector<std::string>{"first.png", "-", "many 299.png"}));  // the last written
  EXPECT_EQ(r.counts.completed, 2);
  EXPECT_EQ(r.counts.failed, 1);
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(dir / "out")) written.push_back(e.path().filename().string());
  EXPECT_EQ(written.size(), 301u);  // first.png and 300 frames: no temporary file, no frame of the failed file
  EXPECT_TRUE(fs::exists(dir / "out/many 299.png"));
  EXPECT_FALSE(fs::exists(dir / "out" / (longTitle + ".png")));
  ASSERT_EQ(r.messages.size(), 1u);
  // The frame's file is named, its long path shortened in the middle so the
  // cause after it stays in sight.
  const std::string framePath = (dir / "out" / (longTitle + "   1.png")).string();
  EXPECT_NE(r.messages[0].second.find(ShortShownName(framePath, kShortPathCharacters) + ": the file name is too long"),
            std::string::npos)
      << r.messages[0].second;
}

// A scan whose pages differ in size: each page's file holds that page
// whole, at its own size (resized from it), and nothing of another page. A
// scale treats every page alike whichever size it is taken from; a fixed
// width or a size limit gives each page its own factor, so only those show
// that each page is resized from its own size and not from the first's.
TEST_P(BatchRunTest, EachPageOfAScanIsWrittenWholeAtItsOwnSize) {
  using testing_support::ScanPagesOfThreeSizes;
  struct Size {
    int width, height;
  };
  struct Case {
    const char* name;
    int format;
    std::function<void(CImageConverter&)> resize;  // null: no resize
    Size sizes[3];                                  // of the pages 16x12, 10x14, 20x6 as written
  } const cases[] = {
      {"png", IMAGE_FORMAT_PNG, nullptr, {{16, 12}, {10, 14}, {20, 6}}},
      {"bmp", IMAGE_FORMAT_BMP, nullptr, {{16, 12}, {10, 14}, {20, 6}}},
      {"png_doubled", IMAGE_FORMAT_PNG, [](CImageConverter& job) { job.SetScale(200); },
       {{32, 24}, {20, 28}, {40, 12}}},
      {"png_within_8x8", IMAGE_FORMAT_PNG, [](CImageConverter& job) { job.SetMaxSize(8, 8); },
       {{8, 6}, {5, 8}, {8, 2}}},
      {"png_8_wide", IMAGE_FORMAT_PNG, [](CImageConverter& job) { job.SetFixedSize(8, -1); },
       {{8, 6}, {8, 11}, {8, 2}}},
  };
  const char* const names[] = {"scan", "scan   1", "scan   2"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(testing_support::WriteScanOfThreeSizes((dir / "scan.tif").string()));
    fs::create_directories(dir / "out");
    CImageConverter job;
    job.SetOutputFolder((dir / "out").c_str());
    job.SetOutputFormat(OutputFormatIndex(c.format));
    if (c.resize) c.resize(job);
    const RunRecord r = RunOver(job, {(dir / "scan.tif").string()}, GetParam());
    EXPECT_EQ(r.counts.completed, 1);
    EXPECT_EQ(r.counts.failed, 0);
    const std::string ext = c.format == IMAGE_FORMAT_PNG ? ".png" : ".bmp";
    for (size_t k = 0; k < ScanPagesOfThreeSizes().size(); ++k) {
      const auto& page = ScanPagesOfThreeSizes()[k];
      const CImageFileRequest back = ReadBack(dir / "out" / (names[k] + ext));
      ASSERT_EQ(back.GetFrameCount(), 1) << k;
      EXPECT_EQ(back.m_frames[0].m_image.GetWidth(), c.sizes[k].width) << k;
      EXPECT_EQ(back.m_frames[0].m_image.GetHeight(), c.sizes[k].height) << k;
      if (!c.resize) {
        EXPECT_TRUE(testing_support::AllOfPageColour(back.m_frames[0].m_image, page)) << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, BatchRunTest, ::testing::Values(1, 4));

// The parallel run encodes and writes on its workers, yet it names the
// files, reports and recycles in list order: for each case below it writes
// the same files under the same names and reports the same messages in the
// same order as the one-at-a-time run.
struct OrderCase {
  const char* name;
  std::vector<std::string> sources;  // in the source folder; "bad:" ones hold no picture
  std::vector<std::string> taken;    // names already in the output folder
  std::function<void(CImageConverter&, const fs::path& sources, const fs::path& out)> setUp;
  std::vector<std::string> expected;  // what both runs report, in list order
  bool outReadOnly = false;
};

std::vector<std::string> NumberedCaseSources() {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i)
    names.push_back((i % 4 == 3 ? "bad:" : "") + ("p" + std::to_string(i)) + (i % 5 == 2 ? ".gif" : ".png"));
  return names;
}

const OrderCase kOrderCases[] = {
    {"serials, a taken name, unreadable files", NumberedCaseSources(), {"n05.jpg"},
     [](CImageConverter& job, const fs::path&, const fs::path& out) {
       job.SetOutputFolder(out.c_str());
       job.SetOutputFormat(7);
       job.SetScale(50);
       job.SetColorMode(CM_GRAYSCALE);
       job.SetFileTitle("n", 2);
     },
     {"n01.jpg", "n02.jpg", "n03.jpg", "-", "n05-1.jpg", "n06.jpg", "n07.jpg", "-", "n09.jpg", "n10.jpg", "n11.jpg",
      "-"}},
    // Inputs of one name: the first in the list takes it, the next ones the
    // free numbers; a failed input leaves its name to the next one.
    {"inputs clashing on one output name", {"s.png", "s.gif", "bad:u.gif", "u.png", "s.tif", "t.bmp"}, {"s-2.png"},
     [](CImageConverter& job, const fs::path&, const fs::path& out) {
       job.SetOutputFolder(out.c_str());
       job.SetOutputFormat(8);
     },
     {"s.png", "s-1.png", "-", "u.png", "s-3.png", "t.png"}},
    // Written beside their sources, which go to the Trash: a.png takes its
    // source's name back, a.gif then finds that name taken.
    {"over their own sources, recycled", {"a.png", "a.gif", "b.png", "c.jpg"}, {},
     [](CImageConverter& job, const fs::path&, const fs::path&) {
       TrashHome();
       job.SetOutputFormat(8);
       job.SetScale(50);
       job.SetRecycleSource(true);
     },
     {"a.png", "a-1.png", "b.png", "c.png"}},
    {"a folder refusing writes", {"x.png", "bad:y.png", "z.png"}, {},
     [](CImageConverter& job, const fs::path&, const fs::path& out) {
       job.SetOutputFolder(out.c_str());
       job.SetOutputFormat(6);
       job.SetFileTitle("r", 1);
     },
     {"-", "-", "-"}, true},
};

TEST(BatchRunOrder, WorkersChangeNothingTheUserSees) {
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunRecord records[2];
    std::map<std::string, std::vector<uint8_t>> written[2], left[2];
    for (int pass = 0; pass < 2; ++pass) {
      const fs::path base = dir / ("pass" + std::to_string(pass));
      const fs::path src = base / "src", out = base / "out";
      fs::create_directories(src);
      fs::create_directories(out);
      std::vector<std::string> files;
      unsigned seed = 0;
      for (const std::string& entry : c.sources) {
        const bool bad = entry.rfind("bad:", 0) == 0;
        const fs::path path = src / (bad ? entry.substr(4) : entry);
        ++seed;
        if (bad)
          testing_support::WriteFileBytes(path, {'b', 'a', 'd', static_cast<uint8_t>('0' + seed)});
        else
          WritePicture(path, 83 + 7 * static_cast<int>(seed), 60 + 3 * static_cast<int>(seed), seed);
        files.push_back(path.string());
      }
      for (const std::string& name : c.taken) testing_support::WriteFileBytes(out / name, {'x'});
      if (c.outReadOnly) fs::permissions(out, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                         fs::perm_options::remove);
      CImageConverter job;
      c.setUp(job, src, out);
      records[pass] = RunOver(job, files, pass == 0 ? 1 : 6);
      fs::permissions(out, fs::perms::owner_all, fs::perm_options::add);
      for (auto& [level, text] : records[pass].messages) {
        for (size_t at; (at = text.find(base.string())) != std::string::npos;) text.replace(at, base.string().size(), "<dir>");
      }
      written[pass] = FolderContents(out);
      left[pass] = FolderContents(src);
    }
    EXPECT_EQ(records[0].results, c.expected);
    EXPECT_EQ(records[1].results, records[0].results);
    EXPECT_EQ(records[1].shown, records[0].shown);
    EXPECT_EQ(records[1].messages, records[0].messages);
    EXPECT_EQ(records[1].counts.completed, records[0].counts.completed);
    EXPECT_EQ(records[1].counts.failed, records[0].counts.failed);
    EXPECT_EQ(written[1], written[0]);
    EXPECT_EQ(left[1], left[0]);
    if (c.outReadOnly) {
      EXPECT_FALSE(records[0].messages.empty());
      EXPECT_TRUE(written[0].empty());  // no temporary file left behind either
    }
  }
}

// A run's default workers are the CPUs the process may use (taskset), not
// the machine's count.
TEST(BatchRun, WorkersFollowTheAffinityMask) {
  CImageConverter job;
  for (int cpus : {1, 2}) {
    SCOPED_TRACE(cpus);
    testing_support::ScopedCpuAffinity mask(cpus);
    ASSERT_TRUE(mask.IsSet());
    CBatchRun run(job, {});
    EXPECT_EQ(run.GetWorkerCount(), std::min(cpus, mask.Available()));
  }
}

// Enlarged pictures prepared ahead stay within the run's byte budget, however
// many workers there are; a budget smaller than one picture still converts
// every file, one at a time; the files written are those of the plain run.
TEST(BatchRunMemory, PreparedPicturesStayWithinTheByteBudget) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 16; ++i) {
    const fs::path path = dir / ("p" + std::to_string(i) + ".png");
    WritePicture(path, 200, 150, static_cast<unsigned>(i + 1));
    files.push_back(path.string());
  }
  const int64_t picture = 800 * 3 * 600;  // each file enlarged to 800 x 600, 24-bit
  const struct {
    int workers;
    int64_t budget;
  } cases[] = {{1, 1}, {8, 3 * picture}, {8, picture / 2}, {8, 64 * picture}};
  std::vector<std::string> firstResults;
  for (const auto& c : cases) {
    const fs::path out = dir / ("out" + std::to_string(c.workers) + "-" + std::to_string(c.budget));
    fs::create_directories(out);
    CImageConverter job;
    job.SetOutputFolder(out.c_str());
    job.SetOutputFormat(7);
    job.SetScale(400);
    job.SetFileTitle("n", 2);
    CBatchRun run(job, files);
    run.SetWorkerCount(c.workers);
    run.SetMemoryBudget(c.budget);
    const BatchRunCounts counts = run.Run();
    EXPECT_EQ(counts.completed, 16) << c.workers << " " << c.budget;
    if (c.workers > 1) {
      // At most the budget, or one picture when the budget is smaller.
      EXPECT_LE(run.GetPeakHeldBytes(), std::max(c.budget, picture)) << c.budget;
      EXPECT_GE(run.GetPeakHeldBytes(), std::min(c.budget, picture)) << c.budget;
    }
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(out)) written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    if (firstResults.empty()) firstResults = written;
    EXPECT_EQ(written, firstResults) << c.budget;
  }
  EXPECT_EQ(firstResults.size(), 16u);
}

// Small frames on a large canvas, written to a format without frames, are
// each composed onto the whole canvas: the run counts that against its budget
// too, so that with a budget below one composed frame the files go one at a
// time however many workers there are.
TEST(BatchRunMemory, FramesComposedOntoTheirCanvasCountAgainstTheBudget) {
  TempDir dir;
  const int width = 600, height = 400;
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    std::vector<CAnimFrame> frames(3);
    for (CAnimFrame& frame : frames) {
      ASSERT_TRUE(frame.m_image.Create(4, 4, 8));
      frame.m_nLeft = static_cast<int16_t>(100 * i);
    }
    const fs::path path = dir / ("dots" + std::to_string(i) + ".gif");
    WriteFrames(path, std::move(frames), width, height);
    files.push_back(path.string());
  }
  fs::create_directories(dir / "out");
  CImageConverter job;
  job.SetOutputFolder((dir / "out").c_str());
  job.SetOutputFormat(OutputFormatIndex(IMAGE_FORMAT_PNG));
  CBatchRun run(job, files);
  run.SetWorkerCount(4);
  run.SetMemoryBudget(1);
  EXPECT_EQ(run.Run().completed, 4);
  // One frame composed onto the canvas, with its mask, at the depth the
  // frames are read in.
  const int depth = ReadBack(files[0]).m_frames.at(0).m_image.GetBitsPerPixel();
  const int64_t composed = (RowBytes(width, depth) + RowBytes(width, 1)) * height;
  EXPECT_GE(run.GetPeakHeldBytes(), composed);
  EXPECT_LT(run.GetPeakHeldBytes(), 4 * composed);  // never two files at once (each with the writer's copy)
}

TEST(BatchRunMemory, TheDefaultBudgetIsBoundedWhateverTheMachine) {
  CImageConverter job;
  CBatchRun run(job, {});
  EXPECT_GE(run.GetMemoryBudget(), int64_t{64} << 20);
  EXPECT_LE(run.GetMemoryBudget(), int64_t{512} << 20);
}

}  // namespace
