/*
 * Takes one level from its old lumps to its new ones: records, block grid, segs, node tree, then
 * the ordering and writing. Run drives these steps in that order and hands the root of the tree to
 * Finish, and both work on the members level_, bsp_ and grid_. A cancel is reported by the return
 * value, a level that cannot be built by an exception.
 */
#include "build/level_build.h"

#include "bsp/make_segs.h"
#include "bsp/node_tree.h"
#include "bsp/seg_blocks.h"
#include "bsp/tree_finishing.h"
#include "build/level_sequence.h"

// bsp_ is built on level_, so level_ must stay declared before it in the class. info is kept by
// reference and has to outlive the object.
LevelBuild::LevelBuild(const BuildInfo &info, LevelLumps &lumps, Report &report,
                       Progress &progress, int search_threads)
    : info_(info),
      level_(report, progress, &lumps),
      bsp_(level_, info.split_factor, info.v1_gl_vertices != 0) {
  bsp_.search_threads = search_threads;
}

int LevelBuild::Run() {
  if (level_.progress.Cancelled()) return BuildCancelled;
  if (info_.write_gwa && level_.lumps->is_text()) {
    level_.report.Message("\n\nLevel %s is a UDMF level: GWA files hold no nodes for it, skipped\n",
                          level_.name().c_str());
    return BuildSucceeded;
  }

  ReadLevel(info_, bsp_);
  SetupBlockGrid(grid_, level_);
  // The area comes from the grid, so the grid has to be set up first.
  SegBlock *root_block = MakeSegs(bsp_, BlockGridArea(grid_));
  if (level_.segs.count() == 0) {
    RecycleBlock(bsp_, root_block);
    FailFatal("Level %s has no linedef that can make a seg: nothing to build",
              level_.name().c_str());
  }
  Node *root = nullptr;
  Subsector *root_subsector = nullptr;
  TreeResult result = BuildNodeTree(bsp_, root_block, &root, &root_subsector, 0);
  RecycleBlock(bsp_, root_block);
  // After a cancel the tree is incomplete, so Finish is skipped and no lumps are written from it.
  if (result == TreeResult::Cancelled) return BuildCancelled;
  Finish(root);
  return BuildSucceeded;
}

void LevelBuild::Finish(Node *root) {
  OrderAllSubsectors(bsp_);
  level_.report.Message("Built %d NODES, %d SSECTORS, %d SEGS, %d VERTEXES\n",
                        level_.nodes.count(), level_.subsectors.count(), level_.segs.count(),
                        level_.normal_vertex_count + level_.gl_vertex_count);
  if (root) {
    int left = TreeHeight(root->left.child_node);
    int right = TreeHeight(root->right.child_node);
    level_.report.Message("Heights of left and right subtrees = (%d,%d)\n", left, right);
  }
  WriteLevel(info_, bsp_, grid_, root);
}
