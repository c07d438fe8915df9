// Which form a level's node lumps take: the classic ones while every number
// fits their fields, the extended ones otherwise or when asked.
#ifndef TARVIK_BSP_NODE_FORMS_H
#define TARVIK_BSP_NODE_FORMS_H

#include <string>

enum class NormalNodeForm { Classic, Xnod, Znod };
enum class GLNodeForm { V1, V2, V5 };

// Numbers the normal node lumps must hold.
struct NormalNodeCounts {
  int vertices = 0;    // every normal vertex, split vertices included
  int segs = 0;
  int subsectors = 0;
  int nodes = 0;
  // The first classic node would begin with the bytes of an extended
  // form's magic, which engines test before anything else.
  bool looks_extended = false;
};

// Numbers the GL node lumps must hold.
struct GLNodeCounts {
  int gl_vertices = 0;
  int highest_normal_vertex = -1;  // highest VERTEXES number a GL seg names
  int segs = 0;
  int subsectors = 0;
  int nodes = 0;
};

struct NormalNodeChoice {
  NormalNodeForm form = NormalNodeForm::Classic;
  std::string reason;  // what forced an extended form; empty when asked or classic
};

struct GLNodeChoice {
  GLNodeForm form = GLNodeForm::V2;
  std::string reason;  // what forced version 5; empty when asked or classic
};

NormalNodeChoice ChooseNormalNodeForm(const NormalNodeCounts &counts, bool extended_asked,
                                      bool compress);
GLNodeChoice ChooseGLNodeForm(const GLNodeCounts &counts, bool v5_asked, bool v1_asked);

const char *NormalNodeFormName(NormalNodeForm form);

// The one-line message for a level whose nodes left the classic forms
// because of a count; empty when nothing was forced.
std::string NormalNodeFormMessage(const NormalNodeChoice &choice);
std::string GLNodeFormMessage(const GLNodeChoice &choice);

#endif
