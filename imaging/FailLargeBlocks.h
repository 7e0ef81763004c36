#pragma once
// For tests: memory running out, without filling the machine's memory.
// While a CFailLargeBlocks lives, a pixel, palette or mask block
// (CSharedBuffer, imaging/SharedBuffer.h) of more than `bytes` cannot be had
// on any thread: a new block fails and a private copy of a shared one
// throws std::bad_alloc, as they do when the machine's memory is full.
// Scopes nest.

#include <cstdint>

class CFailLargeBlocks {
 public:
  explicit CFailLargeBlocks(int64_t bytes);
  ~CFailLargeBlocks();
  CFailLargeBlocks(const CFailLargeBlocks&) = delete;
  CFailLargeBlocks& operator=(const CFailLargeBlocks&) = delete;

 private:
  int64_t m_nPrevious;
};
