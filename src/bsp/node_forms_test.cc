/*
 * Checks the choice of form at its edges: counts exactly at their limits stay classic, and one
 * more in a single field forces an extended form with the exact reason text. Each case grows one
 * field of otherwise fitting counts, so the reason can come only from that field. Forms that were
 * asked for must give an empty message.
 */
#include "bsp/node_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Values are positional, in the order the struct declares its fields; reordering those fields
// would put limits in the wrong places without a compile error.
NormalNodeCounts Fitting() { return NormalNodeCounts{65535, 65535, 32767, 32767, false}; }
GLNodeCounts FittingGL() { return GLNodeCounts{32767, 32767, 65535, 32767, 32767}; }

TEST(NodeForms, NormalNodesStayClassicUpToEachLimitAndLeaveOnePast) {
  struct Case {
    const char *what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*grow)(NormalNodeCounts &);
    const char *reason;
  } cases[] = {
      {"vertices", [](NormalNodeCounts &c) { c.vertices++; },
       "vertices: 65536, past the limit of 65535"},
      {"segs", [](NormalNodeCounts &c) { c.segs++; }, "segs: 65536, past the limit of 65535"},
      {"subsectors", [](NormalNodeCounts &c) { c.subsectors++; },
       "subsectors: 32768, past the limit of 32767"},
      {"nodes", [](NormalNodeCounts &c) { c.nodes++; }, "nodes: 32768, past the limit of 32767"},
      {"magic", [](NormalNodeCounts &c) { c.looks_extended = true; },
       "the first node would read as an extended form's magic"},
  };
  EXPECT_EQ(ChooseNormalNodeForm(Fitting(), false, false).form, NormalNodeForm::Classic);
  // Compression alone does not leave the classic form; it only picks between the two extended
  // ones.
  EXPECT_EQ(ChooseNormalNodeForm(Fitting(), false, true).form, NormalNodeForm::Classic);
  for (const Case &c : cases) {
    // A fresh copy for each case keeps one case's growth out of the next.
    NormalNodeCounts counts = Fitting();
    c.grow(counts);
    NormalNodeChoice choice = ChooseNormalNodeForm(counts, false, false);
    EXPECT_EQ(choice.form, NormalNodeForm::Xnod) << c.what;
    EXPECT_EQ(choice.reason, c.reason) << c.what;
    EXPECT_EQ(NormalNodeFormMessage(choice),
              std::string("Normal nodes written as XNOD (") + c.reason + ").\n")
        << c.what;
    EXPECT_EQ(ChooseNormalNodeForm(counts, false, true).form, NormalNodeForm::Znod) << c.what;
  }
}

TEST(NodeForms, ExtendedNormalNodesWhenAskedSayNothing) {
  // Zero counts fit everywhere, so only the request can have led to XNOD.
  NormalNodeChoice xnod = ChooseNormalNodeForm(NormalNodeCounts{}, true, false);
  EXPECT_EQ(xnod.form, NormalNodeForm::Xnod);
  EXPECT_EQ(NormalNodeFormMessage(xnod), "");
  NormalNodeCounts big = Fitting();
  // Past the 65535 limit, this count would give a reason if nothing were asked; the request must
  // clear it.
  big.segs = 100000;
  NormalNodeChoice znod = ChooseNormalNodeForm(big, true, true);
  EXPECT_EQ(znod.form, NormalNodeForm::Znod);
  EXPECT_EQ(NormalNodeFormMessage(znod), "");
}

TEST(NodeForms, GLNodesStayVersion2UpToEachLimitAndLeaveOnePast) {
  struct Case {
    void (*grow)(GLNodeCounts &);
    const char *reason;
  } cases[] = {
      {[](GLNodeCounts &c) { c.gl_vertices++; }, "GL vertices: 32768, past the limit of 32767"},
      {[](GLNodeCounts &c) { c.highest_normal_vertex++; },
       "highest vertex number: 32768, past the limit of 32767"},
      {[](GLNodeCounts &c) { c.segs++; }, "GL segs: 65536, past the limit of 65535"},
      {[](GLNodeCounts &c) { c.subsectors++; }, "GL subsectors: 32768, past the limit of 32767"},
      {[](GLNodeCounts &c) { c.nodes++; }, "GL nodes: 32768, past the limit of 32767"},
  };
  EXPECT_EQ(ChooseGLNodeForm(FittingGL(), false, false).form, GLNodeForm::V2);
  EXPECT_EQ(ChooseGLNodeForm(FittingGL(), false, true).form, GLNodeForm::V1);
  for (const Case &c : cases) {
    GLNodeCounts counts = FittingGL();
    c.grow(counts);
    // Asking for version 1 must not hold back version 5 once a count no longer fits.
    for (bool v1 : {false, true}) {
      GLNodeChoice choice = ChooseGLNodeForm(counts, false, v1);
      EXPECT_EQ(choice.form, GLNodeForm::V5) << c.reason;
      EXPECT_EQ(GLNodeFormMessage(choice),
                std::string("GL nodes written as version 5 (") + c.reason + ").\n");
    }
  }
  // Here too the counts fit, so the version comes from the request and no reason is kept.
  GLNodeChoice asked = ChooseGLNodeForm(GLNodeCounts{}, true, false);
  EXPECT_EQ(asked.form, GLNodeForm::V5);
  EXPECT_EQ(GLNodeFormMessage(asked), "");
}

}  // namespace
