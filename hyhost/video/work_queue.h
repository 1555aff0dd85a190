// work_queue.h - jobs run behind the caller on threads of their own, a
// bounded number in flight. With one thread they run in the order given.
// The first failure in that order is the one reported, and jobs given after
// it are dropped unrun: once a render has failed, the rest is not worth
// doing. A queue may be given work for its threads' idle moments: short
// steps run whenever no job is waiting, until the idle work says it is done.
#ifndef HYHOST_WORK_QUEUE_H
#define HYHOST_WORK_QUEUE_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WorkQueue {
public:
    // A job; false with a message when it failed.
    using Job = std::function<bool(std::string& error)>;

    // One step of idle work; false when there is no more of it.
    using IdleStep = std::function<bool()>;

    // threads run the jobs; at most limit are queued or running at once.
    // The threads bear the name (15 characters at most) in tools like top.
    // idle, where given, runs on a thread that finds no job, one step at a
    // time (with one thread, never beside a job); Wait does not wait for it.
    WorkQueue(unsigned threads, unsigned limit, const char* name, IdleStep idle = nullptr);
    ~WorkQueue();  // waits for the running jobs; queued ones are dropped
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Waits for room, then queues the job. False (with the failure's message)
    // once a job has failed.
    bool Submit(Job job, std::string& error);
    // Waits until every job given has run; false with the first failure's message.
    bool Wait(std::string& error);

private:
    struct Queued {
        uint64_t number;
        Job job;
    };
    void work();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    unsigned limit_, inFlight_ = 0;
    uint64_t submitted_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    uint64_t failedNumber_ = UINT64_MAX;
    std::string error_;
    IdleStep idle_;
    std::vector<std::thread> threads_;  // last: they start when the rest is ready
};

#endif
