// The exact test of one critical line: the line through two points u and w
// of the map, and the sight lines close to it.
//
// What is seen along a line is decided on lines in general position: a
// line that passes through no linedef end meets each linedef it touches in
// one crossing, a wall crossing stops sight, and the sectors of the portals
// crossed between two walls all see each other. A line through linedef ends
// (grazing a vertex, running along a wall or a portal) is taken as the
// lines in general position beside it: moved a little to either side, or
// turned a little about a point between two of the ends it passes through.
// Sectors are open areas and walls closed, so whatever such a nearby line
// sees is seen by some straight line of the map, and nothing else: a
// grazing line sees exactly what the lines beside it see, never more.
//
// Why lines through two points suffice: the lines that see from sector a
// to sector b over one stretch form an open set, which stays the same
// while the line passes the same linedef ends on the same sides. Pushed to
// the edge of that set, a line comes to rest against two ends, both on the
// stretch; so the stretch is the stretch of a line beside the line through
// two points that see each other. The search (sight_search.h) lists those
// pairs, this tracer checks each and marks what the lines beside it see on
// the stretch that reaches from u to w.
//
// Around a linedef end on the line, a line beside it crosses the linedefs
// that leave the end toward its far side in the order of their slant (how
// far along over how far across); crossings are sorted that way there.
// A trace whose portals' sectors all see each other already stops before
// its lines beside: it could add nothing, and the table ends the same.
// Most traces end so, right after the gathering: it keeps the portals that
// meet the line and, once the walls are known, checks those within them.
// Between the lines beside, the check is made again after each that marked
// a pair. Each line beside marks only its stretch from the last wall at or
// before u to the first at or after w, found without sorting.
//
// All of it in whole numbers: points lie within ±2^20 (binary levels have
// 16-bit coordinates), products of two differences fit in 64 bits,
// comparisons of two fractions in 128.
#ifndef TARVIK_REJECT_SIGHT_TRACER_H
#define TARVIK_REJECT_SIGHT_TRACER_H

#include <cstdint>
#include <vector>

#include "reject/sight_map.h"
#include "reject/sight_table.h"

class SightTracer {
 public:
  SightTracer(const SightMap &map, SightTable &table);

  // Marks in the table the sectors that see each other over a stretch,
  // between two walls, of a line beside the line through points u and w,
  // the stretch reaching from beside u to beside w. True when it marked a
  // pair not marked before.
  bool TraceThrough(int u, int w);

 private:
  struct Fraction {
    __int128 n, d;  // d > 0
  };
  struct Event {
    Fraction t;     // where on the line, as u + t·(w − u)
    int64_t a, b;   // around a point: the order of the crossing, a / b
    int line;
  };
  struct Ray {
    int point;       // which point on the line (place in online_)
    int side;        // +1 left of the line, −1 right
    int64_t a, b;    // the crossing's order beside the point, a / b
    int line;
  };
  struct Flat {
    int first, last;  // points on the line at its ends (places in online_)
    int line;
  };

  void Trace(int u, int w);
  bool Gather(int u, int w);
  bool TakeLine(const SightCellLine &taken, int64_t sa, int64_t sb);
  void NoteMet();
  void NoteSector(int sector);
  bool InRange(__int128 n, __int128 d) const;
  void Classify();
  bool NothingNew();
  void AddRay(int point, int64_t a, int64_t s, int line);
  void TracePattern(int pivot, int sign);
  static int CompareEvents(const Event &x, const Event &y);
  void Sweep();
  void MarkStretch();

  const SightMap &map_;
  SightTable &table_;

  // The line of this trace.
  int64_t px_ = 0, py_ = 0, dx_ = 0, dy_ = 0, dd_ = 0;
  Fraction before_{}, after_{};  // nearest wall crossings before u and after w
  bool has_before_ = false, has_after_ = false;

  std::vector<int> line_marks_;  // per line: the trace that took it
  // The sectors of the portals met within the walls, while they all still
  // see each other (maybe_new_ false).
  std::vector<int> sector_marks_;  // per sector: the trace that noted it
  std::vector<int> noted_;
  bool maybe_new_ = false;
  std::vector<const SightCellLine *> met_;  // taken portals that meet the line
  bool marked_new_ = false;  // a pair was marked since the last check
  bool marked_any_ = false;  // a pair was marked in this trace
  int trace_ = 0;
  std::vector<int> near_;        // lines taken in this trace that meet its line
  std::vector<int64_t> online_;  // where linedef ends on the line are, t·|w − u|²
  std::vector<Event> crossings_;
  std::vector<Ray> rays_;
  std::vector<Flat> flats_;
  std::vector<Event> events_;
  std::vector<int> stretch_;
};

#endif
