/*
 * Runs posted tasks on a fixed set of threads that share one queue. post adds a task under mutex_
 * and wakes one thread; work takes tasks from the front and runs each with the lock released.
 */
#include "host/worker_pool.h"

#include <exception>
#include <string>

#include "core/log.h"

namespace host {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(threads);
  try {
    for (std::size_t index = 0; index < threads; ++index) threads_.emplace_back([this] { work(); });
  } catch (...) {
    {
      // Destroying a joinable std::thread ends the process, so the threads already started are
      // stopped and joined before rethrowing.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    throw;
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Empty here means stopping_ is set; queued tasks still run first.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& e) {
      logging::error(std::string("a background task failed: ") + e.what());
    } catch (...) {
      logging::error("a background task failed");
    }
  }
}

}  // namespace host
