// hyhost end to end: a real clip made with FFmpeg's libraries goes through
// the plug-in and comes back with its frames and sound; frames outside the
// fades are the effect of the decoded input, pixel for pixel, and inside
// them the blend follows the fade; bad input fails cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "HyhostRun.h"
#include "PixelCMYReference.h"
#include "platform/PNGFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace {

// Every field starts at zero, and a clip that cannot be opened is reported that way. Comparing two
// probes alone would therefore pass for two unreadable files, so a test should also compare one of
// them with a known count, such as 30 frames.
struct Probe {
    int videoFrames = 0;
    double videoSeconds = 0, audioSeconds = 0;
};

// Reads packets without decoding them: a video packet counts as one frame, and each stream's
// length comes from the latest packet end less the stream's start time.
Probe ProbeClip(const fs::path& path) {
    Probe p;
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return p;
    avformat_find_stream_info(f, nullptr);
    AVPacket* pkt = av_packet_alloc();
    std::map<int, int64_t> end;
    while (av_read_frame(f, pkt) >= 0) {
        AVStream* s = f->streams[pkt->stream_index];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++p.videoFrames;
        // Packets arrive in decoding order, so the last one read need not be the last one shown;
        // the maximum finds the true end. A stream's entry starts at 0 the first time it is
        // touched.
        end[pkt->stream_index] = std::max(end[pkt->stream_index], pkt->pts + pkt->duration);
        // av_read_frame hands over a new reference each time, so the packet is released before the
        // next read, or its data would leak.
        av_packet_unref(pkt);
    }
    for (auto [index, pts] : end) {
        AVStream* s = f->streams[index];
        // Times are in the stream's own units and may not start at 0. With a start of 1024, an end
        // of 49024 and a time base of 1/48000, this gives 48000/48000, or 1 second. A stream that
        // is not video has its length stored as the audio's.
        const double seconds = double(pts - (s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time)) *
                               av_q2d(s->time_base);
        (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? p.videoSeconds : p.audioSeconds) = seconds;
    }
    av_packet_free(&pkt);
    avformat_close_input(&f);
    return p;
}

// The loudest sample of a clip's sound, 0 to 1 (-1 without sound).
double PeakLevel(const fs::path& path) {
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(f, nullptr);
    const AVCodec* codec = nullptr;
    // The index is negative when the clip has no audio stream; no decoder context is then made,
    // and the result stays -1.
    const int index = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    double peak = -1;
    AVCodecContext* ctx = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    // Only planar float sound is measured, where data[c] holds the samples of channel c alone. Any
    // other sample format also gives -1, so a change of audio codec can look like missing sound.
    if (ctx && avcodec_parameters_to_context(ctx, f->streams[index]->codecpar) >= 0 &&
        avcodec_open2(ctx, codec, nullptr) >= 0 && ctx->sample_fmt == AV_SAMPLE_FMT_FLTP) {
        // From here on, 0 means a sound track that decoded to nothing but silence, which callers
        // can tell from the -1 of no track.
        peak = 0;
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(f, pkt) >= 0) {
            if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) >= 0)
                while (avcodec_receive_frame(ctx, frame) >= 0)
                    for (int c = 0; c < frame->ch_layout.nb_channels; ++c)
                        for (int i = 0; i < frame->nb_samples; ++i)
                            peak = std::max(
                                peak,
                                std::abs(double(reinterpret_cast<float*>(frame->data[c])[i])));
            av_packet_unref(pkt);
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&f);
    return peak;
}

// Loads a PNG into a new 32-bit GWorld, which the caller must release with DisposeGWorld. A file
// that cannot be read gives nullptr.
GWorldPtr ReadImage(const fs::path& path) {
    std::vector<uint8_t> argb;
    int w = 0, h = 0;
    if (!PlatformReadPNG(path.string(), argb, w, h)) return nullptr;
    // The order is top, left, bottom, right, so the height comes before the width: a 720 by 480
    // picture gives {0, 0, 480, 720}.
    const Rect r{0, 0, int16_t(h), int16_t(w)};
    GWorldPtr g = nullptr;
    NewGWorld(&g, 32, &r, nullptr, nullptr, 0);
    PixMapHandle pm = GetGWorldPixMap(g);
    // Copied row by row because the PNG's pixels are packed (2880 bytes for 720 pixels) while the
    // GWorld has a row stride of its own, which may be longer.
    for (int v = 0; v < h; ++v)
        std::memcpy(GetPixBaseAddr(pm) + v * GetPixRowBytes(pm), &argb[size_t(v) * w * 4],
                    size_t(w) * 4);
    return g;
}

// Writes a valid clip with sound and no picture, for the case that needs a readable file without a
// video stream: 4800 mono samples of 2 bytes, 9600 bytes in all, or a tenth of a second at 48000
// Hz.
void WriteSilentWav(const fs::path& path) {
    const uint32_t samples = 4800, bytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    // The integers go out in the machine's own byte order. WAV wants the low byte first, so this
    // relies on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header make 36, and with 9600 bytes of samples 9636.
    out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1);
    u32(48000), u32(96000), u16(2), u16(16), out.write("data", 4), u32(bytes);
    const std::string silence(bytes, '\0');
    out.write(silence.data(), bytes);
}

// The tests share one folder and one 30-frame clip, made once before the first of them. They only
// read the clip and the prefs folder, and each writes under names of its own, so they can run in
// any order.
class HyhostCli : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process number keeps test programs that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("zor-hyhost-tests-" + std::to_string(getpid()));
        fs::create_directories(root_ / "prefs");
        // A real clip, encoded through FFmpeg's libraries by hyhost itself
        // from its default clip, with the default (unchanging) settings.
        const RunResult r =
            RunHyhost("render --frames 30 -o '" + (root_ / "clip.mp4").string() + "'",
                      root_ / "prefs", root_);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    static fs::path root_;
};
fs::path HyhostCli::root_;

}  // namespace

// Checks the frame count and the sound's length in the finished file, then reads the fades from
// the trace rather than from the pixels, which lossy video would have changed.
TEST_F(HyhostCli, RenderKeepsEveryFrameAndTheSoundAndFadesAsTheHostAsked) {
    const fs::path out = root_ / "out.mp4", trace = root_ / "trace.txt";
    const RunResult r =
        RunHyhost("render '" + (root_ / "clip.mp4").string() + "' -o '" + out.string() +
                      "' --fade-in 10 --fade-out 10 --trace '" + trace.string() + "'",
                  root_ / "prefs", root_);
    ASSERT_EQ(r.status, 0) << r.err;
    const Probe in = ProbeClip(root_ / "clip.mp4"), got = ProbeClip(out);
    EXPECT_EQ(got.videoFrames, 30);
    EXPECT_EQ(got.videoFrames, in.videoFrames);
    EXPECT_NEAR(got.audioSeconds, in.audioSeconds, 0.03);
    EXPECT_NEAR(got.audioSeconds, got.videoSeconds, 0.03);

    // The opacity of each frame's blend, from the callbacks' trace.
    std::vector<int> opacity;
    std::istringstream lines(ReadFile(trace));
    for (std::string line; std::getline(lines, line);) {
        // Each GetFrame line opens a new entry, and -1 stands until a Blit line fills it in, so -1
        // marks a frame that was not blended. A Blit line before the first GetFrame is ignored,
        // and of several in one frame the last counts.
        if (line.rfind("GetFrame", 0) == 0) opacity.push_back(-1);
        int o;
        if (!opacity.empty() && std::sscanf(line.c_str(), "Blit opacity %d", &o) == 1)
            opacity.back() = o;
    }
    ASSERT_EQ(opacity.size(), 30u);
    // The opacity is that of the unprocessed picture, 255 * (1 - n/10) cut to a whole number:
    // frame 1 gives 229.5 and so 229, frame 5 gives 127. Frame 10 is past the fade and has no
    // blend.
    EXPECT_EQ(
        (std::vector<int>{opacity[0], opacity[1], opacity[3], opacity[5], opacity[9], opacity[10]}),
        (std::vector<int>{255, 229, 178, 127, 25, -1}));
    // The fade-out counts the frames left: frame 21 has 9 of 10 left, giving 25, and frame 29 has
    // 1 left, giving 229. The last frame thus keeps a trace of the effect, while the first frame
    // has none.
    EXPECT_EQ((std::vector<int>{opacity[20], opacity[21], opacity[25], opacity[29]}),
              (std::vector<int>{-1, 25, 127, 229}));
}

TEST_F(HyhostCli, SoundIsMixedAtFullLevelAndSilentWhereTheCallbackIsNotCalled) {
    // The default clip's tone peaks at 0.25; a proxy render mixes no frame.
    const fs::path full = root_ / "full.mp4", proxy = root_ / "proxy.mp4";
    const std::string in = "'" + (root_ / "clip.mp4").string() + "'";
    ASSERT_EQ(
        RunHyhost("render " + in + " -o '" + full.string() + "'", root_ / "prefs", root_).status,
        0);
    ASSERT_EQ(
        RunHyhost("render " + in + " --proxy -o '" + proxy.string() + "'", root_ / "prefs", root_)
            .status,
        0);
    EXPECT_NEAR(PeakLevel(full), 0.25, 0.03);
    // Exactly 0 asks for a sound track that is present and silent; a missing track would give -1
    // and fail.
    EXPECT_EQ(PeakLevel(proxy), 0.0);
    EXPECT_EQ(ProbeClip(proxy).videoFrames, 30);
}

// The clip is first rendered to PNG files, and those are the input of the second render. PNG loses
// nothing, so the second output can be compared byte by byte with a result worked out here from
// the same input.
TEST_F(HyhostCli, ImageSequencesKeepTheEffectExact) {
    // The decoded input, unchanged by the default settings.
    const fs::path inDir = root_ / "in", outDir = root_ / "fx";
    fs::create_directories(inDir);
    fs::create_directories(outDir);
    RunResult r = RunHyhost("render '" + (root_ / "clip.mp4").string() + "' -o '" +
                                (inDir / "in_%04d.png").string() + "'",
                            root_ / "prefs", root_);
    ASSERT_EQ(r.status, 0) << r.err;

    // Settings of the effect, where the preferences tool is built: cyan
    // factor 1.3 inside the middle quarter. Otherwise the defaults.
    fs::path prefs = root_ / "prefs";
    int16_t H = 100;
    Rect active{0, 0, 480, 720};
    // The changed settings go to a folder of their own, so that tests using the shared prefs
    // folder still see the defaults.
    const fs::path fxPrefs = root_ / "fxprefs";
    fs::create_directories(fxPrefs);
    // The tool is optional. If it is absent or fails, H and the active area keep their default
    // values and the comparison still runs, with only the fades to show.
    const std::string tool = BinDir() + "/zorprefs";
    if (fs::exists(tool) &&
        std::system(("XDG_CONFIG_HOME='" + fxPrefs.string() + "' '" + tool +
                     "' set --slider 1=80 --rect 0.25,0.75,0.25,0.75 >/dev/null 2>&1")
                        .c_str()) == 0) {
        prefs = fxPrefs;
        H = 130;
        // A quarter and three quarters of 480 rows are 120 and 360, and of 720 columns 180 and
        // 540.
        active = Rect{120, 180, 360, 540};
    }
    r = RunHyhost("render '" + (inDir / "in_%04d.png").string() + "' -o '" +
                      (outDir / "out_%04d.png").string() + "' --fade-in 5 --fade-out 5",
                  prefs, root_);
    ASSERT_EQ(r.status, 0) << r.err;

    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(frame);
        char name[32];
        // Files are numbered from 1 and frames from 0, so frame 0 is 0001.png.
        std::snprintf(name, sizeof name, "%04d.png", frame + 1);
        GWorldPtr source = ReadImage(inDir / (std::string("in_") + name));
        GWorldPtr got = ReadImage(outDir / (std::string("out_") + name));
        ASSERT_TRUE(source && got);
        // Starts as a second copy of the input, so any pixel the reference does not write is
        // expected to come back unchanged.
        GWorldPtr expected = ReadImage(inDir / (std::string("in_") + name));
        PixelCMYReference(source, expected, active, H, 100, 100, true);
        // Inside the fades the unprocessed frame is blended back over it.
        const double percent = frame < 5 ? frame / 5.0 : frame > 25 ? (30 - frame) / 5.0 : 1.0;
        // The cut to a whole number matters. For frame 26, 1 - 0.8 comes out slightly under 0.2 in
        // floating point, giving 50 and not 51, so rearranging this sum can move the expected
        // bytes by one.
        const int opacity = int(255 * (1 - percent));
        const auto* s = reinterpret_cast<uint8_t*>(GetPixBaseAddr(GetGWorldPixMap(source)));
        const auto* e = reinterpret_cast<uint8_t*>(GetPixBaseAddr(GetGWorldPixMap(expected)));
        const auto* g = reinterpret_cast<uint8_t*>(GetPixBaseAddr(GetGWorldPixMap(got)));
        const int32_t rowBytes = GetPixRowBytes(GetGWorldPixMap(got));
        int wrong = 0;
        for (int v = 0; v < 480; ++v)
            for (int i = 0; i < 720 * 4; ++i) {
                // One image's stride serves for all three, which holds only while they have the
                // same size.
                const size_t at = size_t(v) * rowBytes + i;
                // Adding 127 rounds to the nearest value. Bytes 11 and 20 at opacity 127 give 1397
                // + 2560 = 3957, and 4084 / 255 is 16. At opacity 0 the sum gives back the
                // effect's byte exactly.
                const int want = (s[at] * opacity + e[at] * (255 - opacity) + 127) / 255;
                // Wrong bytes are counted and reported once a frame; an expectation for each would
                // mean over a million checks per picture.
                wrong += g[at] != want;
            }
        EXPECT_EQ(wrong, 0);
        DisposeGWorld(source);
        DisposeGWorld(got);
        DisposeGWorld(expected);
    }
}

// Builds the damaged files first, then runs a table of commands. Each must give its exit status,
// explain itself on standard error and leave its output folder empty.
TEST_F(HyhostCli, BadInputFailsCleanlyAndLeavesNoOutput) {
    const fs::path clip = root_ / "clip.mp4";
    std::ofstream(root_ / "garbage.mp4") << std::string(5000, 'x');
    WriteSilentWav(root_ / "tone.wav");
    {
        // An MP4 file normally has its index at the end, so keeping only the first half takes the
        // index away.
        const auto size = fs::file_size(clip);
        std::ifstream in(clip, std::ios::binary);
        std::string half(size / 2, '\0');
        in.read(half.data(), std::streamsize(half.size()));
        std::ofstream(root_ / "half.mp4", std::ios::binary) << half;
    }
    // A clip whose index comes first, cut short: it opens, and runs out of frames.
    ASSERT_EQ(
        std::system(("ffmpeg -v error -y -i '" + clip.string() +
                     "' -c copy -movflags +faststart '" + (root_ / "indexed.mp4").string() + "'")
                        .c_str()),
        0);
    {
        std::ifstream in(root_ / "indexed.mp4", std::ios::binary);
        // The multiplication comes first, as 2 / 3 alone would be 0 in whole numbers. Two thirds
        // keep the index at the front and lose the later frames it promises.
        std::string part(fs::file_size(root_ / "indexed.mp4") * 2 / 3, '\0');
        in.read(part.data(), std::streamsize(part.size()));
        std::ofstream(root_ / "cut.mp4", std::ios::binary) << part;
    }
    // This bundle has a genuine Info.plist and plain text in place of its library, so it is found
    // and then fails on loading, unlike the case of a bundle that is not there.
    const fs::path noMain = root_ / "nomain.bundle";
    fs::create_directories(noMain / "Contents/Linux");
    fs::copy_file(BinDir() + "/Zorvane.bundle/Contents/Info.plist", noMain / "Contents/Info.plist",
                  fs::copy_options::overwrite_existing);
    std::ofstream(noMain / "Contents/Linux/zor.so") << "not a library";

    struct Case {
        const char* what;
        std::string args;  // OUT is the output in a folder of its own
        // In the table, 2 is for a faulty command line, 3 for the clip, 4 for the plug-in bundle
        // and 5 for the output.
        int status;
        const char* message;
    };
    const std::string q = "'";
    // The range cases sit right on the edge: the clip has frames 0 to 29, so a start of 30 is the
    // first one outside, and 21 frames from 10 would need 31.
    const std::vector<Case> cases = {
        {"missing clip", "render '/nonexistent/none.mp4' -o OUT", 3, "no such clip"},
        {"not a clip", "render " + q + (root_ / "garbage.mp4").string() + q + " -o OUT", 3,
         "cannot read"},
        {"no video stream", "render " + q + (root_ / "tone.wav").string() + q + " -o OUT", 3,
         "no video stream"},
        {"truncated clip", "render " + q + (root_ / "half.mp4").string() + q + " -o OUT", 3,
         "half.mp4"},
        {"clip cut short", "render " + q + (root_ / "cut.mp4").string() + q + " -o OUT", 3,
         "ends before frame"},
        {"start past the end", "render " + q + clip.string() + q + " --start 30 -o OUT", 3,
         "outside"},
        {"frames past the end",
         "render " + q + clip.string() + q + " --start 10 --frames 21 -o OUT", 3, "past the end"},
        {"bundle missing", "render --frames 2 --bundle /nonexistent.bundle -o OUT", 4,
         "no plug-in bundle"},
        {"bundle without main", "render --frames 2 --bundle " + q + noMain.string() + q + " -o OUT",
         4, "nomain.bundle"},
        {"output folder missing", "render --frames 2 -o /nonexistent/dir/out.mp4", 5,
         "cannot write"},
        {"output format unknown", "render --frames 2 -o OUT.qqq", 5, "video format"},
        {"bad number", "render --frames x -o OUT", 2, "whole number"},
        {"unknown option", "render --bogus -o OUT", 2, "unknown option"},
        {"no output", "render --frames 2", 2, "-o OUTPUT"},
        {"thumbnail under another name than .png", "thumbnail -o OUT", 2,
         "a thumbnail is a PNG image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The description names the folder, so each one must be different, or a case could find
        // another's leftovers.
        const fs::path dir = root_ / "bad" / c.what;
        fs::create_directories(dir);
        std::string args = c.args;
        const size_t at = args.find("OUT");
        // Some cases have no OUT, because they name an unusable path or no output at all, and
        // these run as written.
        if (at != std::string::npos)
            args.replace(at, 3,
                         q + (dir / "out").string() +
                             (args.find(".qqq") != std::string::npos ? "" : ".mp4") + q);
        // OUT.qqq has by now become a quoted path ending in out' with .qqq after it; the closing
        // quote is moved behind the extension.
        const size_t qqq = args.find("out'.qqq");
        if (qqq != std::string::npos) args.replace(qqq, 8, "out.qqq'");
        const RunResult r = RunHyhost(args, root_ / "prefs", dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(dir)) << "left behind in " << dir;
    }
}

TEST_F(HyhostCli, InfoThumbnailAndHelp) {
    EXPECT_EQ(RunHyhost("info", root_ / "prefs", root_).status, 0);
    // Every command that opens a clip takes --allow-protocols, told the same way.
    const fs::path help = root_ / "help.txt";
    for (const char* command : {"info", "render", "thumbnail", "configure"}) {
        EXPECT_EQ(std::system(
                      ("'" + BinDir() + "/hyhost' " + command + " --help >'" + help.string() + "'")
                          .c_str()),
                  0)
            << command;
        // The text is matched exactly, spacing included, so a new wording in the help must be made
        // here too.
        EXPECT_NE(ReadFile(help).find(
                      "--allow-protocols LIST  let the clip use these FFmpeg protocols: file (a "
                      "playlist's local files)"),
                  std::string::npos)
            << command << ":\n"
            << ReadFile(help);
    }
    const fs::path thumb = root_ / "thumb.png";
    const RunResult r = RunHyhost(
        "thumbnail '" + (root_ / "clip.mp4").string() + "' --offset 12 -o '" + thumb.string() + "'",
        root_ / "prefs", root_);
    ASSERT_EQ(r.status, 0) << r.err;
    GWorldPtr image = ReadImage(thumb);
    ASSERT_TRUE(image);
    Rect b;
    GetPortBounds(image, &b);
    // No size is asked for, so the thumbnail has the clip's own 720 by 480.
    EXPECT_EQ(b.right, 720);
    EXPECT_EQ(b.bottom, 480);
    DisposeGWorld(image);
}

TEST_F(HyhostCli, ImageSequenceLevelsChangeTheSizeNotThePixels) {
    const std::string in = "'" + (root_ / "clip.mp4").string() + "'";
    std::vector<std::vector<uint8_t>> frames[2];
    uintmax_t bytes[2] = {0, 0};
    // Zlib's two extremes: 0 stores the data uncompressed, and 9 compresses hardest.
    const int levels[2] = {0, 9};
    for (int i = 0; i < 2; ++i) {
        const fs::path dir = root_ / ("level" + std::to_string(levels[i]));
        fs::create_directories(dir);
        const RunResult r =
            RunHyhost("render " + in + " --frames 12 --png-level " + std::to_string(levels[i]) +
                          " -o '" + (dir / "f_%03d.png").string() + "'",
                      root_ / "prefs", root_);
        ASSERT_EQ(r.status, 0) << r.err;
        for (int n = 1; n <= 12; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "f_%03d.png", n);
            std::vector<uint8_t> argb;
            int w = 0, h = 0;
            ASSERT_TRUE(PlatformReadPNG((dir / name).string(), argb, w, h)) << name;
            frames[i].push_back(std::move(argb));
            bytes[i] += fs::file_size(dir / name);
        }
    }
    // The decoded pixels are compared, not the files, whose bytes must differ between levels.
    EXPECT_TRUE(frames[0] == frames[1]) << "the zlib level changed pixels";
    EXPECT_GT(bytes[0], 2 * bytes[1]);
    // 10 is the first level above zlib's range and must be refused as a command line error.
    const RunResult bad =
        RunHyhost("render --frames 2 --png-level 10 -o '" + (root_ / "x_%d.png").string() + "'",
                  root_ / "prefs", root_);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--png-level"), std::string::npos) << bad.err;
}

TEST_F(HyhostCli, EncodedFramesAreThoseOfTheFfmpegToolsConversion) {
    // With the default (unchanging) settings a raw render is the clip's
    // pictures converted to the plug-in's pixels and back for the encoder;
    // the ffmpeg tool doing the same two conversions gives the same bytes.
    const std::string clip = "'" + (root_ / "clip.mp4").string() + "'";
    const fs::path ours = root_ / "ours.nut", theirs = root_ / "theirs.nut";
    const RunResult r =
        RunHyhost("render " + clip + " --frames 6 --codec rawvideo -o '" + ours.string() + "'",
                  root_ / "prefs", root_);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i " + clip +
                           " -frames:v 6 -vf format=bgra,format=yuv420p -an -c:v rawvideo '" +
                           theirs.string() + "'")
                              .c_str()),
              0);
    auto sums = [&](const fs::path& video) {
        const fs::path out = video.string() + ".md5";
        // A pipeline's status is that of grep, which fails when it prints no line, so a video that
        // yields no frames is caught here. The lines dropped are the header, not checksums.
        EXPECT_EQ(std::system(("ffmpeg -nostdin -v error -i '" + video.string() +
                               "' -map 0:v -f framemd5 - 2>/dev/null | "
                               "grep -v '^#' > '" +
                               out.string() + "'")
                                  .c_str()),
                  0);
        return ReadFile(out);
    };
    const std::string a = sums(ours), b = sums(theirs);
    EXPECT_FALSE(a.empty());
    // Each framemd5 line holds a frame's times and size beside its checksum, so the timing has to
    // agree as well as the pictures.
    EXPECT_EQ(a, b);
}
