#pragma once
// The folder of inputs of a benchmark that are slow to make: made in a
// temporary folder, or kept between runs below the folder an environment
// variable names (one subfolder per size), where a "ready" mark says the
// inputs were made whole and need not be made again.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/TestSupport.h"

namespace bench_support {

class CKeptBenchFolder {
 public:
  // `variable` names the folder to keep the inputs in; `size` the subfolder
  // there; `name` the folder of inputs inside, with "Cache" beside it.
  CKeptBenchFolder(const char* variable, int size, const char* name) {
    const char* kept = std::getenv(variable);
    if (kept && *kept) {
      m_dir = std::filesystem::path(kept) / std::to_string(size);
    } else {
      m_temporary = std::make_unique<testing_support::TempDir>();
      m_dir = m_temporary->path();
    }
    m_folder = (m_dir / name).string();
    m_bReady = std::filesystem::exists(ReadyMark());
    if (!m_bReady) {
      std::filesystem::remove_all(m_dir);
      std::filesystem::create_directories(m_folder);
    }
  }
  // Once the inputs are made: marks them whole when `made` is true.
  void SetMade(bool made) {
    m_bReady = made;
    if (FILE* mark = made ? std::fopen(ReadyMark().c_str(), "w") : nullptr) std::fclose(mark);
  }
  const std::string& Folder() const { return m_folder; }
  std::string CacheRoot() const { return (m_dir / "Cache").string(); }
  bool IsReady() const { return m_bReady; }

 private:
  std::filesystem::path ReadyMark() const { return m_dir / "ready"; }

  std::unique_ptr<testing_support::TempDir> m_temporary;
  std::filesystem::path m_dir;
  std::string m_folder;
  bool m_bReady = false;
};

}  // namespace bench_support
