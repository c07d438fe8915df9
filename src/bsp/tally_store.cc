#include "bsp/tally_store.h"

#include <algorithm>

TallySet *TallyStore::Open() {
  sets_.push_back(TallySet{next_id_++, {}, {}});
  return &sets_.back();
}

TallySet *TallyStore::Find(int id) {
  if (id == 0) return nullptr;
  for (TallySet &set : sets_)
    if (set.id == id) return &set;
  return nullptr;
}

void TallyStore::Close(int id) {
  sets_.erase(std::remove_if(sets_.begin(), sets_.end(),
                             [id](const TallySet &set) { return set.id == id; }),
              sets_.end());
}

void TallyStore::SegChanging(Seg *seg) {
  if (seg->tally_set == 0) return;
  if (TallySet *set = Find(seg->tally_set)) set->gone.push_back(ScanOf(seg));
  seg->tally_set = 0;
}
