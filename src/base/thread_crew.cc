#include "base/thread_crew.h"

#include <utility>

namespace {

// Looks of a waiting thread before it sleeps: a few microseconds, enough
// for the other parts of a task to finish, short enough not to hold a
// core that other work is waiting for.
constexpr int SPINS_BEFORE_SLEEP = 1024;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

ThreadCrew::~ThreadCrew() {
  closing_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
  }
  changed_.notify_all();
  for (std::thread &member : members_) member.join();
}

template <typename Done>
void ThreadCrew::Await(Done done) {
  for (int spin = 0; spin < SPINS_BEFORE_SLEEP; spin++) {
    if (done()) return;
    Pause();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  sleepers_++;
  changed_.wait(lock, done);
  sleepers_--;
}

void ThreadCrew::Run(int parts, const std::function<void(int)> &part) {
  if (parts > size_) parts = size_;
  if (parts <= 1) {
    if (parts == 1) part(0);
    return;
  }
  // Members are numbered from 1: part 0 is the caller's.
  while (static_cast<int>(members_.size()) < size_ - 1) {
    const int member = static_cast<int>(members_.size()) + 1;
    members_.emplace_back([this, member] { Serve(member); });
  }
  task_ = &part;
  task_parts_ = parts;
  busy_ = size_ - 1;
  task_number_++;  // publishes the task: members read it after seeing this
  if (sleepers_ > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }
  RunPart(0);
  Await([this] { return busy_ == 0; });
  task_ = nullptr;
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void ThreadCrew::RunPart(int member) {
  try {
    (*task_)(member);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Part 0's exception wins, whenever it came: it is what a run on one
    // thread would have thrown first.
    if (!failure_ || member == 0) failure_ = std::current_exception();
  }
}

void ThreadCrew::Serve(int member) {
  uint64_t done = 0;
  for (;;) {
    Await([&] { return closing_ || task_number_ != done; });
    if (closing_) return;
    done = task_number_;
    if (member < task_parts_) RunPart(member);
    if (--busy_ == 0 && sleepers_ > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      changed_.notify_all();
    }
  }
}
