// A few threads kept for the life of one job, given many short tasks in
// turn: starting threads for every task would cost more than the task.
//
//   ThreadCrew crew(3);                          // the caller and two more
//   crew.Run(3, [&](int part) { Work(part); });  // returns when all are done
#ifndef TARVIK_BASE_THREAD_CREW_H
#define TARVIK_BASE_THREAD_CREW_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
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
  void Serve(int member);
  // Runs one part, keeping what it throws for Run.
  void RunPart(int member);
  // Waits until done() holds: a short spin first, since tasks come in
  // quick succession and waking a sleeping thread costs more than most.
  template <typename Done>
  void Await(Done done);

  const int size_;
  std::vector<std::thread> members_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void(int)> *task_ = nullptr;
  int task_parts_ = 0;
  std::atomic<uint64_t> task_number_{0};  // which task the members are to do
  std::atomic<int> busy_{0};              // members still on the current task
  std::atomic<int> sleepers_{0};          // threads waiting on changed_
  std::atomic<bool> closing_{false};
  std::exception_ptr failure_;  // the task's first exception, under mutex_
};

#endif
