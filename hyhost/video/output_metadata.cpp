// output_metadata.cpp - the render's settings in its output's metadata.
#include "output_metadata.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

#include <filesystem>
#include <map>

#include "platform/PNGFile.h"

void TagOutput(AVFormatContext* format, const std::string& record) {
    if (!format || record.empty()) return;
    av_dict_set(&format->metadata, kSettingsTag, record.c_str(), 0);
    // The MP4 and MOV muxers drop tags they have no atom for unless asked;
    // other muxers have no such flag and are left as they are.
    if (format->priv_data && av_opt_find(format->priv_data, "movflags", nullptr, 0, 0))
        av_opt_set(format->priv_data, "movflags", "+use_metadata_tags", 0);
}

bool ReadSettingsRecord(const std::string& path, std::string& record) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const std::filesystem::path name(path);
    if (name.extension() == ".png" || name.extension() == ".PNG") {
        std::map<std::string, std::string> texts;
        if (!PlatformReadPNGText(path, texts)) return false;
        const auto found = texts.find(kSettingsTag);
        if (found == texts.end()) return false;
        record = found->second;
        return true;
    }
    // A local file only, whatever its name says.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* format = nullptr;
    const int r = avformat_open_input(&format, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) return false;
    const AVDictionaryEntry* tag = av_dict_get(format->metadata, kSettingsTag, nullptr, 0);
    if (tag) record = tag->value;
    avformat_close_input(&format);
    return tag != nullptr;
}
