// GL nodes in the extended forms of the text-map engines, for ZNODES:
// "XGLN" (16-bit linedef numbers), "XGL2" (32-bit linedef numbers) and
// "XGL3" (partitions in 16.16 fixed point), or their zlib-compressed
// "Z..." twins. Subsectors are closed loops: a seg's end is the start of
// the next seg of its subsector, so only starts are stored.
#ifndef TARVIK_BSP_ZDOOM_GL_WRITER_H
#define TARVIK_BSP_ZDOOM_GL_WRITER_H

#include "bsp/bsp_build.h"

#include <cstdint>
#include <vector>

#include "bsp/bsp_records.h"

enum class ZdoomGLForm { Xgln, Xgl2, Xgl3 };

// XGL3 when a partition lies on a map line with an end off whole numbers
// (the 16-bit forms would move it), else XGLN while
// linedef numbers leave 0xFFFF free for minisegs, else XGL2.
ZdoomGLForm ChooseZdoomGLForm(const std::vector<Node *> &order, int linedef_count);

// The four-byte magic: "XGLN", "XGL2", "XGL3", or with compress "ZGLN"...
const char *ZdoomGLMagic(ZdoomGLForm form, bool compress);

// The body behind the magic. GL vertices are numbered after the map's
// map_vertices own vertices.
std::vector<uint8_t> ZdoomGLBody(BspBuild &bsp, ZdoomGLForm form, const std::vector<Node *> &order,
                                 int map_vertices);

// The whole lump: magic, then the body, compressed when asked.
std::vector<uint8_t> ZdoomGLLump(BspBuild &bsp, const std::vector<Node *> &order, int map_vertices,
                                 int linedef_count, bool compress);

#endif
