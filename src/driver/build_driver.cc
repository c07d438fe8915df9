// RunBuild: one run from the input WAD to the output, with everything the
// run holds in objects of its own.
#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "base/cpu_count.h"
#include "base/report.h"
#include "base/thread_budget.h"
#include "driver/host_link.h"
#include "driver/level_build.h"
#include "driver/level_workers.h"
#include <tarvik/tarvik.h>
#include "wad/level_lumps.h"
#include "wad/level_selection.h"
#include "wad/wad_reader.h"
#include "wad/wad_writer.h"

namespace {

// The run: the settings and host it was given, and what it holds.
struct Run {
  Run(const BuildInfo &info, const BuildFuncs &funcs, BuildComms &comms)
      : info(info), comms(comms), report(funcs, info.show_minor_warnings != 0),
        progress(funcs, comms) {}

  const BuildInfo &info;
  BuildComms &comms;
  HostReport report;
  HostProgress progress;
  WadFile wad;
};

int ThreadCount(const BuildInfo &info) {
  if (info.threads > 0) return info.threads;
  return UsableCpuCount();
}

// The levels one after the other, on this thread; the parallel steps of
// each level on all the threads.
int BuildLevelsInTurn(Run &run, const std::vector<Lump *> &markers, int threads) {
  ThreadBudget budget(threads - 1);
  for (Lump *marker : markers) {
    run.progress.BeginLevel();
    LevelLumps lumps(*marker);
    int result = BuildSucceeded;
    {
      LevelBuild build(run.info, lumps, run.report, run.progress, threads, &budget);
      result = build.Run();
    }
    if (result != BuildSucceeded) return result;
    lumps.PlaceGLMarker(run.wad.directory);
    run.progress.EndLevel();
  }
  return BuildSucceeded;
}

int BuildAllLevels(Run &run) {
  std::vector<Lump *> markers = LevelMarkers(run.wad);
  run.progress.BeginFile(run.info.input_path, static_cast<int>(markers.size()));
  // Levels on as many workers as there are threads; the threads no worker
  // holds (a WAD of fewer levels, or workers out of levels) go to the
  // parallel steps of the levels still being built.
  const int threads = ThreadCount(run.info);
  const int workers = static_cast<int>(std::min<size_t>(threads, markers.size()));
  int result = workers <= 1 ? BuildLevelsInTurn(run, markers, threads)
                            : BuildLevelsOnWorkers(run.info, run.comms, run.wad, markers,
                                                   run.report, run.progress, workers, threads);
  run.progress.End();
  return result;
}

// A pattern of -maps that picks no level is a mistake worth stopping for,
// before anything is built or written.
bool EveryPatternMatches(Run &run, const std::vector<std::string> &patterns) {
  for (const std::string &pattern : patterns) {
    const auto &names = run.wad.level_names;
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string &name) { return LevelNameMatches(pattern, name); })) {
      run.comms.error_text = "No level matches " + pattern;
      return false;
    }
  }
  return true;
}

int RunSteps(Run &run) {
  const BuildInfo &info = run.info;
  if (info.input_path.empty() || info.output_path.empty()) {
    run.comms.error_text = "INTERNAL ERROR: Missing in/out filename !";
    return BuildArgsRejected;
  }
  if (info.skip_normal_nodes && info.skip_gl_nodes) {
    run.comms.error_text = "-nonormal and -nogl specified: nothing to do !";
    return BuildArgsRejected;
  }
  if (info.output_name_derived)
    run.report.Message("* No output file specified. Using: %s\n\n", info.output_path.c_str());
  if (info.same_file) run.report.Message("* Output file is same as input file. Using -loadall\n\n");

  WadReadOptions options;
  options.load_everything = info.load_everything != 0;
  options.write_gwa = info.write_gwa != 0;
  options.level_patterns = SplitLevelPatterns(info.level_patterns);
  if (!LoadWad(run.wad, info.input_path.c_str(), options, run.report, run.progress,
               &run.comms.error_text))
    return BuildReadFailed;
  if (!EveryPatternMatches(run, options.level_patterns)) return BuildFailed;
  if (LevelCount(run.wad) == 0) {
    run.comms.error_text = "No levels found in wad !";
    return BuildFailed;
  }
  run.report.Message("\nCreating nodes using tunable factor of %d\n", info.split_factor);

  int result = BuildAllLevels(run);
  // After a failed or cancelled level nothing is written, not even created.
  if (result == BuildSucceeded &&
      !SaveWad(run.wad, info.output_path.c_str(), run.report, run.progress, &run.comms.error_text))
    result = BuildWriteFailed;
  ReleaseWad(run.wad);
  run.report.Message("\nTotal serious warnings: %d\n", run.report.serious_warnings());
  run.report.Message("Total minor warnings: %d\n", run.report.minor_warnings());
  return result;
}

// A fatal error ended the run: its state is released first (an output
// begun is removed), then the host is told, as its report_fatal may end
// the process.
int AbandonRun(Run &run, const FatalError &error) {
  ReleaseWad(run.wad);
  run.comms.error_text = error.what();
  run.report.Fatal(error);
  return BuildFailed;
}

}  // namespace

// A cancel the host sent before the call stands: the run stops at the
// first level and writes nothing.
int RunBuild(const BuildInfo &info, const BuildFuncs &funcs, BuildComms &comms) {
  Run run(info, funcs, comms);
  try {
    return RunSteps(run);
  } catch (const FatalError &error) {
    return AbandonRun(run, error);
  } catch (const std::bad_alloc &) {
    // Reported the way every other fatal condition is reported.
    return AbandonRun(run, FatalError(FATAL_FRAME, "Out of memory"));
  } catch (const std::exception &error) {
    // Anything else the standard library throws is a broken invariant.
    return AbandonRun(run, FatalError(INTERNAL_FRAME, error.what()));
  }
}
