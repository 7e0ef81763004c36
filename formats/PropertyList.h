#pragma once
// The metadata of a file as name/value pairs: what info functions and the
// EXIF parser fill and the browser keeps per item.

#include <string>
#include <utility>
#include <vector>

struct PROPERTY_PAIR {
  std::string name;
  std::string value;
  friend bool operator==(const PROPERTY_PAIR&, const PROPERTY_PAIR&) = default;
};

// The metadata of a file, in the order the reader met it.
class CPropertyList : public std::vector<PROPERTY_PAIR> {
 public:
  void Add(std::string name, std::string value) { push_back({std::move(name), std::move(value)}); }
  // The value of the first pair with this name, or null.
  const std::string* Find(const std::string& name) const {
    for (const auto& p : *this)
      if (p.name == name) return &p.value;
    return nullptr;
  }
};
