/*
 * Runs one level from its map lumps to its new node lumps: read the map, lay out the block grid,
 * make segs, split them into a tree, then finish and write. New lumps are stored only from Finish
 * on, so a cancelled build stores none.
 */
#include "driver/level_build.h"

#include "bsp/make_segs.h"
#include "bsp/node_tree.h"
#include "bsp/seg_blocks.h"
#include "bsp/tree_finishing.h"

// bsp_ is built from level_, so level_ must stay declared before it in the class.
LevelBuild::LevelBuild(const BuildInfo &info, LevelLumps &lumps, Report &report,
                       Progress &progress, int threads, ThreadBudget *budget)
    : info_(info),
      lumps_(lumps),
      report_(report),
      progress_(progress),
      level_(lumps.name()),
      bsp_(level_, report, progress, info.split_factor, info.v1_gl_vertices != 0, threads, budget) {}

int LevelBuild::Run() {
  if (progress_.Cancelled()) return BuildCancelled;
  // Skipping counts as success, so one UDMF level does not read as a failed build.
  if (info_.write_gwa && lumps_.is_text()) {
    report_.Message("\n\nLevel %s is a UDMF level: GWA files hold no nodes for it, skipped\n",
                    level_.name().c_str());
    return BuildSucceeded;
  }

  ReadLevelMap(info_, lumps_, bsp_);
  // MakeSegs needs the grid's area, so the grid comes first.
  SetupBlockGrid(grid_, level_, report_);
  SegBlock *root_block = MakeSegs(bsp_, BlockGridArea(grid_));
  if (bsp_.segs.count() == 0) {
    // FailFatal throws, so the block is given back before it.
    RecycleBlock(bsp_, root_block);
    FailFatal("Level %s has no linedef that can make a seg: nothing to build",
              level_.name().c_str());
  }
  Node *root = nullptr;
  Subsector *root_subsector = nullptr;
  TreeResult result = BuildNodeTree(bsp_, root_block, &root, &root_subsector, 0);
  // Recycled before the result is looked at, which covers the cancelled path too.
  RecycleBlock(bsp_, root_block);
  if (result == TreeResult::Cancelled) return BuildCancelled;
  Finish(root);
  return BuildSucceeded;
}

void LevelBuild::Finish(Node *root) {
  OrderAllSubsectors(bsp_);
  report_.Message("Built %d NODES, %d SSECTORS, %d SEGS, %d VERTEXES\n", bsp_.nodes.count(),
                  bsp_.subsectors.count(), bsp_.segs.count(),
                  level_.normal_vertex_count + level_.gl_vertex_count);
  // Without a root node there are no subtrees to measure, but the lumps are still written.
  if (root) {
    int left = TreeHeight(root->left.child_node);
    int right = TreeHeight(root->right.child_node);
    report_.Message("Heights of left and right subtrees = (%d,%d)\n", left, right);
  }
  WriteLumps(root);
}

// Empty bytes still create the lump: extended nodes rely on this for their empty SEGS and
// SSECTORS.
void LevelBuild::StoreLevelLump(const char *name, const std::vector<uint8_t> &bytes) {
  Lump *lump = lumps_.NewLevelLump(name);
  if (!bytes.empty()) AddToLump(lump, bytes.data(), bytes.size());
}

void LevelBuild::StoreGLLump(const char *name, const std::vector<uint8_t> &bytes) {
  Lump *lump = lumps_.NewGLLump(name);
  if (!bytes.empty()) AddToLump(lump, bytes.data(), bytes.size());
}
