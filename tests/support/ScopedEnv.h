#pragma once
// An environment variable set while the object lives and put back as it was
// (or unset) when it goes: a folder a test points the process at, such as
// XDG_CACHE_HOME, is not used by the tests after it (nor by the programs
// they start) once the test has removed it.

#include <stdlib.h>

#include <string>

namespace testing_support {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = getenv(name)) m_old = old, m_hadOld = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_hadOld)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name, m_old;
  bool m_hadOld = false;
};

}  // namespace testing_support
