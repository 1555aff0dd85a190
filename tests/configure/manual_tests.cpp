// The bundle's manual: a PDF that a viewer opens, whose text names every
// control a person sees in the settings window (read off the window's
// layout, so the two cannot drift apart) and the keys and tools it talks of.
#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include "configure_fixture.h"

namespace {

const fs::path kBundle = fs::path(BinDir()) / "Zorvane.bundle";

// Lower case, with runs of white space made single and typeset apostrophes
// plain: how a word is looked for in the manual's text, whatever its line
// breaks and typography.
std::string Folded(std::string text) {
    const std::string apostrophe = "\u2019";
    for (size_t at; (at = text.find(apostrophe)) != std::string::npos;)
        text.replace(at, apostrophe.size(), "'");
    std::string out;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The captions of the visible controls of the settings windows: titles,
// captions and a choice's items. Texts the window sets itself (the value
// labels and the frame counter) are left out, and so are hints (static
// texts that are whole sentences); so are a caption's colon and a button's
// ellipsis.
std::set<std::string> WindowCaptions(const std::string& nib) {
    std::set<std::string> captions;
    const std::regex control(R"(<control\b[^>]*>)");
    const std::regex attribute(R"re(\b(kind|text|items|signature|hidden)="([^"]*)")re");
    for (auto it = std::sregex_iterator(nib.begin(), nib.end(), control);
         it != std::sregex_iterator(); ++it) {
        std::string kind, text, items, signature, hidden;
        const std::string tag = it->str();
        for (auto a = std::sregex_iterator(tag.begin(), tag.end(), attribute);
             a != std::sregex_iterator(); ++a) {
            const std::string name = (*a)[1], value = (*a)[2];
            (name == "kind"        ? kind
             : name == "text"      ? text
             : name == "items"     ? items
             : name == "signature" ? signature
                                   : hidden) = value;
        }
        if (hidden == "true" || signature == "Lgnd" || signature == "ClpM") continue;
        if (kind == "text" && signature.empty() && text.ends_with(".")) continue;
        std::string all = text + "|" + items;
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find('|', start);
            if (end == std::string::npos) end = all.size();
            std::string word = all.substr(start, end - start);
            if (word.ends_with("\u2026")) word.resize(word.size() - std::string("\u2026").size());
            while (!word.empty() &&
                   (word.back() == ':' || word.back() == '.' || word.back() == ' '))
                word.pop_back();
            if (!word.empty()) captions.insert(word);
            start = end + 1;
        }
    }
    return captions;
}

TEST(Manual, IsAPdfThatNamesEveryControlOfTheWindow) {
    if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo"))
        GTEST_SKIP()
            << "pdftotext or pdfinfo is missing (apt-get install poppler-utils): the manual's text "
               "is not checked here";
    const fs::path pdf = kBundle / "Contents/Resources/manual.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << pdf << " was not built";
    const RunResult info = RunShell("pdfinfo " + Quote(pdf));
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Title:           Zorvane manual"), std::string::npos)
        << info.output;
    int pages = 0;
    std::sscanf(info.output.substr(info.output.find("Pages:") + 6).c_str(), "%d", &pages);
    EXPECT_GE(pages, 3);

    const RunResult text = RunShell("pdftotext -layout " + Quote(pdf) + " -");
    ASSERT_EQ(text.status, 0) << text.output;
    const std::string manual = Folded(text.output);

    // What a new user must find in it, window or not.
    std::set<std::string> words = {
        "Preview", "Cyan", "Magenta", "Yellow", "Frame", "previous", "next", "Video format", "NTSC",
        "PAL", "HD", "Keep", "Whole frame", "Reset", "Help", "About", "Cancel", "OK",
        "corner handle", "option", "shift", "Return", "Escape", "kelzo-Prefs", "hyhost configure",
        "hyhost render", "zorprefs set", "zorprefs show",
        // typed as it stands, not with a typeset tilde
        "~/.config"};
    const fs::path nib = kBundle / "Contents/Resources/zor.nib";
    if (fs::exists(nib)) {
        const std::set<std::string> captions = WindowCaptions(ReadText(nib));
        EXPECT_GE(captions.size(), 10u)
            << "the settings window's layout has too few captions to be read";
        words.insert(captions.begin(), captions.end());
    }
    for (const std::string& word : words)
        EXPECT_NE(manual.find(Folded(word)), std::string::npos)
            << "the manual does not name '" << word << "'";
}

}  // namespace
