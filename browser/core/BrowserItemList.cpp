/*
 * Answers selection queries and changes over the list's items, orders a slice of the list by one
 * of several keys, and collects the full paths of the selected items. An item counts as selected
 * only when m_bSelected is exactly 1. Sorting picks a comparison through CompareByKey, which falls
 * back to the name for any unknown key. SortRange first orders index positions and then moves each
 * item once.
 */
#include "browser/core/BrowserItemList.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <strings.h>

namespace {

// The name without its last four characters (".jpg"): "a10.jpg" sorts by "a10".
int CompareNames(const CBrowserItem& a, const CBrowserItem& b) {
  // A name shorter than four characters compares as empty: "ab" against "a10.jpg" gives la=0 and
  // lb=3, so memcmp compares nothing and the shorter key sorts first (-1).
  const size_t la = a.m_strName.size() >= 4 ? a.m_strName.size() - 4 : 0;
  const size_t lb = b.m_strName.size() >= 4 ? b.m_strName.size() - 4 : 0;
  const int c = std::memcmp(a.m_strName.data(), b.m_strName.data(), std::min(la, lb));
  if (c != 0) return c;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

// A name shorter than three characters is compared whole.
std::string LastThree(const std::string& name) { return name.size() >= 3 ? name.substr(name.size() - 3) : name; }

int CompareTypes(const CBrowserItem& a, const CBrowserItem& b) {
  const int c = strcasecmp(LastThree(a.m_strName).c_str(), LastThree(b.m_strName).c_str());
  return c != 0 ? c : CompareNames(a, b);
}

template <class T>
int CompareValues(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareByKey(int key, const CBrowserItem& a, const CBrowserItem& b) {
  switch (key) {
    case SORT_BY_TYPE: return CompareTypes(a, b);
    case SORT_BY_SIZE: return CompareValues(a.m_nFileSize, b.m_nFileSize);
    case SORT_BY_DATE: return CompareValues(a.m_ftLastWrite, b.m_ftLastWrite);
    case SORT_BY_PREVIOUS_INDEX:
      // The unsigned cast places -1 (0xFFFFFFFF) after every real index.
      return CompareValues(static_cast<uint32_t>(a.m_nPrevIndex), static_cast<uint32_t>(b.m_nPrevIndex));
    default: return CompareNames(a, b);
  }
}

}  // namespace

int CBrowserItemList::GetSelectedCount() const {
  return static_cast<int>(std::count_if(begin(), end(), [](const CBrowserItem& item) { return item.m_bSelected == 1; }));
}

int CBrowserItemList::GetNextSelected(int index) const {
  // Starting from max(index + 1, 0) lets -1, or any lower index, begin the search at item 0.
  for (int i = std::max(index + 1, 0); i < GetCount(); ++i)
    if ((*this)[static_cast<size_t>(i)].m_bSelected == 1) return i;
  return -1;
}

void CBrowserItemList::SelectOnly(int index) {
  for (int i = 0; i < GetCount(); ++i) (*this)[static_cast<size_t>(i)].m_bSelected = i == index ? 1 : 0;
}

void CBrowserItemList::SelectAll() {
  for (CBrowserItem& item : *this) item.m_bSelected = 1;
}

void CBrowserItemList::SelectNone() {
  for (CBrowserItem& item : *this) item.m_bSelected = 0;
}

void CBrowserItemList::InvertSelection() {
  for (CBrowserItem& item : *this) item.m_bSelected = item.m_bSelected == 1 ? 0 : 1;
}

void CBrowserItemList::SortRange(int first, int count, int key, bool descending) {
  const bool flip = descending && key != SORT_BY_PREVIOUS_INDEX;
  first = std::clamp(first, 0, GetCount());
  // The range is clipped to the list: first=5 and count=10 on 8 items give last=8, and a negative
  // count gives an empty range.
  const int last = std::clamp(first + std::max(count, 0), first, GetCount());
  // Stable, so that equal keys keep the order they had (the contract allows
  // any order; this one is the least surprising). The positions are sorted
  // and each item then moved once: items are large, and tens of thousands
  // of them moved at every step of the sort took longer than the compares.
  std::vector<uint32_t> order(static_cast<size_t>(last - first));
  std::iota(order.begin(), order.end(), static_cast<uint32_t>(first));
  std::stable_sort(order.begin(), order.end(), [this, key, flip](uint32_t a, uint32_t b) {
    const CBrowserItem& ia = (*this)[a];
    const CBrowserItem& ib = (*this)[b];
    // Descending swaps the arguments instead of negating the result, so stable_sort keeps a strict
    // ordering and equal keys stay in their old order.
    return flip ? CompareByKey(key, ib, ia) < 0 : CompareByKey(key, ia, ib) < 0;
  });
  std::vector<CBrowserItem> sorted;
  sorted.reserve(order.size());
  for (const uint32_t from : order) sorted.push_back(std::move((*this)[from]));
  std::move(sorted.begin(), sorted.end(), begin() + first);
}

void CBrowserItemList::Reverse() { std::reverse(begin(), end()); }

std::vector<std::string> CBrowserItemList::CreateDropFiles() const {
  std::vector<std::string> paths;
  for (const CBrowserItem& item : *this)
    if (item.m_bSelected == 1) paths.push_back(item.GetFullPath());
  return paths;
}
