#include "driver/level_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "base/merge_sort.h"
#include "base/thread_budget.h"
#include "driver/level_build.h"
#include "wad/level_lumps.h"

namespace {

// How often the calling thread wakes to tick the host and move the bars.
constexpr std::chrono::milliseconds TICK_INTERVAL{50};

constexpr size_t NO_LEVEL = static_cast<size_t>(-1);

// What the workers share with the calling thread.
struct Shared {
  std::mutex mutex;
  std::condition_variable level_done;
  // Levels after this one give up: a level failed, and the build ends with
  // it as the one-thread build would.
  std::atomic<size_t> last_level{NO_LEVEL};

  void StopAfter(size_t k) {
    size_t last = last_level.load();
    while (k < last && !last_level.compare_exchange_weak(last, k)) {
    }
  }
  bool Stopped(size_t k) const { return k > last_level.load(); }
};

// A level's progress as its worker leaves it: read by the calling thread.
class LevelProgress : public Progress {
 public:
  LevelProgress(const BuildComms &comms, const Shared &shared, size_t index)
      : comms_(comms), shared_(shared), index_(index) {}

  void Tick() override {}

  void LevelHeading(const std::string &heading) override {
    std::lock_guard<std::mutex> lock(text_mutex_);
    heading_ = heading;
  }
  bool Cancelled() override {
    return comms_.cancel_requested.load() != 0 || shared_.Stopped(index_);
  }
  void LevelSteps(int steps) override { steps_.fetch_add(steps); }

  int steps() const { return steps_.load(); }
  std::string heading() {
    std::lock_guard<std::mutex> lock(text_mutex_);
    return heading_;
  }

 private:
  const BuildComms &comms_;
  const Shared &shared_;
  const size_t index_;
  std::atomic<int> steps_{0};
  std::mutex text_mutex_;
  std::string heading_;
};

// One level: what its worker leaves for the calling thread.
struct LevelSlot {
  LevelSlot(Lump &marker, const BuildInfo &info, const BuildComms &comms, const Shared &shared,
            size_t index)
      : lumps(marker), report(info.show_minor_warnings != 0), progress(comms, shared, index) {}

  LevelLumps lumps;
  HeldReport report;
  LevelProgress progress;
  bool done = false;  // guarded by Shared::mutex
  int result = BuildSucceeded;
  std::exception_ptr error;
};

// Runs one level's build, keeping any failure for the calling thread.
void BuildSlot(const BuildInfo &info, LevelSlot &slot, int threads, ThreadBudget &budget) {
  try {
    LevelBuild build(info, slot.lumps, slot.report, slot.progress, threads, &budget);
    slot.result = build.Run();
  } catch (const FatalError &) {
    slot.error = std::current_exception();
  } catch (const std::bad_alloc &) {
    slot.error = std::make_exception_ptr(FatalError(FATAL_FRAME, "Out of memory"));
  } catch (const std::exception &error) {
    slot.error = std::make_exception_ptr(FatalError(INTERNAL_FRAME, error.what()));
  }
}

class Workers {
 public:
  Workers(const BuildInfo &info, const BuildComms &comms, const std::vector<Lump *> &markers,
          int workers, int threads)
      : info_(info), threads_of_run_(threads), budget_(threads - workers) {
    for (Lump *marker : markers)
      slots_.push_back(
          std::make_unique<LevelSlot>(*marker, info, comms, shared_, slots_.size()));
    // The biggest levels first: the last to finish are then small ones, and
    // the workers end nearly together. Texts and lumps still go out in
    // level order; equal sizes keep that order.
    for (size_t k = 0; k < slots_.size(); k++) start_order_.push_back(k);
    MergeSort(start_order_, [&](size_t a, size_t b) {
      const int64_t size_a = SizeOf(*slots_[a]), size_b = SizeOf(*slots_[b]);
      return size_a > size_b ? -1 : size_a < size_b ? 1 : 0;
    });
  }
  ~Workers() { Join(); }

  void Start(int threads) {
    for (int i = 0; i < threads; i++) threads_.emplace_back([this] { Work(); });
  }

  // Stops the workers (a level being built gives up), and waits for them.
  void Join() {
    shared_.StopAfter(0);
    for (std::thread &thread : threads_) thread.join();
    threads_.clear();
  }

  // Waits for level k, ticking the host and showing its progress meanwhile.
  void WaitFor(size_t k, HostProgress &progress) {
    LevelSlot &slot = *slots_[k];
    std::string shown;
    std::unique_lock<std::mutex> lock(shared_.mutex);
    for (;;) {
      const bool done = slot.done;
      lock.unlock();
      std::string heading = slot.progress.heading();
      if (heading != shown) progress.BarText(1, shown = heading);
      progress.ShowLevelAt(std::min(slot.progress.steps(), 100));
      if (done) return;
      progress.Tick();
      lock.lock();
      shared_.level_done.wait_for(lock, TICK_INTERVAL, [&] { return slot.done; });
    }
  }

  LevelSlot &slot(size_t k) { return *slots_[k]; }

 private:
  // How much building a level takes, roughly: the size of its lines.
  static int64_t SizeOf(LevelSlot &slot) {
    for (const char *name : {"LINEDEFS", "TEXTMAP"})
      if (const Lump *lump = slot.lumps.Find(name)) return lump->length;
    return 0;
  }

  void Work() {
    for (;;) {
      const size_t n = next_.fetch_add(1);
      if (n >= slots_.size()) {
        budget_.Give(1);
        return;
      }
      const size_t k = start_order_[n];
      if (shared_.Stopped(k)) continue;
      BuildSlot(info_, *slots_[k], threads_of_run_, budget_);
      if (slots_[k]->error) shared_.StopAfter(k);
      {
        std::lock_guard<std::mutex> lock(shared_.mutex);
        slots_[k]->done = true;
      }
      shared_.level_done.notify_all();
    }
  }

  const BuildInfo &info_;
  const int threads_of_run_;
  ThreadBudget budget_;
  Shared shared_;
  std::vector<std::unique_ptr<LevelSlot>> slots_;
  std::vector<size_t> start_order_;  // level numbers, biggest first
  std::atomic<size_t> next_{0};      // the next place in start_order_
  std::vector<std::thread> threads_;
};

}  // namespace

int BuildLevelsOnWorkers(const BuildInfo &info, const BuildComms &comms, WadFile &wad,
                         const std::vector<Lump *> &markers, HostReport &report,
                         HostProgress &progress, int worker_count, int threads) {
  Workers workers(info, comms, markers, worker_count, threads);
  workers.Start(worker_count);
  for (size_t k = 0; k < markers.size(); k++) {
    progress.BeginLevel();
    workers.WaitFor(k, progress);
    LevelSlot &slot = workers.slot(k);
    slot.report.ReleaseTo(report);
    if (slot.error) {
      workers.Join();
      std::rethrow_exception(slot.error);
    }
    if (slot.result != BuildSucceeded) {
      workers.Join();
      return slot.result;
    }
    slot.lumps.PlaceGLMarker(wad.directory);
    progress.EndLevel();
    // Levels built already are not waited for once the host asks to stop.
    if (progress.Cancelled() && k + 1 < markers.size()) {
      workers.Join();
      return BuildCancelled;
    }
  }
  workers.Join();
  return BuildSucceeded;
}
