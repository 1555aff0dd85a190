// The resource compiler and the dump command, as their users run them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ResourceTestSupport.h"

namespace {

// Runs the two command-line tools as separate processes on small files in a temporary folder, then
// checks exit status and printed text. One test takes valid source through the compiler and feeds
// the result to the dump command, so a fault in either tool shows up as a difference in one text.
// The other gives both tools bad input and expects a message, and for the compiler checks that no
// output file is left behind.
void WriteText(const std::string& file, const std::string& text) {
    WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

TEST(ResourceTools, CompiledListsAndDataDumpAsWritten) {
    TempFolder dir;
    WriteText(dir / "src.r",
              "# a comment\n"
              "file 'Pref' 'tmsr'\n"
              "resource 'STR#' 128 \"Captions\"\n"
              "    \"Cyan\"   # the first\n"
              "    \"say \\\"hi\\\"\\x01\"\n"
              "    \"\"\n"
              "end\n"
              "resource 'DATA' -3 \"\"\n"
              "    00 01 7f\n"
              "    4142\n"
              "end\n");
    int status = 0;
    std::string out = RunCommand(
        BinPath("rescompile") + " " + (dir / "src.r") + " " + (dir / "out.rsrc"), &status);
    // Stops the test here on failure, since the dump below needs the file this step writes.
    ASSERT_EQ(status, 0) << out;
    out = RunCommand(BinPath("resdump") + " " + (dir / "out.rsrc"), &status);
    ASSERT_EQ(status, 0) << out;
    // The list's 18 bytes are a two-byte count plus a length byte and the text of each entry: 2 +
    // (1+4) + (1+9) + (1+0). The escaped quotes and \x01 count as one byte each. The data line
    // also shows that hex pairs may be written together, as 4142 is 41 42.
    EXPECT_EQ(out, dir / "out.rsrc" +
                       ": type 'Pref', creator 'tmsr', 2 resources\n"
                       "'STR#' 128 \"Captions\" 18 bytes\n"
                       "  1: \"Cyan\"\n"
                       "  2: \"say \\\"hi\\\"\\x01\"\n"
                       "  3: \"\"\n"
                       "'DATA' -3 \"\" 5 bytes\n"
                       "    000000  00 01 7f 41 42                                   ...AB\n");
}

TEST(ResourceTools, SourceErrorsNameTheLineAndWriteNothing) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"resource 'STR#' 128 \"x\"\n  \"a\"\n", ":1: this resource has no \"end\""},
        {"resource 'STR#' 128 \"x\"\n  unquoted\nend\n", ":2: expected a text in double quotes"},
        {"resource STR# 128 \"x\"\nend\n", ":1: expected a four-character code"},
        {"resource 'STR#' 99999 \"x\"\nend\n", ":1: expected a resource number"},
        {"\n\nresources 'STR#' 1 \"x\"\n", ":3: expected \"file\" or \"resource\""},
        {"resource 'DATA' 1 \"x\"\n 0g\nend\n", ":2: \"0g\" is not hex"},
        {"resource 'STR#' 1 \"x\"\nend\nresource 'STR#' 1 \"y\"\nend\n",
         ":3: resource 'STR#' 1 is defined twice"},
        {"resource 'STR#' 1 \"x\"\n \"\xc3\xa9\"\nend\n", ":2: only ASCII text here"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the check for out.rsrc can't be confused by an earlier
        // run.
        TempFolder dir;
        WriteText(dir / "src.r", c.source);
        int status = 0;
        const std::string out = RunCommand(
            BinPath("rescompile") + " " + (dir / "src.r") + " " + (dir / "out.rsrc"), &status);
        EXPECT_EQ(status, 1) << c.source;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.source << "\ngave: " << out;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.rsrc")) << c.source;
    }
    TempFolder dir;
    WriteText(dir / "long.r", "resource 'STR#' 1 \"x\"\n \"" + std::string(256, 'a') + "\"\nend\n");
    int status = 0;
    const std::string out =
        RunCommand(BinPath("rescompile") + " " + (dir / "long.r") + " " + (dir / "o"), &status);
    EXPECT_NE(out.find(":2: a string list entry holds at most 255 bytes"), std::string::npos)
        << out;
    WriteText(dir / "junk", "this is plain text, not a resource file\n");
    const std::string dumped = RunCommand(BinPath("resdump") + " " + (dir / "junk"), &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(dumped.find("not a resource file"), std::string::npos) << dumped;
    const std::string folder = RunCommand(BinPath("resdump") + " " + dir.path, &status);
    EXPECT_EQ(status, 1);  // a message, not an abort
    EXPECT_NE(folder.find("not a regular file"), std::string::npos) << folder;
    RunCommand(BinPath("rescompile") + " " + dir.path + " " + (dir / "from-folder"), &status);
    EXPECT_EQ(status, 1);  // not an empty file that looks compiled
    EXPECT_FALSE(std::filesystem::exists(dir / "from-folder"));
}
