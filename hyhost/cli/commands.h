// commands.h - hyhost's subcommands. Each takes the arguments after its
// name and returns the process's exit status (see ExitCode).
#ifndef HYHOST_COMMANDS_H
#define HYHOST_COMMANDS_H

// Exit statuses a script can act on.
enum ExitCode {
    kExitOK = 0,
    kExitFailure = 1,        // the work failed (the message says why)
    kExitOutOfMemory = 1,    // out of memory, for a block or a thread: one failure, one status
    kExitUsage = 2,          // bad command line
    kExitBadInput = 3,       // the input clip cannot be used
    kExitBadBundle = 4,      // the plug-in bundle cannot be loaded
    kExitBadOutput = 5,      // the output cannot be written
    kExitPluginFailed = 6,   // the plug-in reported a failure
    kExitContract = 7,       // the plug-in broke the host contract (leaks, frames kept)
    kExitInterrupted = 130,  // stopped by a signal (Ctrl-C, TERM, HUP, PIPE); nothing was written
};

int RunInfo(int argc, char** argv);
int RunRender(int argc, char** argv);
int RunThumbnail(int argc, char** argv);
int RunConfigure(int argc, char** argv);
int RunGallery(int argc, char** argv);

#endif
