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

// Waits until done() holds: a short spin first, since tasks come in quick
// succession and waking a sleeping thread costs more than most. The
// sleeper says so before it looks again under the mutex, and the waker
// sets what it waits for before it looks at `sleeping`: one of the two
// sees the other.
template <typename Done>
void Await(std::mutex &mutex, std::condition_variable &wake, std::atomic<bool> &sleeping, Done done) {
  for (int spin = 0; spin < SPINS_BEFORE_SLEEP; spin++) {
    if (done()) return;
    Pause();
  }
  std::unique_lock<std::mutex> lock(mutex);
  sleeping = true;
  wake.wait(lock, done);
  sleeping = false;
}

}  // namespace

ThreadCrew::~ThreadCrew() {
  closing_ = true;
  for (const std::unique_ptr<Member> &member : members_) Wake(*member);
  for (const std::unique_ptr<Member> &member : members_) member->thread.join();
}

void ThreadCrew::Wake(Member &member) {
  if (!member.sleeping) return;
  std::lock_guard<std::mutex> lock(member.mutex);
  member.wake.notify_one();
}

void ThreadCrew::Run(int parts, const std::function<void(int)> &part) {
  if (parts > size_) parts = size_;
  if (parts <= 1) {
    if (parts == 1) part(0);
    return;
  }
  while (static_cast<int>(members_.size()) < parts - 1) {
    members_.push_back(std::make_unique<Member>());
    Member &member = *members_.back();
    const int member_part = static_cast<int>(members_.size());
    member.thread = std::thread([this, &member, member_part] { Serve(member, member_part); });
  }
  task_ = &part;
  busy_ = parts - 1;
  task_number_++;
  // Publishes the task: a member reads task_ after seeing its number.
  for (int k = 0; k < parts - 1; k++) {
    members_[static_cast<size_t>(k)]->task = task_number_;
    Wake(*members_[static_cast<size_t>(k)]);
  }
  RunPart(0);
  Await(mutex_, done_, caller_sleeping_, [this] { return busy_ == 0; });
  task_ = nullptr;
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void ThreadCrew::RunPart(int part) {
  try {
    (*task_)(part);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Part 0's exception wins, whenever it came: it is what a run on one
    // thread would have thrown first.
    if (!failure_ || part == 0) failure_ = std::current_exception();
  }
}

void ThreadCrew::Serve(Member &member, int part) {
  uint64_t done = 0;
  for (;;) {
    Await(member.mutex, member.wake, member.sleeping,
          [&] { return closing_ || member.task != done; });
    if (closing_) return;
    done = member.task;
    RunPart(part);
    if (--busy_ == 0 && caller_sleeping_) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_all();
    }
  }
}
