#include "output/core/BatchRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "formats/ImageFile.h"
#include "base/ResultCodes.h"
#include "base/MessageReport.h"
#include "base/StatusStack.h"
#include "output/core/BatchScript.h"
#include "output/core/ImageConverter.h"
#include "output/core/SharingCommon.h"
#include "platform/PathFunctions.h"
#include "platform/UsableCpus.h"

namespace {

// The run on this thread and the cancel callback its caller gave the job:
// the job's callback during a run is RunCancel, which also carries the stop
// flag into the reader and writer.
thread_local CBatchRun* t_pRun = nullptr;
thread_local CANCELPROC t_pfnCallerCancel = nullptr;

bool RunCancel() {
  if (!t_pRun) return false;
  if (!t_pRun->IsStopRequested() && t_pfnCallerCancel && t_pfnCallerCancel()) t_pRun->RequestStop();
  return t_pRun->IsStopRequested();
}

// What a worker thread polls and reports through while it prepares a file.
struct WorkerSignals {
  const std::atomic<bool>* stop = nullptr;   // the whole run stops
  const std::atomic<bool>* abandon = nullptr;  // this file is abandoned
  std::atomic<int>* done = nullptr;
  std::atomic<int>* total = nullptr;
};
thread_local WorkerSignals t_signals;

bool WorkerCancel() {
  return (t_signals.stop && t_signals.stop->load()) || (t_signals.abandon && t_signals.abandon->load());
}

void WorkerProgress(int done, int total) {
  if (t_signals.done) t_signals.done->store(done);
  if (t_signals.total) t_signals.total->store(total);
}

// Installs the run's cancel callback in the job for the length of a run and
// puts the caller's back afterwards.
class CRunCallbacks {
 public:
  CRunCallbacks(CBatchRun* run, CImageConverter& job) : m_job(job), m_pfnCancel(job.m_pfnCancel) {
    m_pPreviousRun = t_pRun;
    m_pfnPreviousCancel = t_pfnCallerCancel;
    t_pRun = run;
    t_pfnCallerCancel = job.m_pfnCancel;
    job.m_pfnCancel = RunCancel;
  }
  ~CRunCallbacks() {
    m_job.m_pfnCancel = m_pfnCancel;
    t_pRun = m_pPreviousRun;
    t_pfnCallerCancel = m_pfnPreviousCancel;
  }

 private:
  CImageConverter& m_job;
  CANCELPROC m_pfnCancel;
  CBatchRun* m_pPreviousRun;
  CANCELPROC m_pfnPreviousCancel;
};

// The memory a prepared picture holds: every frame's pixels, mask and palette
// (what encoding it takes besides is EstimateEncodeBytes).
int64_t PreparedBytes(const CImageFileRequest& request) {
  int64_t bytes = 0;
  for (const CAnimFrame& frame : request.m_frames) {
    const CRasterImage& image = frame.m_image;
    bytes += (static_cast<int64_t>(image.GetStride()) + image.GetMaskStride()) * image.GetHeight() +
             4 * static_cast<int64_t>(image.GetPaletteSize());
  }
  return bytes;
}

int64_t DefaultMemoryBudget() {
  constexpr int64_t kMiB = 1 << 20;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  const int64_t physical = pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : 0;
  return std::clamp<int64_t>(physical / 8, 64 * kMiB, 512 * kMiB);
}

struct PreparedFile {
  CImageFileRequest request;
  std::string output;          // the name before any renumbering
  CEncodedImageWrite encoded;  // what the worker wrote, waiting for its name
  int64_t reserved = 0;  // what the run counts for it: the estimate, then its size; guarded by the run's mutex
  int colors = -1;
  bool ok = false;
  bool ready = false;  // guarded by the run's mutex
  std::vector<std::pair<int, std::string>> messages;
  std::atomic<bool> abandon{false};
  std::atomic<int> done{0};
  std::atomic<int> total{0};
};

}  // namespace

CBatchRun::CBatchRun(CImageConverter& job, std::vector<std::string> files)
    : m_job(job), m_files(std::move(files)) {
  m_nWorkers = std::min(GetUsableCpuCount(), 64);
  m_nMemoryBudget = DefaultMemoryBudget();
}

BatchRunCounts CBatchRun::Run() {
  m_counts = {};
  m_bStop = false;
  m_nPeakHeldBytes = 0;
  m_results.clear();
  m_readInPart.clear();
  // A stored script's relative common folder is refused as the wizard refuses it.
  m_strRefusal = m_job.m_strOutputFolder.empty() ? std::string() : CheckOutputFolder(m_job.m_strOutputFolder);
  if (!m_strRefusal.empty() || !m_job.PrepareOutputFolder(m_strRefusal)) return m_counts;
  CRunCallbacks callbacks(this, m_job);
  // A title the job refuses fails every file with its message: the plain
  // run reports that once per file.
  if (m_nWorkers <= 1 || m_files.size() < 2 || (!m_job.m_strFileTitle.empty() && !IsValidFileTitle(m_job.m_strFileTitle)))
    RunSerial();
  else
    RunParallel();
  return m_counts;
}

void CBatchRun::RunSerial() {
  const int n = static_cast<int>(m_files.size());
  for (int k = 0; k < n && !m_bStop; ++k) {
    if (m_onFile) m_onFile(k, n, m_files[static_cast<size_t>(k)]);
    ++m_counts.processed;
    std::string written;
    const bool ok = m_job.ConvertTo(m_files[static_cast<size_t>(k)].c_str(), written, SerialOf(k));
    FinishFile(k, ok, written);
  }
}

void CBatchRun::FinishFile(int k, bool ok, const std::string& written) {
  ++(ok ? m_counts.completed : m_counts.failed);
  // A file the stop abandoned is no bad file; one done in spite of it is done.
  m_results.push_back(ok ? (m_job.WasSourceIncomplete() ? BATCH_FILE_INCOMPLETE
                            : m_job.WasSourceKept()     ? BATCH_FILE_SOURCE_KEPT
                                                        : BATCH_FILE_COMPLETED)
                         : (m_bStop ? BATCH_FILE_CANCELLED : BATCH_FILE_FAILED));
  m_readInPart.push_back(ok ? m_job.GetSourceReadInPart() : CReadInPart());
  if (m_onResult) m_onResult(k, ok, ok ? written : std::string());
}

BatchRunReport CBatchRun::GetReport() const {
  BatchRunReport report;
  report.counts = m_counts;
  report.files = static_cast<int>(m_files.size());
  report.refusal = m_strRefusal;
  for (size_t k = 0; k < m_results.size() && k < m_files.size(); ++k) {
    const std::string name = GetFileNamePart(m_files[k]);
    switch (m_results[k]) {
      case BATCH_FILE_FAILED: report.failed.push_back(name); break;
      case BATCH_FILE_INCOMPLETE:
        report.incomplete.push_back(name);
        if (k < m_readInPart.size() && !m_readInPart[k].GetCause().empty())
          report.incompleteCauses.push_back(ReadInPartText(name, m_readInPart[k]));
        break;
      case BATCH_FILE_SOURCE_KEPT: report.kept.push_back(name); break;
      case BATCH_FILE_CANCELLED: report.cancelledFile = name; break;
      case BATCH_FILE_COMPLETED: break;
    }
  }
  // A stop that came after the last file was done changed nothing.
  report.cancelled = m_bStop && m_strRefusal.empty() &&
                     (!report.cancelledFile.empty() || m_counts.processed < report.files);
  return report;
}

std::string FormatBatchRunReport(const std::string& scriptName, const BatchRunReport& report) {
  const BatchRunCounts& counts = report.counts;
  std::string text = FormatBatchResults(scriptName, counts.processed, counts.completed, counts.failed, report.failed);
  if (!report.incomplete.empty())
    text += "\n\nRead only in part (what could be read was written; the original files are kept): " +
            JoinFileNames(report.incomplete);
  for (size_t i = 0; i < report.incompleteCauses.size(); ++i) text += (i ? " " : ". ") + report.incompleteCauses[i];
  if (!report.kept.empty())
    text += "\n\nNot moved to the Trash (converted, but the original files are kept beside the new ones): " +
            JoinFileNames(report.kept);
  if (!report.refusal.empty()) text += "\n\nThe run did not start. " + report.refusal;
  if (report.cancelled) {
    const int notReached = std::max(0, report.files - counts.processed);
    text += "\n\nThe run was cancelled.";
    if (!report.cancelledFile.empty())
      text += " " + report.cancelledFile + " was left unfinished (it counts as failed, nothing was written for it).";
    if (notReached > 0) text += " " + std::to_string(notReached) + " file(s) were not processed.";
  }
  return text;
}

void CBatchRun::RunParallel() {
  const int n = static_cast<int>(m_files.size());
  const int workers = std::min(m_nWorkers, n);
  // Files prepared ahead of the current one: enough to keep every worker
  // busy, few enough that the prepared images stay small in memory.
  const int window = 2 * workers;
  // Bytes held by prepared files and reserved for those being prepared; the
  // largest prepared picture so far is the estimate of the next one.
  const int64_t budget = m_nMemoryBudget;
  int64_t held = 0;
  int64_t largest = -1;
  auto mayTakeNext = [&] {
    const int64_t estimate = largest < 0 ? budget : largest;
    return held == 0 || held + estimate <= budget;
  };
  std::vector<std::unique_ptr<PreparedFile>> files;
  files.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) files.push_back(std::make_unique<PreparedFile>());

  std::mutex mutex;
  std::condition_variable changed;
  int nextToPrepare = 0;
  int current = 0;
  std::atomic<bool> quit{false};
  const CImageConverter& job = m_job;
  // What the writers take from the settings, read here once.
  const CImageConverter::WriteSettings writeSettings = m_job.ReadWriteSettings();
  // The workers read the job's settings while they run; the palette size
  // that the one-at-a-time run leaves in the job is stored once they are done.
  int loadedColors = -1;

  auto work = [&] {
    for (;;) {
      int index;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] {
          return quit || nextToPrepare >= n || (nextToPrepare < current + window && mayTakeNext());
        });
        if (quit || nextToPrepare >= n) return;
        index = nextToPrepare++;
        PreparedFile& taken = *files[static_cast<size_t>(index)];
        taken.reserved = largest < 0 ? budget : largest;
        held += taken.reserved;
        m_nPeakHeldBytes = std::max(m_nPeakHeldBytes, held);
      }
      PreparedFile& file = *files[static_cast<size_t>(index)];
      const std::string& source = m_files[static_cast<size_t>(index)];
      t_signals = {&quit, &file.abandon, &file.done, &file.total};
      bool ok = false;
      std::vector<std::pair<int, std::string>> messages;
      {
        CMessageCapture capture;
        try {
          ok = job.PrepareFile(source, file.request, &file.colors, WorkerCancel, WorkerProgress);
        } catch (...) {
          ok = false;
        }
        // The picture, and what encoding it takes beside it (a frame composed
        // onto a large canvas), is counted from now until it is encoded.
        try {
          file.output = job.MakeOutputPath(source, SerialOf(index));
        } catch (...) {
          ok = false;
        }
        {
          std::lock_guard lock(mutex);
          const int64_t bytes = PreparedBytes(file.request) + EstimateEncodeBytes(file.request, file.output);
          largest = std::max(largest, bytes);
          held += bytes - file.reserved;
          file.reserved = bytes;
          m_nPeakHeldBytes = std::max(m_nPeakHeldBytes, held);
        }
        changed.notify_all();  // the estimate of the next picture may let another worker start
        // Encoded here into temporary files; the calling thread names them in
        // list order, so that renumbering comes out as in the plain run.
        if (ok && WorkerCancel()) ok = false;  // abandoned: nothing is written
        if (ok) {
          try {
            job.EncodeFile(file.request, file.output, writeSettings, file.encoded, WorkerCancel, WorkerProgress);
          } catch (...) {
            ok = false;
          }
        }
        file.request = CImageFileRequest();
        messages = std::move(capture.messages);
      }
      t_signals = {};
      {
        std::lock_guard lock(mutex);
        held -= file.reserved;
        file.reserved = 0;
        file.ok = ok;
        file.messages = std::move(messages);
        file.ready = true;
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) threads.emplace_back(work);

  for (int k = 0; k < n && !m_bStop; ++k) {
    const std::string& source = m_files[static_cast<size_t>(k)];
    if (m_onFile) m_onFile(k, n, source);
    ++m_counts.processed;
    PreparedFile& file = *files[static_cast<size_t>(k)];
    bool ok = false;
    std::string written;
    {
      CStatusScope status("Processing " + source);
      // Wait for the file, answering the window and the cancel callback
      // meanwhile; a stop abandons the file at its reader's next poll.
      int shownDone = -1;
      std::unique_lock lock(mutex);
      while (!file.ready) {
        changed.wait_for(lock, std::chrono::milliseconds(15));
        if (file.ready) break;
        lock.unlock();
        if (m_job.m_pfnCancel && m_job.m_pfnCancel()) file.abandon = true;
        const int done = file.done, total = file.total;
        if (m_job.m_pfnProgress && total > 0 && done != shownDone) {
          m_job.m_pfnProgress(done, total);
          shownDone = done;
        }
        lock.lock();
      }
      lock.unlock();
      // Asked at least once per file, as the plain run's writer does, also
      // when the file was encoded before its turn came.
      if (m_job.m_pfnCancel && m_job.m_pfnCancel()) file.abandon = true;
      for (auto& [level, text] : file.messages) ReportMessage(level, text);
      try {
        if (file.colors >= 0) loadedColors = file.colors;
        if (file.ok && !file.abandon && !m_bStop) {
          written = file.output;
          ok = m_job.CommitFile(source, file.encoded, written);
        }
      } catch (...) {
        ok = false;
      }
    }
    FinishFile(k, ok, written);
    file.encoded = CEncodedImageWrite();  // an uncommitted one removes its temporary files
    {
      std::lock_guard lock(mutex);
      current = k + 1;
    }
    changed.notify_all();
  }

  {
    std::lock_guard lock(mutex);
    quit = true;
  }
  changed.notify_all();
  for (auto& thread : threads) thread.join();
  files.clear();  // the temporary files of those not reached
  if (loadedColors >= 0) m_job.m_nColors = loadedColors;
}
