#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dedurovaz {

// The threads that draw a frame's bands together with the thread that asks:
// run(count, job) calls job(0) on the calling thread and job(1) .. job(count
// - 1) each on a worker thread of its own, always the same one for the same
// band, and returns when every call has returned. Workers are started when
// first needed and sleep between runs; the destructor ends them. Where no
// more threads can be started, the calling thread takes the bands that have
// none. One thread calls run() at a time.
//
// A job that throws does not cut the run short for the others: run() still
// returns only when every call has returned, and then throws the first
// exception it caught (one thrown on the calling thread before those of
// the workers). The workers are ready for the next run.
class BandWorkers {
public:
    BandWorkers() = default;
    BandWorkers(const BandWorkers &) = delete;
    BandWorkers &operator=(const BandWorkers &) = delete;
    ~BandWorkers();

    void run(int count, const std::function<void(int band)> &job);

    // The worker threads started so far, and why the last one that could
    // not be started was not (empty while every start succeeded).
    int threads() const { return int(threads_.size()); }
    const std::string &startFailure() const { return startFailure_; }

private:
    void work(int band);

    std::vector<std::thread> threads_;
    std::string startFailure_;
    // The first exception a worker's job threw in this run.
    std::exception_ptr workerFailure_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(int)> *job_ = nullptr;
    std::uint64_t round_ = 0;
    int bands_ = 0;
    int running_ = 0;
    bool ending_ = false;
};

// The CPUs this process may run on (its affinity mask, as taskset or a
// container sets it), at least 1.
int usableProcessors();

} // namespace dedurovaz
