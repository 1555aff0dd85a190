// png_sequence.cpp - PNG sequences: frames compressed on a work queue of
// several threads behind WriteFrame, and the all-or-nothing move into
// place at the end.
#include "png_sequence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "output_metadata.h"
#include "platform/PNGFile.h"
#include "platform/TemporaryFile.h"
#include "usable_cpus.h"
#include "work_queue.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace {

// Rows are filtered "up": the rows of a video frame resemble the row above,
// and that filter is three times as fast as libpng's adaptive choice for
// nearly the same size. Up to level 4 (the default) zlib looks only for
// runs, which after that filter takes half the time of its general search
// and leaves files a few per cent larger at most, smaller on grainy frames.
// Level 9 asks for the smallest files, so it gets the adaptive filters
// too; level 0 stores the rows as they are.
PNGCompression CompressionAt(int level) {
    PNGCompression c;
    c.zlibLevel = level;
    c.runsOnly = level >= 1 && level <= 4;
    c.filter = level == 0   ? PNGCompression::Filter::None
               : level == 9 ? PNGCompression::Filter::Adaptive
                            : PNGCompression::Filter::Up;
    return c;
}

// A frame takes about 50 ms to compress and the render makes one every 5
// ms: a thread for each usable CPU, up to sixteen (each holds a frame).
unsigned WorkerCount() { return std::min(UsableCpus(), 16u); }

class PNGSequence : public VideoOutput {
public:
    ~PNGSequence() override {
        queue_.reset();  // no thread writes into the folder any more
        std::error_code ec;
        if (!tempDir_.empty()) fs::remove_all(tempDir_, ec);
    }

    bool Open(const OutputSettings& settings, std::string& error) {
        pattern_ = settings.path;
        dir_ = pattern_.has_parent_path() ? pattern_.parent_path() : fs::path(".");
        compression_ = CompressionAt(settings.pngLevel);
        if (!settings.settingsRecord.empty()) texts_ = {{kSettingsTag, settings.settingsRecord}};
        if (!CheckOutputFolder(pattern_, error)) return false;
        char probe[4096];
        if (av_get_frame_filename2(probe, sizeof probe, pattern_.filename().c_str(), 1, 0) < 0) {
            error = "the image sequence name " + pattern_.string() +
                    " needs one frame number, written %d or %04d";
            return false;
        }
        // A hidden folder of its own beside the target, so that the final
        // moves stay on one file system; mkdtemp picks an unused random name.
        std::string dir = (dir_ / ("." + pattern_.filename().string() + ".hyhost-XXXXXX")).string();
        if (!mkdtemp(dir.data())) {
            error =
                "cannot write " + pattern_.string() + ": cannot make a temporary folder beside it";
            return false;
        }
        tempDir_ = dir;
        const unsigned workers = WorkerCount();
        queue_ = std::make_unique<WorkQueue>(workers, workers + 2, "hyhost-png");
        return true;
    }

    // Copies the image (the render reuses it at once) and queues it.
    bool WriteFrame(GWorldPtr image, const std::vector<float>&, std::string& error) override {
        // Numbered from 1, as FFmpeg numbers the files it writes.
        char name[4096];
        av_get_frame_filename2(name, sizeof name, pattern_.filename().c_str(),
                               int(names_.size() + 1), 0);
        names_.push_back(name);
        std::shared_ptr<Frame> frame = spareFrame();
        copyPixels(image, *frame);
        return queue_->Submit(
            [this, frame, target = std::string(name)](std::string& why) {
                const std::string temporary = (tempDir_ / target).string();
                std::string failure;
                const bool ok =
                    PlatformWritePNG(temporary, frame->pixels.data(), frame->width, frame->height,
                                     frame->width * 4, &failure, compression_, texts_);
                // The writer names the file it wrote, a hidden one: the user's name is said instead.
                if (failure.rfind(temporary + ": ", 0) == 0) failure.erase(0, temporary.size() + 2);
                if (!ok) why = "cannot write " + (dir_ / target).string() + ": " + failure;
                giveBack(frame);
                return ok;
            },
            error);
    }

    bool Finish(std::string& error) override { return queue_->Wait(error) && moveAllIn(error); }

private:
    struct Frame {
        std::vector<uint8_t> pixels;  // bytes alpha, red, green, blue; rows packed
        int width = 0, height = 0;
    };

    // Frames' buffers go round, sparing a fresh allocation and its page
    // faults per frame.
    std::shared_ptr<Frame> spareFrame() {
        std::lock_guard g(spareLock_);
        if (spare_.empty()) return std::make_shared<Frame>();
        std::shared_ptr<Frame> frame = std::move(spare_.back());
        spare_.pop_back();
        return frame;
    }
    void giveBack(const std::shared_ptr<Frame>& frame) {
        std::lock_guard g(spareLock_);
        spare_.push_back(frame);
    }

    static void copyPixels(GWorldPtr image, Frame& frame) {
        PixMapHandle pm = GetGWorldPixMap(image);
        Rect b;
        GetPortBounds(image, &b);
        frame.width = b.right - b.left;
        frame.height = b.bottom - b.top;
        const size_t row = size_t(frame.width) * 4;
        frame.pixels.resize(row * size_t(frame.height));
        const auto* src = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm));
        const size_t rowBytes = size_t(GetPixRowBytes(pm));
        for (int v = 0; v < frame.height; ++v)
            std::memcpy(&frame.pixels[size_t(v) * row], src + size_t(v) * rowBytes, row);
    }

    // Every target is checked before the first move; a file already there
    // is set aside in the temporary folder and put back if a later move
    // fails, so a failed render leaves the folder as it found it.
    bool moveAllIn(std::string& error) {
        for (const std::string& name : names_) {
            std::string why;
            if (!platform::CheckReplaceable(dir_ / name, &why)) {
                error = "cannot write " + (dir_ / name).string() + ": " + why;
                return false;
            }
        }
        std::vector<Moved> moved;
        for (const std::string& name : names_) {
            Moved m{name, false};
            if (!moveIn(m, error)) {
                putBack(moved);
                return false;
            }
            moved.push_back(m);
        }
        return true;
    }

    struct Moved {
        std::string name;
        bool replaced;  // an earlier file of that name waits in the temporary folder
    };
    static std::string asideName(const std::string& name) { return ".old-" + name; }

    bool moveIn(Moved& m, std::string& error) {
        const fs::path target = dir_ / m.name, fresh = tempDir_ / m.name;
        struct stat old {};
        if (::lstat(target.c_str(), &old) == 0) {
            // The new file takes the permissions of the one it replaces.
            if (S_ISREG(old.st_mode)) ::chmod(fresh.c_str(), old.st_mode & 07777);
            if (::rename(target.c_str(), (tempDir_ / asideName(m.name)).c_str()) != 0) {
                error = "cannot replace " + target.string() + ": " + std::strerror(errno);
                return false;
            }
            m.replaced = true;
        }
        if (::rename(fresh.c_str(), target.c_str()) != 0) {
            error =
                "cannot move " + m.name + " into " + dir_.string() + ": " + std::strerror(errno);
            if (m.replaced) ::rename((tempDir_ / asideName(m.name)).c_str(), target.c_str());
            return false;
        }
        return true;
    }

    // Undoes the moves that were made, newest first.
    void putBack(const std::vector<Moved>& moved) {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            const fs::path target = dir_ / it->name;
            if (it->replaced)
                ::rename((tempDir_ / asideName(it->name)).c_str(), target.c_str());
            else
                ::unlink(target.c_str());
        }
    }

    fs::path pattern_, dir_, tempDir_;
    PNGCompression compression_;
    PNGTexts texts_;                  // the render's settings, in every file
    std::vector<std::string> names_;  // the writing thread's own, read by Finish
    std::mutex spareLock_;
    std::vector<std::shared_ptr<Frame>> spare_;
    std::unique_ptr<WorkQueue> queue_;
};

}  // namespace

std::unique_ptr<VideoOutput> OpenPNGSequence(const OutputSettings& settings, std::string& error) {
    auto out = std::make_unique<PNGSequence>();
    if (!out->Open(settings, error)) return nullptr;
    return out;
}
