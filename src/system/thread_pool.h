// A fixed set of worker threads running submitted tasks in turn.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace tolve {

class ThreadPool {
 public:
  explicit ThreadPool(size_t workers);
  // Waits until every submitted task has finished, whether it returned or threw.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues `task` for the next free worker. The result tells whether the
  // task has finished; once it has, get() gives its value or throws its error.
  template <class Task>
  std::shared_future<std::invoke_result_t<Task>> submit(Task task) {
    // std::function copies what it holds, so the move-only task is shared.
    auto packaged =
        std::make_shared<std::packaged_task<std::invoke_result_t<Task>()>>(std::move(task));
    std::shared_future<std::invoke_result_t<Task>> result = packaged->get_future().share();
    enqueue([packaged] { (*packaged)(); });
    return result;
  }

 private:
  void enqueue(std::function<void()> job);
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

// Whether the task behind `result` has finished.
template <class T>
bool is_done(const std::shared_future<T>& result) {
  return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace tolve
