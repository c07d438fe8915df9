#include "level/pruning.h"

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "base/merge_sort.h"
#include "base/progress.h"
#include "base/report.h"
#include "level/level.h"

// Duplicate vertices are found in a table of their places, duplicate
// sidedefs by sorting a list of record numbers and comparing neighbours.
// Both hold plain ints, so levels beyond 65536 vertices or sidedefs are
// handled like any other. Either way the lowest-numbered of equal records
// becomes the representative; the sort is the project's merge sort, so the
// -packsides comparison (which is not a strict order) merges the same
// sidedefs on every platform.

namespace {

std::vector<int> SortList(Progress &progress, int count) {
  std::vector<int> list(static_cast<size_t>(count));
  progress.Tick();
  std::iota(list.begin(), list.end(), 0);
  return list;
}

int Truncated(double value) { return static_cast<int>(value); }

int CompareNames(const uint8_t *a, const uint8_t *b) {
  // All 8 bytes take part, bytes after a terminating zero included.
  for (int i = 0; i < 8; i++) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : +1;
  }
  return 0;
}

// Moves one reference from a record to its representative until the record
// has none left, keeping both counts exact.
template <typename T>
void FollowDuplicates(T *&ref) {
  while (ref && ref->duplicate_of) {
    ref->ref_count--;
    ref = ref->duplicate_of;
    ref->ref_count++;
  }
}

// Vertices at one whole-number place: each later one becomes a duplicate
// of the first in number order, as sorting by place and linking each run
// to its first member would make it, found in one open-addressed table of
// vertex numbers instead of a sort.
void LinkDuplicateVertices(Level &level, Progress &progress) {
  progress.Tick();
  const size_t count = static_cast<size_t>(level.vertices.count());
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  std::vector<int> first(size, -1);
  for (size_t i = 0; i < count; i++) {
    Vertex *vertex = level.vertices[i];
    const int x = Truncated(vertex->x), y = Truncated(vertex->y);
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y)) *
                 0x9E3779B97F4A7C15u;
    size_t slot = static_cast<size_t>(h >> 32) & (size - 1);
    for (; first[slot] >= 0; slot = (slot + 1) & (size - 1)) {
      const Vertex *held = level.vertices[static_cast<size_t>(first[slot])];
      if (Truncated(held->x) == x && Truncated(held->y) == y) break;
    }
    if (first[slot] < 0)
      first[slot] = static_cast<int>(i);
    else
      vertex->duplicate_of = level.vertices[static_cast<size_t>(first[slot])];
  }
}

}  // namespace

int CompareSidedefContents(Level &level, int a, int b) {
  if (a == b) return 0;
  const Sidedef *sa = level.sidedefs[static_cast<size_t>(a)];
  const Sidedef *sb = level.sidedefs[static_cast<size_t>(b)];
  // A sidedef on a special linedef is never equal to another one.
  if (sa->used_by_special || sb->used_by_special) return a - b;
  if (sa->sector != sb->sector) {
    if (!sa->sector) return -1;
    if (!sb->sector) return +1;
    return sa->sector->index - sb->sector->index;
  }
  if (sa->offset_x != sb->offset_x) return sa->offset_x - sb->offset_x;
  if (sa->offset_y != sb->offset_y) return sa->offset_y - sb->offset_y;
  if (int c = CompareNames(sa->upper_texture, sb->upper_texture)) return c;
  if (int c = CompareNames(sa->lower_texture, sb->lower_texture)) return c;
  return CompareNames(sa->middle_texture, sb->middle_texture);
}

namespace {

void LinkDuplicateSidedefs(Level &level, Progress &progress) {
  std::vector<int> list = SortList(progress, level.sidedefs.count());
  MergeSort(list, [&](int a, int b) { return CompareSidedefContents(level, a, b); });
  for (size_t k = 0; k + 1 < list.size(); k++) {
    if (CompareSidedefContents(level, list[k], list[k + 1]) != 0) continue;
    Sidedef *a = level.sidedefs[static_cast<size_t>(list[k])];
    Sidedef *b = level.sidedefs[static_cast<size_t>(list[k + 1])];
    b->duplicate_of = a->duplicate_of ? a->duplicate_of : a;
  }
}

// Keeps, in order, the records `keep` says yes to (it sees each record
// once, with its old number, and may settle the accounts of one it drops),
// numbers them from 0 and returns how many were dropped.
template <typename T, typename Keep>
int KeepAndRenumber(std::vector<T *> &items, Keep keep) {
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); i++) {
    T *record = items[i];
    if (!keep(record, static_cast<int>(i))) continue;
    record->index = static_cast<int>(kept);
    items[kept++] = record;
  }
  const int dropped = static_cast<int>(items.size() - kept);
  items.resize(kept);
  return dropped;
}

void CompactLinedefs(Level &level, Report &report, Progress &progress) {
  progress.Tick();
  const int dropped = KeepAndRenumber(level.linedefs.items(), [](Linedef *line, int) {
    FollowDuplicates(line->start_vertex);
    FollowDuplicates(line->end_vertex);
    FollowDuplicates(line->right_side);
    FollowDuplicates(line->left_side);
    if (!line->is_zero_length) return true;
    // A dropped line gives back every reference it holds, its sides
    // included, so a sidedef used only by dropped lines (and then its
    // sector) is pruned as unused instead of being written for nothing.
    line->start_vertex->ref_count--;
    line->end_vertex->ref_count--;
    if (line->right_side) line->right_side->ref_count--;
    if (line->left_side) line->left_side->ref_count--;
    return false;
  });
  if (dropped > 0) report.Message("Pruned %d zero-length linedefs\n", dropped);
  if (level.linedefs.empty()) FailFatal("Couldn't find any Linedefs");
}

// Drops the records with no references and renumbers the rest. A dropped
// record without a representative was unused; one with a representative
// was a duplicate. Returns {removed, unused}.
template <typename T, typename OnDrop>
std::pair<int, int> CompactRecords(Progress &progress, std::vector<T *> &items, const char *kind, OnDrop on_drop) {
  progress.Tick();
  int unused = 0;
  const int removed = KeepAndRenumber(items, [&](T *record, int number) {
    if (record->ref_count < 0)
      FailInternal("%s %d ref_count is %d", kind, number, record->ref_count);
    if (record->ref_count > 0) return true;
    if (!record->duplicate_of) unused++;
    on_drop(record);
    return false;
  });
  return {removed, unused};
}

}  // namespace

void CompactVertices(Level &level, Report &report, Progress &progress) {
  auto [removed, unused] = CompactRecords(progress, level.vertices.items(), "Vertex", [](Vertex *) {});
  if (removed > 0) {
    int duplicates = removed - unused;
    if (unused > 0)
      report.Message("Pruned %d unused vertices (this is normal if the nodes were built before)\n",
                  unused);
    if (duplicates > 0) report.Message("Pruned %d duplicate vertices\n", duplicates);
  }
  if (level.vertices.empty()) FailFatal("Couldn't find any Vertices");
  level.normal_vertex_count = level.vertices.count();
}

namespace {

void CompactSidedefs(Level &level, Report &report, Progress &progress) {
  auto [removed, unused] = CompactRecords(progress, level.sidedefs.items(), "Sidedef", [](Sidedef *side) {
    if (side->sector) side->sector->ref_count--;
  });
  if (removed > 0) {
    int duplicates = removed - unused;
    if (unused > 0) report.Message("Pruned %d unused sidedefs\n", unused);
    if (duplicates > 0) report.Message("Pruned %d duplicate sidedefs\n", duplicates);
  }
  if (level.sidedefs.empty()) FailFatal("Couldn't find any Sidedefs");
}

void CompactSectors(Level &level, Report &report, Progress &progress) {
  progress.Tick();
  const int dropped = KeepAndRenumber(level.sectors.items(), [](Sector *sector, int number) {
    if (sector->ref_count < 0)
      FailInternal("Sector %d ref_count is %d", number, sector->ref_count);
    return sector->ref_count > 0;
  });
  if (dropped > 0) report.Message("Pruned %d unused sectors\n", dropped);
  if (level.sectors.empty()) FailFatal("Couldn't find any Sectors");
}

}  // namespace

void PruneLevel(Level &level, Report &report, Progress &progress, bool pack_sides,
                bool keep_unused_sectors) {
  LinkDuplicateVertices(level, progress);
  if (pack_sides) LinkDuplicateSidedefs(level, progress);
  CompactLinedefs(level, report, progress);
  CompactVertices(level, report, progress);
  CompactSidedefs(level, report, progress);
  if (!keep_unused_sectors) CompactSectors(level, report, progress);
}
