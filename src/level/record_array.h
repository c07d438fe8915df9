// A growable array of records whose addresses never move. Records live in
// chunks of 1024; the array itself is a list of pointers in record order, so
// compaction and sorting move pointers, never records, and every
// record-to-record pointer stays valid while the level grows.
#ifndef TARVIK_LEVEL_RECORD_ARRAY_H
#define TARVIK_LEVEL_RECORD_ARRAY_H

#include <memory>
#include <vector>

#include "base/report.h"

template <typename T>
class RecordArray {
 public:
  static constexpr size_t kChunk = 1024;

  explicit RecordArray(const char *kind_word) : kind_(kind_word) {}
  RecordArray(const RecordArray &) = delete;
  RecordArray &operator=(const RecordArray &) = delete;

  // Appends a zero-filled record and returns it.
  T *Alloc() {
    if (used_ == kChunk || chunks_.empty()) {
      chunks_.push_back(std::make_unique<T[]>(kChunk));  // value-initialised: all zero
      used_ = 0;
    }
    if (items_.size() % kChunk == 0) items_.reserve(items_.size() + kChunk);
    T *record = &chunks_.back()[used_++];
    items_.push_back(record);
    return record;
  }

  // The record at position n; a number out of range ends the run.
  T *At(int n) const {
    if (n < 0 || static_cast<size_t>(n) >= items_.size())
      FailFatal("No such %s number #%d", kind_, n);
    return items_[static_cast<size_t>(n)];
  }

  T *operator[](size_t n) const { return items_[n]; }
  int count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  const char *kind() const { return kind_; }

  // The pointer list, for the passes that compact or reorder records.
  std::vector<T *> &items() { return items_; }
  const std::vector<T *> &items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  void Release() {
    items_ = std::vector<T *>();
    chunks_ = std::vector<std::unique_ptr<T[]>>();
    used_ = 0;
  }

 private:
  const char *kind_;
  std::vector<std::unique_ptr<T[]>> chunks_;
  size_t used_ = 0;
  std::vector<T *> items_;
};

#endif
