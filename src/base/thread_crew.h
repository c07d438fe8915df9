// A few threads kept for the life of one job, given many short tasks in
// turn: starting threads for every task would cost more than the task.
//
//   ThreadCrew crew(3);                          // the caller and two more
//   crew.Run(3, [&](int part) { Work(part); });  // returns when all are done
//
// A task of fewer parts than the crew wakes only the members it uses: on a
// machine of many cores, a crew sized for the biggest step must not make
// every small step pay for waking threads that have nothing to do.
#ifndef TARVIK_BASE_THREAD_CREW_H
#define TARVIK_BASE_THREAD_CREW_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ThreadCrew {
 public:
  // size: threads a task may run on, the caller's included; the others
  // are started on the first Run that needs them.
  explicit ThreadCrew(int size) : size_(size < 1 ? 1 : size) {}
  ThreadCrew(const ThreadCrew &) = delete;
  ThreadCrew &operator=(const ThreadCrew &) = delete;
  ~ThreadCrew();

  int size() const { return size_; }

  // Calls part(0) … part(parts - 1), each once, part 0 on the calling
  // thread, and returns when every call has returned. parts is at most
  // size(). A part that throws lets the others finish; then Run throws
  // the first exception caught (part 0's when it threw), so nothing
  // unwinds while a member still runs the task.
  void Run(int parts, const std::function<void(int)> &part);

 private:
  // One thread of the crew and its own wake, so that a task wakes only
  // the members it gives a part to.
  struct Member {
    std::atomic<uint64_t> task{0};  // the number of the last task given to it
    std::atomic<bool> sleeping{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
  };

  void Serve(Member &member, int part);
  // Runs one part, keeping what it throws for Run.
  void RunPart(int part);
  void Wake(Member &member);

  const int size_;
  std::vector<std::unique_ptr<Member>> members_;  // member k runs part k + 1
  const std::function<void(int)> *task_ = nullptr;
  uint64_t task_number_ = 0;  // the caller's count of tasks given out
  std::atomic<int> busy_{0};  // members still on the current task
  std::atomic<bool> closing_{false};
  // The caller's own wait for the members, when it outlasts the spin.
  std::mutex mutex_;
  std::condition_variable done_;
  std::atomic<bool> caller_sleeping_{false};
  std::exception_ptr failure_;  // the task's first exception, under mutex_
};

#endif
