/*
 * Runs a whole build from one call: checks the arguments, loads the WAD, builds its levels one
 * after the other and saves the result. RunBuild sets the run references and calls RunSteps, which
 * opens the display and lets BuildAllLevels call BuildLevel for each level AdvanceLevel moves to.
 * The settings, the current level, the pools and the WAD are shared state reached through free
 * functions, so one run has to end before the next begins. Ordinary failures come back as return
 * codes, while fatal errors arrive as exceptions that RunBuild turns into BuildFailed.
 */
#include "build/build_driver.h"

#include <exception>
#include <new>

#include "blockmap/blockmap.h"
#include "bsp/make_segs.h"
#include "bsp/node_tree.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_division.h"
#include "bsp/tree_finishing.h"
#include "base/report.h"
#include "build/tarvik.h"
#include "level/level.h"
#include "build/level_sequence.h"
#include "wad/level_lumps.h"
#include "wad/progress_display.h"
#include "wad/wad_reader.h"
#include "wad/wad_writer.h"

int level_progress = 0;
int file_progress_base = 0;

// With one level finished and the second at 57, bar 2 shows 10 + 57 / 10 = 15.
void ShowLevelProgress() {
  DisplayBarValue(1, level_progress);
  DisplayBarValue(2, file_progress_base + level_progress / 10);
}

namespace {

// Frees the level and the pools however the level's build ended.
struct LevelRelease {
  ~LevelRelease() {
    ReleaseLevel();
    ReleaseCutPool();
    ReleaseBlockPool();
  }
};

void FinishLevel(Node *root) {
  const Level &level = CurrentLevel();
  OrderAllSubsectors();
  ShowMessage("Built %d NODES, %d SSECTORS, %d SEGS, %d VERTEXES\n", level.nodes.count(),
              level.subsectors.count(), level.segs.count(),
              level.normal_vertex_count + level.gl_vertex_count);
  // A level of one subsector has no root node, and so no subtree heights to show.
  if (root) {
    int left = TreeHeight(root->left.child_node);
    int right = TreeHeight(root->right.child_node);
    ShowMessage("Heights of left and right subtrees = (%d,%d)\n", left, right);
  }
  WriteLevel(root);
}

void OpenBuildDisplay(const BuildInfo &info) {
  DisplayBegin(DisplayTwoBars);
  DisplayTitle("Tarvik Build Progress");
  DisplayBarText(2, FormatText("File: %s", info.input_path.c_str()));
  // Each level is worth 10 steps, so three levels give a limit of 30.
  DisplayBarLimit(2, 10 * LevelCount());
  DisplayBarValue(2, 0);
  file_progress_base = 0;
}

int BuildLevel() {
  if (CancelRequested()) return BuildCancelled;
  DisplayBarLimit(1, 100);
  DisplayBarValue(1, 0);
  level_progress = 0;

  if (Settings().write_gwa && LevelIsText()) {
    ShowMessage("\n\nLevel %s is a UDMF level: GWA files hold no nodes for it, skipped\n",
                GetLevelName().c_str());
    // Counts as success, so BuildAllLevels goes on to the next level. Nothing has been read yet,
    // so there is nothing to release.
    return BuildSucceeded;
  }

  // Declared before ReadLevel, so that a return or an exception from here on frees what the level
  // holds.
  LevelRelease release;
  ReadLevel();
  SetupBlockGrid();
  SegBlock *root_block = MakeSegs();
  if (CurrentLevel().segs.count() == 0) {
    // FailFatal leaves by an exception, so the block is handed back before the call.
    RecycleBlock(root_block);
    FailFatal("Level %s has no linedef that can make a seg: nothing to build",
              GetLevelName().c_str());
  }
  Node *root = nullptr;
  Subsector *root_subsector = nullptr;
  int result = BuildNodeTree(root_block, &root, &root_subsector, 0);
  RecycleBlock(root_block);
  // After a cancel the tree is incomplete, so no lumps are written from it.
  if (result == BuildSucceeded) FinishLevel(root);
  return result;
}

// Releases every piece of per-run state (level, pools, WAD). Used when a run
// ends early, so the next run starts fresh.
void ReleaseRunState() {
  ReleaseLevel();
  ReleaseCutPool();
  ReleaseBlockPool();
  ReleaseWads();  // also removes an output file that was not completed
}

int BuildAllLevels() {
  int result = BuildSucceeded;
  while (AdvanceLevel()) {
    result = BuildLevel();
    // The first level that does not succeed ends the loop, and its code becomes the result of the
    // run, which keeps RunSteps from saving.
    if (result != BuildSucceeded) break;
    file_progress_base += 10;
    DisplayBarValue(2, file_progress_base);
  }
  return result;
}

int RunSteps(const BuildInfo &info) {
  // Both argument checks come before LoadWad, so a refused run has no WAD to release.
  if (info.input_path.empty() || info.output_path.empty()) {
    Comms().error_text = "INTERNAL ERROR: Missing in/out filename !";
    return BuildArgsRejected;
  }
  if (info.skip_normal_nodes && info.skip_gl_nodes) {
    Comms().error_text = "-nonormal and -nogl specified: nothing to do !";
    return BuildArgsRejected;
  }
  if (info.output_name_derived)
    ShowMessage("* No output file specified. Using: %s\n\n", info.output_path.c_str());
  if (info.same_file) ShowMessage("* Output file is same as input file. Using -loadall\n\n");

  int result = LoadWad(info.input_path.c_str());
  if (result != BuildSucceeded) return result;
  if (LevelCount() == 0) {
    ReleaseWads();
    Comms().error_text = "No levels found in wad !";
    return BuildFailed;
  }
  ShowMessage("\nCreating nodes using tunable factor of %d\n", info.split_factor);

  OpenBuildDisplay(info);
  result = BuildAllLevels();
  DisplayEnd();
  // After a failed or cancelled level nothing is written, not even created.
  if (result == BuildSucceeded) result = SaveWad(info.output_path.c_str());
  ReleaseWads();
  ShowMessage("\nTotal serious warnings: %d\n", serious_warnings);
  ShowMessage("Total minor warnings: %d\n", minor_warnings);
  return result;
}

// A fatal error unwound the run: nothing of it may survive into the next.
int AbandonRun(const std::string &text) {
  // If the error came from inside BuildLevel, LevelRelease has already freed the level and the
  // pools, so these release functions must accept a second call.
  ReleaseRunState();
  // Stored while the run references still stand, since they lead to the caller's comms.
  Comms().error_text = text;
  ClearRunReferences();
  return BuildFailed;
}

}  // namespace

// The references are set before anything else because the steps reach the settings and comms
// through them. They point at the caller's objects, so they are cleared before returning.
int RunBuild(const BuildInfo &info, const BuildFuncs &funcs, BuildComms &comms) {
  SetRunReferences(&info, &funcs, &comms);
  serious_warnings = 0;
  minor_warnings = 0;
  comms.cancel_requested = 0;
  try {
    int result = RunSteps(info);
    ClearRunReferences();
    return result;
  } catch (const FatalError &error) {
    return AbandonRun(error.what());
  } catch (const std::bad_alloc &) {
    // Report it the way every other fatal condition is reported.
    try {
      // An exception thrown inside a handler is not caught by the catch clauses beside it, so this
      // call needs a try of its own.
      FailFatal("Out of memory");
    } catch (const FatalError &error) {
      return AbandonRun(error.what());
    }
  } catch (const std::exception &error) {
    // Anything else the standard library throws is a broken invariant.
    try {
      // The text is passed as an argument, so a percent sign in it is not read as a format.
      FailInternal("%s", error.what());
    } catch (const FatalError &fatal) {
      return AbandonRun(fatal.what());
    }
  }
}
