// work_queue.cpp - a mutex, a condition and a queue; each job, and each idle
// step, runs unlocked.
#include "work_queue.h"

#include <pthread.h>

#include <exception>
#include <new>

WorkQueue::WorkQueue(unsigned threads, unsigned limit, const char* name, IdleStep idle)
    : limit_(limit < 1 ? 1 : limit), idle_(std::move(idle)) {
    for (unsigned i = 0; i < (threads < 1 ? 1 : threads); ++i) {
        // Short of memory for another thread, the queue makes do with those
        // it has; with none it cannot work, and says so to its maker.
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::exception&) {
            if (threads_.empty()) throw;
            break;
        }
        pthread_setname_np(threads_.back().native_handle(), name);
    }
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard g(lock_);
        stopping_ = true;
        queue_.clear();
        changed_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
}

bool WorkQueue::Submit(Job job, std::string& error) {
    std::unique_lock g(lock_);
    // After a failure, the jobs given before it are let finish, so that the
    // failure reported is the first in order, not the first noticed.
    changed_.wait(g, [&] { return failed_ ? inFlight_ == 0 : inFlight_ < limit_; });
    if (failed_) {
        error = error_;
        return false;
    }
    queue_.push_back({submitted_++, std::move(job)});
    ++inFlight_;
    changed_.notify_all();
    return true;
}

bool WorkQueue::Wait(std::string& error) {
    std::unique_lock g(lock_);
    changed_.wait(g, [&] { return inFlight_ == 0; });
    if (failed_) error = error_;
    return !failed_;
}

void WorkQueue::work() {
    bool idleLeft = bool(idle_);
    while (true) {
        Queued next;
        bool skip = false;
        {
            std::unique_lock g(lock_);
            while (queue_.empty() && !stopping_) {
                if (!idleLeft || failed_) {
                    changed_.wait(g);
                    continue;
                }
                g.unlock();
                idleLeft = idle_();
                g.lock();
            }
            if (stopping_) return;
            next = std::move(queue_.front());
            queue_.pop_front();
            skip = failed_;
        }
        std::string why;
        bool ok = true;
        try {
            ok = skip || next.job(why);
        } catch (const std::bad_alloc&) {
            ok = false;  // a thread of its own has no caller to throw to
            why = "out of memory";
        }
        next.job = nullptr;  // what the job held goes before the next one is let in
        std::lock_guard g(lock_);
        if (!ok && next.number < failedNumber_) {
            failed_ = true;
            failedNumber_ = next.number;
            error_ = why;
        }
        --inFlight_;
        changed_.notify_all();
    }
}
