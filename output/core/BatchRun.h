#pragma once
// CBatchRun: converts a list of files (the browser's selected items, in list
// order) with one conversion job and counts how many were processed,
// completed and failed. Window-free: the progress dialog drives it and shows
// what it reports through the file callback.
//
// File k of n gets serial k + 1 (no serial when n < 2). A stop request (the
// dialog's Cancel, or the job's cancel callback answering true) abandons the
// file being converted - it counts as failed - and ends the run before the
// next file.
//
// With more than one worker, files are loaded, resized, rotated, colour
// converted and encoded into temporary files on worker threads ahead of the
// current file, while naming the written files (renumbering a taken name),
// recycling, status texts, messages and the counters stay on the calling
// thread in list order: what the user sees and the names written are what
// the one-file-at-a-time run gives, in the same order. What is prepared ahead
// is bounded by count (twice the workers) and by bytes (the memory budget): a
// worker takes the next file only while the pictures held, being prepared and
// being encoded - each counted at the largest prepared so far, the first one
// at the whole budget, a prepared one with what encoding it takes besides (a
// frame composed onto its canvas and the writer's copy) - stay within the
// budget, or when nothing is held at all (so one picture larger than the
// budget still goes through, alone). Finished pages wait for their names as
// closed files, so a file of thousands of frames holds no descriptor for them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ResultText.h"

class CImageConverter;

struct BatchRunCounts {
  int processed = 0;
  int completed = 0;
  int failed = 0;
};

// How one file of a run ended. A file read only in part is written (it
// counts as completed) and its source kept; so is one whose source was to
// go to the Trash and could not; the file in hand when the run was stopped
// counts as failed but is no bad file.
enum BATCH_FILE_RESULT {
  BATCH_FILE_COMPLETED,
  BATCH_FILE_INCOMPLETE,
  BATCH_FILE_SOURCE_KEPT,
  BATCH_FILE_FAILED,
  BATCH_FILE_CANCELLED
};

// What the results box tells after a run.
struct BatchRunReport {
  BatchRunCounts counts;
  int files = 0;                        // files in the run
  std::vector<std::string> failed;      // names of the files that failed, in list order
  std::vector<std::string> incomplete;  // names of the files read only in part
  // What is said of those among them whose reader named its cause
  // (ReadInPartText), in list order.
  std::vector<std::string> incompleteCauses;
  std::vector<std::string> kept;        // names of the sources the Trash did not take
  bool cancelled = false;               // the run was stopped before its end
  std::string cancelledFile;            // the name of the file left unfinished by the stop, if one was
  std::string refusal;                  // why the run did not start at all (empty when it ran)
};

// The text of the results box: the counts, then the failed files, the files
// read only in part, the sources kept out of the Trash, the cancel and a
// refusal, each in its own paragraph.
std::string FormatBatchRunReport(const std::string& scriptName, const BatchRunReport& report);

class CBatchRun {
 public:
  CBatchRun(CImageConverter& job, std::vector<std::string> files);
  CBatchRun(const CBatchRun&) = delete;
  CBatchRun& operator=(const CBatchRun&) = delete;

  // Workers that prepare files ahead; 1 runs everything on the calling
  // thread. The default is the CPUs the process may run on (GetUsableCpuCount).
  void SetWorkerCount(int workers) { m_nWorkers = workers < 1 ? 1 : workers; }
  int GetWorkerCount() const { return m_nWorkers; }
  // Bytes of prepared pictures held ahead at most (see above). The default
  // is an eighth of the physical memory, between 64 MiB and 512 MiB.
  void SetMemoryBudget(int64_t bytes) { m_nMemoryBudget = bytes < 1 ? 1 : bytes; }
  int64_t GetMemoryBudget() const { return m_nMemoryBudget; }
  // The most bytes the last run held in prepared pictures and reserved for
  // those being prepared, at any moment.
  int64_t GetPeakHeldBytes() const { return m_nPeakHeldBytes; }
  // Told before each file: its index (0-based), the number of files and its path.
  void SetFileCallback(std::function<void(int, int, const std::string&)> callback) { m_onFile = std::move(callback); }
  // Told after each file: its index, whether it was converted and the path written.
  void SetResultCallback(std::function<void(int, bool, const std::string&)> callback) {
    m_onResult = std::move(callback);
  }

  // Runs over every file until done or stopped; returns the counters. An
  // output folder that does not exist is made first; one that cannot be
  // refuses the run before any file (GetRefusal says why).
  BatchRunCounts Run();
  // How each file processed by the last run ended, in list order.
  const std::vector<BATCH_FILE_RESULT>& GetFileResults() const { return m_results; }
  // Why the last run did not start; empty when it ran.
  const std::string& GetRefusal() const { return m_strRefusal; }
  // The last run's report, with the files' names.
  BatchRunReport GetReport() const;

  // The stop flag: set by Cancel (any thread) or when the job's cancel
  // callback answers true.
  void RequestStop() { m_bStop = true; }
  bool IsStopRequested() const { return m_bStop; }
  const BatchRunCounts& GetCounts() const { return m_counts; }

 private:
  void RunSerial();
  void RunParallel();
  int SerialOf(int index) const { return m_files.size() < 2 ? -1 : index + 1; }
  // Counts file k's end and tells the result callback.
  void FinishFile(int k, bool ok, const std::string& written);

  CImageConverter& m_job;
  std::vector<std::string> m_files;
  int m_nWorkers;
  int64_t m_nMemoryBudget;
  int64_t m_nPeakHeldBytes = 0;
  std::function<void(int, int, const std::string&)> m_onFile;
  std::function<void(int, bool, const std::string&)> m_onResult;
  std::atomic<bool> m_bStop{false};
  BatchRunCounts m_counts;
  std::vector<BATCH_FILE_RESULT> m_results;
  std::vector<CReadInPart> m_readInPart;  // of each file of m_results (read whole: false)
  std::string m_strRefusal;
};
