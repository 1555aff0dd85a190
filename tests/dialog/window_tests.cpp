// The settings window as a person first meets it: the window of each video
// format with the processed preview and the effect rectangle on it.
#include "DialogFixture.h"
#include "dialog/dlgUtils.h"

TEST_F(DialogTest, EachFormatOpensItsWindowOnTheProcessedPreview) {
    const struct {
        int16_t format;
        const char* window;
    } cases[] = {{1, "configNTSC"}, {2, "configPAL"}, {3, "configHD"}, {0, "configNTSC"}, {7, "configNTSC"}};
    config_->startRel = relRect{0.25, 0.75, 0.2, 0.7};
    config_->sliders[1] = 90;
    config_->sliders[3] = 20;
    for (const auto& c : cases) {
        config_->mediaType = c.format;
        Click(std::string("expect-window ") + c.window + "\nexpect-text Lgnd 1 \"90%\"\nexpect-text ClpM 1 \"0/9\"\n" +
              "screenshot window-" + std::to_string(c.format) + "\nkey Escape\n");
    }
}
