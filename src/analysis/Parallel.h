// Independent parts of a computation spread over the machine's cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

#include "analysis/VectorState.h"

// Calls part(begin, end) for consecutive ranges covering [0, count) exactly once each, the
// first range on the calling thread and the others on helper threads when `worthThreads`
// and the machine has several cores. Parts must write only their own indices, so results do
// not depend on the number of threads. A part's exception is rethrown here once every
// thread has finished; a helper that cannot be started leaves its range to the caller.
// Every thread clears its upper vector state before its part (see VectorState.h), so a
// dirty state left by a library on the calling thread does not slow the work down.
template <class Part>
void ParallelRanges(size_t count, bool worthThreads, const Part& part) {
  size_t threads = worthThreads ? std::max<size_t>(1, std::thread::hardware_concurrency()) : 1;
  threads = std::min({threads, size_t(8), count});
  ClearUpperVectorState();
  if (threads <= 1) {
    part(size_t(0), count);
    return;
  }
  auto from = [&](size_t t) { return count * t / threads; };
  std::vector<std::exception_ptr> failures(threads);
  std::vector<bool> started(threads, false);
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back([&, t] {
        ClearUpperVectorState();
        try {
          part(from(t), from(t + 1));
        } catch (...) {
          failures[t] = std::current_exception();
        }
      });
      started[t] = true;
    } catch (...) {
      break;
    }
  }
  for (size_t t = 0; t < threads; ++t) {
    if (t > 0 && started[t]) continue;
    try {
      part(from(t), from(t + 1));
    } catch (...) {
      failures[t] = std::current_exception();
    }
  }
  for (std::thread& h : helpers) h.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

// Calls task(i, scratch) once for every i in [0, count), each thread taking the next index
// when it is free and keeping its own default-constructed Scratch (working storage reused
// from task to task). Same rules as ParallelRanges.
template <class Scratch, class Task>
void ParallelTasks(size_t count, bool worthThreads, const Task& task) {
  std::atomic<size_t> next{0};
  const size_t workers = std::min(count, std::max<size_t>(1, std::thread::hardware_concurrency()));
  ParallelRanges(workers, worthThreads, [&](size_t, size_t) {
    Scratch scratch;
    for (size_t i = next++; i < count; i = next++) task(i, scratch);
  });
}
