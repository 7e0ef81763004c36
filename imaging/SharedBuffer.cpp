/*
 * Copy-on-write byte blocks, each with a header (owner count, size, arena chunk) ahead of the
 * data, plus a per-thread arena scope that carves small blocks out of shared zero-filled chunks.
 * Allocate asks the thread's current arena first and otherwise falls back to a block of its own
 * from AllocateBlock, which obeys the size ceiling that CFailLargeBlocks installs. Copies share a
 * block by raising its count, and GetWritableData splits a shared block into a private one.
 * Release either frees a block of its own or drops one reference on its chunk. Arena scopes nest
 * per thread: each keeps the one it replaced and restores it when destroyed.
 */
#include "imaging/SharedBuffer.h"

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>


#include "base/LargeFill.h"
#include "base/WorkFailure.h"
#include "imaging/FailLargeBlocks.h"

// The block: count, size and the arena chunk it was carved from (null for a
// block of its own), then the data 16 bytes in (malloc's alignment).
struct CSharedBuffer::Block {
  // Owners of this block; a plain int, so only one thread may touch it at a time.
  int32_t refCount;
  int32_t size;
  // Non-null means the data lives inside that chunk, and the last owner gives it back through
  // ReleaseChunk instead of free.
  CBufferArenaScope::Chunk* chunk;
  uint8_t data[16];
  static constexpr size_t kHeaderBytes = 16;
};

// Its 16-byte header keeps the first carved block on the same 16-byte alignment as a malloc'd one.
struct CBufferArenaScope::Chunk {
  int64_t refCount;  // the scope while it carves from the chunk, and each block in it
  int64_t pad;
  // The blocks follow, 16-byte aligned.
};

namespace {

// The largest block that may be had (CFailLargeBlocks); -1: any.
std::atomic<int64_t> g_nLargestBlock{-1};

// Memory for a block of `bytes`, or null (noted as the work's failure).
void* AllocateBlock(size_t bytes, bool zeroFill) {
  // A relaxed load is enough because the value is only compared. For example, with a ceiling of
  // 1000 a request for 1016 bytes gives null without calling the allocator.
  const int64_t largest = g_nLargestBlock.load(std::memory_order_relaxed);
  void* block = largest >= 0 && static_cast<int64_t>(bytes) > largest
                    ? nullptr
                    : (zeroFill ? std::calloc(1, bytes) : std::malloc(bytes));
  // Both a refused size and a failed malloc or calloc are reported as the work's failure.
  if (!block) NoMemoryResult();
  return block;
}
// The innermost live arena scope of this thread; null when none is active.
thread_local CBufferArenaScope* g_currentArena = nullptr;
}  // namespace

CBufferArenaScope::CBufferArenaScope(size_t chunkBytes)
    : m_pPrevious(g_currentArena), m_nChunkBytes(chunkBytes < 4096 ? 4096 : chunkBytes) {
  g_currentArena = this;
}

CBufferArenaScope::~CBufferArenaScope() {
  // The previous scope is made current again first. The chunk is freed here only when no carved
  // block still holds it; otherwise the last such block frees it.
  g_currentArena = m_pPrevious;
  if (m_pChunk) ReleaseChunk(m_pChunk);
}

void CBufferArenaScope::ReleaseChunk(Chunk* chunk) {
  if (--chunk->refCount == 0) std::free(chunk);
}

void* CBufferArenaScope::Carve(size_t bytes, Chunk** chunk) {
  // Rounding up to 16 keeps the next block aligned, e.g. 116 bytes take 128.
  bytes = (bytes + 15) & ~size_t{15};
  // Blocks over a quarter of the chunk are left to AllocateBlock; with the default 16 MiB that is
  // anything over 4 MiB.
  if (bytes > m_nChunkBytes / 4) return nullptr;
  // When the rest of the chunk cannot hold the block, a new chunk is started. The old one keeps
  // living for its blocks, and its unused tail is not reused.
  if (!m_pChunk || m_nUsed + bytes > m_nChunkBytes) {
    // calloc is what makes every carved block zero-filled, whatever zeroFill the caller asked for.
    auto* fresh = static_cast<Chunk*>(std::calloc(1, sizeof(Chunk) + m_nChunkBytes));
    if (!fresh) return nullptr;
    AdviseLargeFill(fresh, sizeof(Chunk) + m_nChunkBytes);
    // This single reference belongs to the scope; each carved block adds one more.
    fresh->refCount = 1;
    if (m_pChunk) ReleaseChunk(m_pChunk);
    m_pChunk = fresh;
    m_nUsed = 0;
  }
  void* block = reinterpret_cast<uint8_t*>(m_pChunk + 1) + m_nUsed;
  m_nUsed += bytes;
  ++m_pChunk->refCount;
  *chunk = m_pChunk;
  return block;
}

CSharedBuffer::CSharedBuffer(int32_t size) {
  if (size > 0) Allocate(size);
}

// The copy shares the block and counts as one more owner.
CSharedBuffer::CSharedBuffer(const CSharedBuffer& other) : m_pBlock(other.m_pBlock) { AddRef(); }

CSharedBuffer::CSharedBuffer(CSharedBuffer&& other) noexcept : m_pBlock(other.m_pBlock) {
  other.m_pBlock = nullptr;
}

CSharedBuffer& CSharedBuffer::operator=(const CSharedBuffer& other) {
  // When both already share the block, nothing changes and the count stays the same.
  if (this == &other || m_pBlock == other.m_pBlock) return *this;
  Release();
  m_pBlock = other.m_pBlock;
  AddRef();
  return *this;
}

CSharedBuffer& CSharedBuffer::operator=(CSharedBuffer&& other) noexcept {
  if (this == &other) return *this;
  // This buffer already owns the block, so moving only drops the source's share, one count less.
  if (m_pBlock == other.m_pBlock) {
    other.Release();
    return *this;
  }
  Release();
  m_pBlock = other.m_pBlock;
  other.m_pBlock = nullptr;
  return *this;
}

CSharedBuffer::~CSharedBuffer() { Release(); }

void CSharedBuffer::AddRef() {
  if (m_pBlock) ++m_pBlock->refCount;
}

void CSharedBuffer::Release() {
  if (!m_pBlock) return;
  // A count of 1 or less means this was the last owner. A carved block is not freed by itself; it
  // only gives up its reference on the chunk.
  if (m_pBlock->refCount <= 1) {
    if (m_pBlock->chunk)
      CBufferArenaScope::ReleaseChunk(m_pBlock->chunk);
    else
      std::free(m_pBlock);
  } else {
    --m_pBlock->refCount;
  }
  // The buffer is empty afterwards in both cases.
  m_pBlock = nullptr;
}


uint8_t* CSharedBuffer::Allocate(int32_t n, bool zeroFill) {
  // This check comes before Release, so a zero or negative size leaves the current block
  // untouched.
  if (n <= 0) return nullptr;
  static_assert(offsetof(Block, data) == Block::kHeaderBytes);
  // The old block is dropped before the new one is obtained, so a failed allocation leaves the
  // buffer empty.
  Release();
  const size_t bytes = Block::kHeaderBytes + static_cast<size_t>(n);
  CBufferArenaScope::Chunk* chunk = nullptr;
  // The arena is used only while a scope is alive on this thread; if Carve gives null, the block
  // is allocated on its own.
  auto* block = g_currentArena ? static_cast<Block*>(g_currentArena->Carve(bytes, &chunk)) : nullptr;
  if (!block) {
    block = static_cast<Block*>(AllocateBlock(bytes, zeroFill));
    if (!block) return nullptr;
    if (zeroFill) AdviseLargeFill(block, bytes);
  }
  // Carve sets chunk only on success, so a block of its own gets null here.
  block->chunk = chunk;
  block->refCount = 1;
  block->size = n;
  m_pBlock = block;
  return block->data;
}

uint8_t* CSharedBuffer::GetWritableData() {
  if (!m_pBlock) return nullptr;
  // A sole owner writes in place with no copy.
  if (m_pBlock->refCount < 2) return m_pBlock->data;
  // Allocate the private copy before giving up the shared block, so that a
  // failure leaves this buffer as it was.
  const size_t bytes = Block::kHeaderBytes + static_cast<size_t>(m_pBlock->size);
  auto* copy = static_cast<Block*>(AllocateBlock(bytes, false));
  if (!copy) throw std::bad_alloc();
  AdviseLargeFill(copy, bytes);
  // The copy takes the header along with the data; its count and chunk are then reset for a block
  // of its own.
  std::memcpy(copy, m_pBlock, bytes);
  copy->refCount = 1;
  copy->chunk = nullptr;  // a block of its own
  // The other owners keep the old block, one owner fewer.
  --m_pBlock->refCount;
  m_pBlock = copy;
  return copy->data;
}

const uint8_t* CSharedBuffer::GetData() const { return m_pBlock ? m_pBlock->data : nullptr; }

int32_t CSharedBuffer::GetSize() const { return m_pBlock ? m_pBlock->size : 0; }

int32_t CSharedBuffer::GetRefCount() const { return m_pBlock ? m_pBlock->refCount : 0; }

// GetWritableData may throw std::bad_alloc when the block is shared and no copy can be made.
int32_t CSharedBuffer::CopyFrom(const void* source, int32_t n) {
  if (!m_pBlock || n <= 0) return 0;
  if (n > m_pBlock->size) n = m_pBlock->size;
  std::memcpy(GetWritableData(), source, static_cast<size_t>(n));
  return n;
}

// The ceiling is swapped in and the previous one is kept; the destructor restores it, so nested
// instances unwind in order.
CFailLargeBlocks::CFailLargeBlocks(int64_t bytes) : m_nPrevious(g_nLargestBlock.exchange(bytes)) {}
CFailLargeBlocks::~CFailLargeBlocks() { g_nLargestBlock.store(m_nPrevious); }
