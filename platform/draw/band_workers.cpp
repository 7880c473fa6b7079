/*
 * Runs a frame's bands in parallel. run() publishes the job under the mutex with a new round
 * number, wakes the workers, does its own bands and waits until running_ is 0. Each worker keeps
 * one band for life and knows a new job by round_ differing from the last round it saw.
 */
#include "platform/draw/band_workers.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace dedurovaz {

BandWorkers::~BandWorkers()
{
    {
        // Set under the mutex, so a worker about to sleep cannot miss it.
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void BandWorkers::run(int count, const std::function<void(int band)> &job)
{
    if (count <= 1) {
        job(0);
        return;
    }
    try {
        while (int(threads_.size()) < count - 1) {
            const int band = int(threads_.size()) + 1;
            threads_.emplace_back([this, band] { work(band); });
        }
    } catch (const std::system_error &error) {
        startFailure_ = error.what();
        // No more threads to be had: the calling thread draws the bands
        // that have none.
    }
    // With count 8 and 3 threads this is 4: the workers draw bands 1 to 3, the caller 0 and 4 to
    // 7.
    const int threaded = std::min(count, int(threads_.size()) + 1);
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        bands_ = threaded;
        running_ = threaded - 1;
        ++round_;
    }
    wake_.notify_all();
    // The workers hold the job until they are done with it, so an exception
    // here waits for them before it leaves.
    std::exception_ptr failure;
    try {
        job(0);
        for (int band = threaded; band < count; ++band)
            job(band);
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
    if (!failure)
        failure = workerFailure_;
    workerFailure_ = nullptr;
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

void BandWorkers::work(int band)
{
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return ending_ || round_ != seen; });
        if (ending_)
            return;
        seen = round_;
        // Workers beyond this run's bands are not counted in running_ and must not lower it. A
        // thread just started may also see the previous round here; its band is not below that
        // round's bands_, so it goes back to waiting.
        if (band >= bands_)
            continue;
        const std::function<void(int)> *job = job_;
        // The job runs unlocked, so that bands are drawn at the same time.
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*job)(band);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !workerFailure_)
            workerFailure_ = failure;
        if (--running_ == 0)
            done_.notify_one();
    }
}

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

} // namespace dedurovaz
