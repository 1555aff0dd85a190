// render_driver.cpp - the render loop, the encoder behind it, and the check
// of the plug-in's side of the contract afterwards.
#include "render_driver.h"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "cmd_common.h"
#include "commands.h"
#include "frame_supplier.h"
#include "host_session.h"
#include "progress.h"
#include "usable_cpus.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ctrl-C, TERM, a closed terminal (HUP) or a closed pipe on the other end
// of standard error (PIPE) end the render between two frames, so that the
// plug-in still ends its render and the unfinished output is removed.
std::atomic<bool> gInterrupted{false};
extern "C" void onInterrupt(int) { gInterrupted = true; }

class InterruptGuard {
public:
    InterruptGuard() {
        gInterrupted = false;
        for (size_t i = 0; i < std::size(kSignals); ++i)
            previous_[i] = std::signal(kSignals[i], onInterrupt);
    }
    ~InterruptGuard() {
        for (size_t i = 0; i < std::size(kSignals); ++i) std::signal(kSignals[i], previous_[i]);
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    void (*previous_[std::size(kSignals)])(int);
};

// Encodes finished frames on a thread of its own and hands their images
// back for the next frames.
class EncoderThread {
public:
    // The images in flight are made on the output thread as it starts, with
    // their pages in memory, while the plug-in waits for its first frame.
    EncoderThread(VideoOutput& output, int width, int height)
        : output_(output), width_(width), height_(height), worker_([this] { run(); }) {
        pthread_setname_np(worker_.native_handle(), "hyhost-output");
    }
    ~EncoderThread() {
        Close();
        for (GWorldPtr image : free_) DisposeGWorld(image);
    }

    // An image to render the next frame into.
    GWorldPtr TakeImage(int width, int height) {
        std::unique_lock g(lock_);
        changed_.wait(g, [&] { return !free_.empty() || inFlight_ < mostInFlight_ || failed_; });
        if (!free_.empty()) {
            GWorldPtr image = free_.front();
            free_.pop_front();
            return image;
        }
        ++inFlight_;
        g.unlock();
        return NewFrameImage(width, height);
    }

    // False once the encoder has failed (its message is in Error()).
    bool Push(GWorldPtr image, std::vector<float> sound) {
        std::lock_guard g(lock_);
        if (failed_) {
            free_.push_back(image);
            return false;
        }
        queue_.push_back({image, std::move(sound)});
        changed_.notify_all();
        return true;
    }

    // Gives an image back unwritten (its frame failed).
    void Discard(GWorldPtr image) {
        std::lock_guard g(lock_);
        free_.push_back(image);
        changed_.notify_all();
    }

    // Waits until every queued frame is written; false when one failed.
    bool Close() {
        std::unique_lock g(lock_);
        closing_ = true;
        changed_.notify_all();
        // The images come back as their frames are converted, and no frame
        // is to come: each is freed then, beside the writing of the last
        // frames, rather than by the process's exit.
        while (!finished_) {
            changed_.wait(g, [&] { return finished_ || !free_.empty(); });
            std::deque<GWorldPtr> back;
            back.swap(free_);
            g.unlock();
            for (GWorldPtr image : back) DisposeGWorld(image);
            g.lock();
        }
        g.unlock();
        PlatformFreeKeptPixels();  // and what the platform kept of images disposed of
        if (worker_.joinable()) worker_.join();
        return !failed_;
    }
    const std::string& Error() const { return error_; }

private:
    // Images between the plug-in and the encoder. The encoding itself runs
    // behind the conversion, so three keep the plug-in busy; a fourth only
    // added 8 MB (1080p) to the peak, two slowed H.264 by a quarter on the
    // whole machine. On four CPUs or fewer the stages share the processors
    // and two keep up, a frame's memory less.
    const int mostInFlight_ = UsableCpus() <= 4 ? 2 : 3;
    struct Job {
        GWorldPtr image;
        std::vector<float> sound;
    };

    // A fresh image's pages come into memory at their first write, one fault
    // each (2,000 for a 1080p frame): the plug-in's thread would take them
    // in its first frames. A zero byte written into each page brings them
    // in here; the pixels stay zero.
    void makeImages() {
        for (int made = 0; made < mostInFlight_; ++made) {
            GWorldPtr image = NewFrameImage(width_, height_);
            if (!image) {
                std::lock_guard g(lock_);
                inFlight_ -=
                    mostInFlight_ - made;  // the plug-in's side makes them, or says why not
                changed_.notify_all();
                return;
            }
            PixMapHandle pixels = GetGWorldPixMap(image);
            char* base = GetPixBaseAddr(pixels);
            const size_t bytes = size_t(GetPixRowBytes(pixels)) * size_t(height_);
            for (size_t at = 0; at < bytes; at += kPageBytes) base[at] = 0;
            std::lock_guard g(lock_);
            free_.push_back(image);
            changed_.notify_all();
        }
    }

    void run() {
        makeImages();
        output_.PrepareFrames();  // while the plug-in waits for its first frame
        while (true) {
            Job job;
            {
                std::unique_lock g(lock_);
                changed_.wait(g, [&] { return !queue_.empty() || closing_; });
                if (queue_.empty()) {
                    finished_ = true;
                    changed_.notify_all();
                    return;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            std::string error;
            bool ok = true;
            try {
                ok = failed_ || output_.WriteFrame(job.image, job.sound, error);
            } catch (const std::bad_alloc&) {
                ok = false;
                error = "out of memory writing a frame";
            }
            std::lock_guard g(lock_);
            if (!ok && !failed_) {
                failed_ = true;
                error_ = error;
            }
            free_.push_back(job.image);
            changed_.notify_all();
        }
    }

    static constexpr size_t kPageBytes = 4096;

    VideoOutput& output_;
    const int width_, height_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::deque<GWorldPtr> free_;
    int inFlight_ = mostInFlight_;  // the output thread makes them first
    bool closing_ = false;
    bool finished_ = false;  // the worker has written its last frame
    bool failed_ = false;
    std::string error_;
    std::thread worker_;  // last: starts when the rest is ready
};

// A sequence is said by its first and last file, which is where a person
// looks for it, rather than by its pattern.
std::string WrittenFiles(const std::string& path, int64_t frames) {
    if (!IsImageSequence(path)) return "to " + path;
    const std::vector<std::string> names = OutputFileNames(path, frames);
    if (names.size() < 2) return "as " + (names.empty() ? path : names.front());
    return "as " + names.front() + " to " + std::filesystem::path(names.back()).filename().string();
}

}  // namespace

void ApplyHostSettings(const HostSettings& hs, HostSession& session) {
    session.trace = hs.trace;
    session.filterInfo =
        HYPluginFilterInfo{{hs.sliders[0], hs.sliders[1], hs.sliders[2]}, hs.fadeIn, hs.fadeOut};
    session.params.startFrame = int32_t(hs.start);
    session.params.frameCount = int32_t(hs.frames);
    session.params.proxyOnly = hs.proxy;
    session.params.frameRect = Rect{0, 0, int16_t(hs.height), int16_t(hs.width)};
    session.info2.selectedFrames = int32_t(hs.frames);
}

bool ResolveRange(const ClipInfo& clip, HostSettings& s, std::string& error) {
    if (s.start < 0 || s.start >= clip.frameCount) {
        error = "--start " + std::to_string(s.start) + " is outside " + clip.name +
                ", which has frames 0 to " + std::to_string(clip.frameCount - 1);
        return false;
    }
    const int64_t left = clip.frameCount - s.start;
    if (s.frames == 0) s.frames = left;
    if (s.frames < 0 || s.frames > left) {
        error = "--frames " + std::to_string(s.frames) + " from frame " + std::to_string(s.start) +
                " runs past the end of " + clip.name + " (" + std::to_string(left) +
                (left == 1 ? " frame" : " frames") + " left)";
        return false;
    }
    if (s.rangeFirst >= 0) {
        const int64_t last = s.start + s.frames - 1;
        // Said as it was given: "50:" is the user's, not the 50:49 it becomes.
        const std::string given = "--range " + std::to_string(s.rangeFirst) + ":" +
                                  (s.rangeLast < 0 ? "" : std::to_string(s.rangeLast));
        if (s.rangeLast < 0) s.rangeLast = last;
        const std::string within = "within the render's frames " + std::to_string(s.start) +
                                   " to " + std::to_string(last) + " of " + clip.name;
        if (s.rangeFirst > last) {
            error = given + " starts after the render's last frame: it is not " + within;
            return false;
        }
        if (s.rangeFirst < s.start || s.rangeLast > last) {
            error = given + " is not " + within;
            return false;
        }
    }
    if (s.width == 0) {
        s.width = clip.width;
        s.height = clip.height;
    }
    return true;
}

int64_t FirstMadeFrame(const HostSettings& s) {
    return s.rangeFirst < 0 ? 0 : s.rangeFirst - s.start;
}

int64_t MadeFrames(const HostSettings& s) {
    return s.rangeFirst < 0 ? s.frames : s.rangeLast - s.rangeFirst + 1;
}

int RunRenderJob(RenderJob& job) {
    const HostSettings& hs = job.host;
    const ClipInfo clip = job.source->Info();  // a copy: the source is freed before the end
    FrameSupplier frames(*job.source, job.reopen);
    // A range is made as the whole render makes those frames: the plug-in
    // sees the whole render's start and length, and only their calls.
    const int64_t first = FirstMadeFrame(hs);
    const int64_t made = MadeFrames(hs);
    // The decoder's threads take some 30 ms to hand out their first frame:
    // they start now, while the plug-in describes itself and the output opens.
    frames.StartReadAhead(hs.start + first, made, hs.width, hs.height);
    HostSession session(job.entry, &frames);
    ApplyHostSettings(hs, session);

    // The description first, as a host asks for it before it renders.
    int32_t result = session.Call(kPlugGetInfo);
    if (result != kPluginOK) {
        std::fprintf(stderr, "hyhost: the plug-in refused to describe itself (result %d)\n",
                     int(result));
        return kExitPluginFailed;
    }
    const ContractCheck contract(session);

    // From before the output exists until it is finished or removed.
    InterruptGuard interrupts;
    std::string error;
    std::unique_ptr<VideoOutput> output = OpenVideoOutput(job.output, error);
    if (!output) return Fail(error, kExitBadOutput);
    EncoderThread encoder(*output, hs.width, hs.height);

    const auto started = Clock::now();
    std::chrono::duration<double> inFrames{0};
    int exitCode = kExitOK;
    result = session.Call(kPlugInitialize);
    if (result == kPluginOutOfMemory) {
        exitCode = Fail("out of memory: the plug-in could not start the render", kExitOutOfMemory);
    } else if (result != kPluginOK) {
        std::fprintf(stderr, "hyhost: the plug-in could not start the render (result %d)\n",
                     int(result));
        exitCode = kExitPluginFailed;
    }
    Progress progress(made, hs.progress);
    for (int64_t r = first; exitCode == kExitOK && r < first + made; ++r) {
        if (gInterrupted) {
            exitCode = kExitInterrupted;
            break;
        }
        GWorldPtr target = encoder.TakeImage(hs.width, hs.height);
        if (!target) {
            exitCode = Fail("out of memory for a " + std::to_string(hs.width) + "x" +
                                std::to_string(hs.height) + " output frame",
                            kExitOutOfMemory);
            break;
        }
        session.params.frame = target;
        session.params.renderFrame = int32_t(r);
        session.StartOutputSound(AudioSamplesOfFrame(r, clip.frameRate));
        const auto t0 = Clock::now();
        result = session.Call(kPlugDoFrame);
        inFrames += Clock::now() - t0;
        if (result != kPluginOK) {
            encoder.Discard(target);
            if (!session.FrameError().empty()) {
                exitCode = Fail(session.FrameError(), kExitBadInput);
            } else if (result == kPluginOutOfMemory) {
                exitCode = Fail("out of memory: the plug-in could not get memory for frame " +
                                    std::to_string(hs.start + r),
                                kExitOutOfMemory);
            } else {
                std::fprintf(stderr, "hyhost: the plug-in failed on frame %lld (result %d)\n",
                             (long long)(hs.start + r), int(result));
                exitCode = kExitPluginFailed;
            }
            break;
        }
        if (!encoder.Push(target, session.OutputSound())) break;
        progress.Update(r - first + 1);
    }
    progress.Finish();
    session.params.frame = nullptr;
    session.Call(kPlugTerminate);

    // The reading is over. The decoder and the frames read ahead, some
    // 100 MB at 1080p, are freed beside the output's last frames rather than
    // by the process's exit, which the render's end would wait for: freeing
    // memory costs about a millisecond for every 5 MB here. The C library's
    // heap then gives back what it holds free (some 50 MB of the decoder's
    // smaller blocks); the output's threads make few allocations by then.
    const InputReport input = frames.Report();
    auto releaseInput = [&frames, source = std::move(job.source)]() mutable {
        frames.ReleaseFrames();
        source.reset();
        malloc_trim(0);
    };
    std::jthread release;
    try {
        release = std::jthread(std::move(releaseInput));
    } catch (const std::system_error&) {
        releaseInput();  // no thread to spare: freed here, before the output's end
    }

    if (!encoder.Close() && exitCode == kExitOK) exitCode = Fail(encoder.Error(), kExitBadOutput);
    // A signal while the last frames were encoded still leaves nothing behind.
    if (gInterrupted && (exitCode == kExitOK || exitCode == kExitInterrupted)) {
        // On a terminal the line starts below the ^C it echoed.
        std::fprintf(stderr, "%shyhost: interrupted; nothing was written\n",
                     isatty(STDERR_FILENO) ? "\n" : "");
        exitCode = kExitInterrupted;
    }
    // A damaged clip fails here, before its output appears, unless allowed.
    if (exitCode == kExitOK && input.Damaged() && !hs.input.allowDamaged) {
        std::fprintf(
            stderr,
            "hyhost: %s is damaged: %s; nothing was written (--allow-damaged renders it anyway)\n",
            Shown(clip.name).c_str(), input.DamageSummary(made).c_str());
        exitCode = kExitBadInput;
    }
    // A trace that lost lines fails the render before its output appears.
    if (exitCode == kExitOK && !TraceWritten(job.host.trace)) exitCode = kExitBadOutput;
    if (exitCode == kExitOK && !output->Finish(error)) exitCode = Fail(error, kExitBadOutput);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (!ContractKept(contract, "the render", hs.debug) && exitCode == kExitOK)
        exitCode = kExitContract;

    if (exitCode == kExitOK || exitCode == kExitContract) {
        const std::string timing = input.TimingSummary(clip.frameRate);
        const std::string part = hs.rangeFirst < 0
                                     ? ""
                                     : " (frames " + std::to_string(hs.rangeFirst) + " to " +
                                           std::to_string(hs.rangeLast) + " of the clip)";
        std::fprintf(stderr, "hyhost: wrote %lld frame%s%s %s%s%s%s\n", (long long)made,
                     made == 1 ? "" : "s", part.c_str(),
                     Shown(WrittenFiles(job.output.path, made)).c_str(), timing.empty() ? "" : " (",
                     timing.c_str(), timing.empty() ? "" : ")");
        if (input.Damaged())
            std::fprintf(stderr, "hyhost: %s was damaged: %s\n", Shown(clip.name).c_str(),
                         input.DamageSummary(made).c_str());
        if (hs.stats) {
            const double plugin = (inFrames - session.CallbackTime()).count();
            std::fprintf(stderr,
                         "hyhost: %.2f s, %.1f fps; the plug-in's own work %.2f ms a frame, %.1f%% "
                         "of the frame time\n",
                         seconds, double(made) / seconds, 1000.0 * plugin / double(made),
                         100.0 * plugin / seconds);
        }
    }
    return exitCode;
}
