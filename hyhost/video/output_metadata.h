// output_metadata.h - the settings a render used, recorded in what it
// writes: a format-level tag of a video file (kept by MKV, MOV and MP4),
// a text chunk of a PNG; and read back from either.
#ifndef HYHOST_OUTPUT_METADATA_H
#define HYHOST_OUTPUT_METADATA_H

#include <string>

struct AVFormatContext;

// The tag's and the text chunk's name.
constexpr const char* kSettingsTag = "zorvane_settings";

// Puts the record into the muxer's format-level metadata, and asks the
// MP4/MOV muxer to write tags it has no atom of its own for. Nothing for
// an empty record. Before the header is written.
void TagOutput(AVFormatContext* format, const std::string& record);

// The record a file of hyhost's carries: a video's tag or a PNG's text
// chunk; false when it has none (or cannot be read).
bool ReadSettingsRecord(const std::string& path, std::string& record);

#endif
