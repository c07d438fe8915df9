/*
 * Sets are looked up by id and recycled once closed, while tallies sit in one shared table at the
 * number stored on each seg.
 */
#include "bsp/tally_store.h"

#include <utility>

TallySet *TallyStore::Open() {
  std::unique_ptr<TallySet> set;
  if (spare_.empty()) {
    set = std::make_unique<TallySet>();
  } else {
    set = std::move(spare_.back());
    spare_.pop_back();
  }
  set->id = next_id_++;
  set->gone.clear();
  sets_.push_back(std::move(set));
  return sets_.back().get();
}

TallySet *TallyStore::Find(int id) {
  if (id == 0) return nullptr;
  for (const std::unique_ptr<TallySet> &set : sets_)
    if (set->id == id) return set.get();
  return nullptr;
}

void TallyStore::Close(int id) {
  for (size_t i = 0; i < sets_.size(); i++) {
    if (sets_[i]->id != id) continue;
    spare_.push_back(std::move(sets_[i]));
    sets_.erase(sets_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

int TallyStore::SlotOf(Seg *seg) {
  if (seg->tally_slot == 0) {
    // The count before Alloc is the new entry's index; it is never 0, as the constructor filled
    // that place.
    seg->tally_slot = table_.count();
    table_.Alloc();
  }
  return seg->tally_slot;
}

void TallyStore::SegChanging(Seg *seg) {
  if (seg->tally_set == 0) return;
  // A mark left by a closed set finds nothing and is just cleared.
  if (TallySet *set = Find(seg->tally_set)) set->gone.push_back(ScanOf(seg));
  seg->tally_set = 0;
}
