// output_guard.h - a render must never write over what it reads: the clip
// (or the frames of an image sequence) under another name, through a
// symbolic or hard link, included. The check compares files, not names.
// And a target a render cannot replace is found before the render.
#ifndef HYHOST_OUTPUT_GUARD_H
#define HYHOST_OUTPUT_GUARD_H

#include <cstdint>
#include <string>
#include <vector>

// The files a clip or an image sequence reads: the file itself, or every
// file of the pattern in its folder.
std::vector<std::string> InputFiles(const std::string& input);

// False, with a message naming both, when one of the targets (files the
// command will write; `what` they are, for the message) is one of the
// inputs. Targets that do not exist yet cannot be.
bool CheckTargetsAreNotInputs(const std::vector<std::string>& inputs,
                              const std::vector<std::string>& targets, std::string& error,
                              const std::string& what = "output");

// Before a command does any work: its targets (outputs, and the --trace
// file unless it is "-" or empty) may not be files of its input, nor
// folders, which would fail the render only at its end. Prints why and
// gives false when one is.
bool CheckOutputTargets(const std::string& input, std::vector<std::string> targets,
                        const std::string& trace);

#endif
