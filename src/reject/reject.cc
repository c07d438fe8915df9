#include "reject/reject.h"

#include <utility>

#include "base/report.h"
#include "level/level.h"
#include "wad/level_lumps.h"

namespace {

void ResetSectorGroups(Level &level) {
  int number = 0;
  for (Sector *sector : level.sectors) {
    sector->reject_group = number++;
    sector->group_next = sector;
    sector->group_prev = sector;
  }
}

// Gives b's whole ring a's group number and splices the two rings into one.
void JoinGroups(Sector *a, Sector *b) {
  b->reject_group = a->reject_group;
  for (Sector *s = b->group_next; s != b; s = s->group_next) s->reject_group = a->reject_group;

  a->group_next->group_prev = b;
  b->group_next->group_prev = a;
  std::swap(a->group_next, b->group_next);
}

}  // namespace

void MergeSectorGroups(Level &level) {
  for (const Linedef *line : level.linedefs) {
    if (!line->right_side || !line->left_side || !line->is_two_sided) continue;
    Sector *s1 = line->right_side->sector;
    Sector *s2 = line->left_side->sector;
    if (!s1 || !s2 || s1 == s2 || s1->reject_group == s2->reject_group) continue;
    // The smaller number survives, so a group is numbered by its lowest sector.
    if (s1->reject_group < s2->reject_group)
      JoinGroups(s1, s2);
    else
      JoinGroups(s2, s1);
  }
}

std::vector<uint8_t> SimpleRejectTable(Level &level) {
  const auto &sectors = level.sectors;
  // 64-bit sizes: the table grows with the square of the sector count.
  const uint64_t n = static_cast<uint64_t>(sectors.count());
  std::vector<uint8_t> table(static_cast<size_t>((n * n + 7) / 8), 0);
  for (uint64_t i = 0; i < n; i++) {
    const int group_i = sectors[i]->reject_group;
    for (uint64_t j = 0; j < i; j++) {
      if (sectors[j]->reject_group == group_i) continue;
      const uint64_t p = i * n + j;
      const uint64_t q = j * n + i;
      table[p / 8] |= static_cast<uint8_t>(1u << (p % 8));
      table[q / 8] |= static_cast<uint8_t>(1u << (q % 8));
    }
  }
  return table;
}

std::vector<uint8_t> BuildSimpleReject(Level &level, Report &report, Progress &progress) {
  progress.Tick();
  ResetSectorGroups(level);
  MergeSectorGroups(level);
  std::vector<uint8_t> table = SimpleRejectTable(level);
  report.Message("Added simple reject lump\n");
  return table;
}
