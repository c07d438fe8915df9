/*
 * Runs queued scoring jobs on one worker thread while the build goes on, and hands each back when
 * it is claimed. The mutex guards the slots, the queue and the flags; it is released only while a
 * job is being scored, when the slot's Running state keeps a claim waiting. One condition variable
 * serves both the worker and the claims, so changes are announced with notify_all.
 */
#include "bsp/lookahead_scorer.h"

#include <utility>

LookaheadScorer::~LookaheadScorer() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  // Joined without the mutex, which the worker needs in order to finish its job and see closing_.
  if (thread_.joinable()) thread_.join();
  if (has_thread_ && budget_) budget_->Give(1);
}

bool LookaheadScorer::Ready() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!has_thread_) has_thread_ = !budget_ || budget_->Take(1) == 1;
  return has_thread_;
}

int LookaheadScorer::Post(PartitionSearch::AheadJob job) {
  int number;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    number = static_cast<int>(slots_.size());
    // Slots are held by pointer so that one being scored without the lock stays put when slots_
    // grows.
    slots_.push_back(std::make_unique<Slot>());
    slots_.back()->job = std::move(job);
    queue_.push_back(number);
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Serve(); });
      } catch (...) {
        // No thread to be had: the job is withdrawn when claimed, and the
        // build scores the node itself.
        queue_.clear();
      }
    }
  }
  changed_.notify_all();
  return number;
}

const PartitionSearch::AheadJob *LookaheadScorer::Claim(int number) {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot &slot = *slots_[static_cast<size_t>(number)];
  if (slot.state == State::Queued) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (*it == number) {
        queue_.erase(it);
        break;
      }
    }
    if (score_every_job_) Score(slot, lock);
    // Withdrawing the last queued job can leave the borrowed thread with nothing to do.
    ReleaseWhenIdle();
  }
  changed_.wait(lock, [&] { return slot.state != State::Running; });
  const bool scored = slot.state == State::Scored;
  slot.state = State::Claimed;
  claimed_ = std::move(slot.job);
  slot.job = PartitionSearch::AheadJob{};
  return scored ? &claimed_ : nullptr;
}

void LookaheadScorer::Score(Slot &slot, std::unique_lock<std::mutex> &lock) {
  slot.state = State::Running;
  lock.unlock();
  bool scored = false;
  try {
    scored = PartitionSearch::ChooseAhead(&slot.job, progress_);
  } catch (...) {
    // Out of memory, say: the build chooses in the node's turn.
  }
  lock.lock();
  slot.state = scored ? State::Scored : State::Stopped;
}

void LookaheadScorer::ReleaseWhenIdle() {
  if (!queue_.empty() || serving_ || !has_thread_ || !budget_) return;
  budget_->Give(1);
  has_thread_ = false;
}

void LookaheadScorer::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Without a thread from the budget the worker sleeps even when jobs are queued; they are then
    // left to Claim.
    changed_.wait(lock, [&] { return closing_ || (has_thread_ && !queue_.empty()); });
    if (closing_) return;
    // The oldest job first: the biggest, and the last the build will reach.
    Slot &slot = *slots_[static_cast<size_t>(queue_.front())];
    queue_.pop_front();
    // Keeps a Claim that empties the queue meanwhile from giving back the thread this job is
    // using.
    serving_ = true;
    Score(slot, lock);
    serving_ = false;
    ReleaseWhenIdle();
    changed_.notify_all();
  }
}
