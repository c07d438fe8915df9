/*
 * Compares a level's counts with what the classic fields can hold and picks the form to write,
 * keeping the first limit passed as the reason. Both choosers put their counts in a table and hand
 * it to FirstPassed, where an empty result means that all of them fit. The message functions turn
 * a kept reason into one line, so a form that was merely asked for is written without a message.
 */
#include "bsp/node_forms.h"

#include "base/report.h"

namespace {

// Vertex and seg numbers are read unsigned by the limit-removing engines;
// bit 15 of a child marks a subsector, so subsectors and nodes keep 15 bits.
constexpr int kClassicVertices = 65535;
constexpr int kClassicSegs = 65535;
constexpr int kClassicChildren = 32767;
// Bit 15 of a GL_SEGS vertex number marks a GL vertex.
constexpr int kV2Vertices = 32767;
constexpr int kV2Segs = 65535;

// The first count past its limit, named; empty when all fit.
struct Limit {
  const char *what;
  int count;
  int limit;
};

// Limits are inclusive, and table order decides which is named: 70000 vertices with 40000 nodes
// report only the vertices.
template <size_t N>
std::string FirstPassed(const Limit (&limits)[N]) {
  for (const Limit &limit : limits)
    if (limit.count > limit.limit)
      return FormatText("%s: %d, past the limit of %d", limit.what, limit.count, limit.limit);
  return std::string();
}

}  // namespace

NormalNodeChoice ChooseNormalNodeForm(const NormalNodeCounts &counts, bool extended_asked,
                                      bool compress) {
  const Limit limits[] = {
      {"vertices", counts.vertices, kClassicVertices},
      {"segs", counts.segs, kClassicSegs},
      {"subsectors", counts.subsectors, kClassicChildren},
      {"nodes", counts.nodes, kClassicChildren},
  };
  NormalNodeChoice choice;
  choice.reason = FirstPassed(limits);
  // A passed limit takes precedence; the magic clash is named only when every count fits.
  if (choice.reason.empty() && counts.looks_extended)
    choice.reason = "the first node would read as an extended form's magic";
  // A request silences the message even for counts past a limit.
  if (extended_asked) choice.reason.clear();
  if (choice.reason.empty() && !extended_asked) return choice;
  choice.form = compress ? NormalNodeForm::Znod : NormalNodeForm::Xnod;
  return choice;
}

GLNodeChoice ChooseGLNodeForm(const GLNodeCounts &counts, bool v5_asked, bool v1_asked) {
  const Limit limits[] = {
      {"GL vertices", counts.gl_vertices, kV2Vertices},
      {"highest vertex number", counts.highest_normal_vertex, kV2Vertices},
      {"GL segs", counts.segs, kV2Segs},
      {"GL subsectors", counts.subsectors, kClassicChildren},
      {"GL nodes", counts.nodes, kClassicChildren},
  };
  GLNodeChoice choice;
  // The version 1 request holds only while everything fits: 65536 GL segs give V5 either way.
  choice.form = v1_asked ? GLNodeForm::V1 : GLNodeForm::V2;
  if (v5_asked) {
    choice.form = GLNodeForm::V5;
    // Returns before the limits are looked at, which leaves the reason empty.
    return choice;
  }
  choice.reason = FirstPassed(limits);
  if (!choice.reason.empty()) choice.form = GLNodeForm::V5;
  return choice;
}

const char *NormalNodeFormName(NormalNodeForm form) {
  switch (form) {
    case NormalNodeForm::Xnod: return "XNOD";
    case NormalNodeForm::Znod: return "ZNOD";
    case NormalNodeForm::Classic: break;
  }
  // Placed after the switch so that every path returns a name.
  return "classic";
}

std::string NormalNodeFormMessage(const NormalNodeChoice &choice) {
  if (choice.reason.empty()) return std::string();
  return FormatText("Normal nodes written as %s (%s).\n", NormalNodeFormName(choice.form),
                    choice.reason.c_str());
}

std::string GLNodeFormMessage(const GLNodeChoice &choice) {
  if (choice.reason.empty()) return std::string();
  return FormatText("GL nodes written as version 5 (%s).\n", choice.reason.c_str());
}
