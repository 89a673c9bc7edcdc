#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/options.h"
#include "shell/setup.h"

namespace {

// A stand-in for the dialog window and the rest of the program: it records what the procedure asks.
struct recorded {
    std::vector<intptr_t> ended;
    std::vector<std::string> checked, opened;
    int sound_answer = 0;
    int sound_asked = 0;
    int open_answer = 1;
} seen;

const setup_actions fake = {
    [](plat_dialog*, intptr_t result) { seen.ended.push_back(result); },
    [](plat_dialog*, int first, int last, int id) {
        seen.checked.push_back(std::to_string(first) + ".." + std::to_string(last) + ":" + std::to_string(id));
    },
    [](plat_dialog*, const char* path) {
        seen.opened.emplace_back(path);
        return seen.open_answer;
    },
    [](plat_dialog*) {
        ++seen.sound_asked;
        return seen.sound_answer;
    },
};

// The options the procedure writes into.
show_options options;

intptr_t send(unsigned message, uintptr_t wparam)
{
    setup_session session{&fake, &options};
    return setup_procedure(nullptr, message, wparam, 0, &session);
}
intptr_t command(int id, int notification = 0)
{
    return send(PLAT_DIALOG_COMMAND, static_cast<uintptr_t>(notification) << 16 | static_cast<uint16_t>(id));
}

class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen = recorded{};
        options = show_options{};
    }
};

} // namespace

TEST_F(SetupDialog, OpensWithDirectDraw7Checked)
{
    EXPECT_EQ(send(PLAT_DIALOG_INIT, 0), 0);
    EXPECT_EQ(seen.checked, std::vector<std::string>{"1002..1004:1003"});
    EXPECT_EQ(options.driver_choice, CHOICE_DX7);
}

// Go and cancel end the dialog with the command's whole first parameter, notification code included.
TEST_F(SetupDialog, GoAndCancelEndWithTheCommandsFirstParameter)
{
    struct {
        int id, notification;
        intptr_t result;
    } cases[] = {{SETUP_GO, 0, 1}, {SETUP_CANCEL, 0, 2}, {SETUP_GO, 1, 0x10001}, {SETUP_CANCEL, 5, 0x50002}};
    for (const auto& c : cases) {
        seen.ended.clear();
        EXPECT_EQ(command(c.id, c.notification), 1);
        EXPECT_EQ(seen.ended, std::vector<intptr_t>{c.result}) << c.id << " " << c.notification;
    }
    EXPECT_EQ(options.driver_choice, CHOICE_DX7);
}

// The driver choice keeps the last radio button clicked; no radio command ends the dialog.
TEST_F(SetupDialog, DriverChoiceIsTheLastRadioButtonClicked)
{
    struct {
        std::vector<int> clicks;
        int choice;
    } cases[] = {{{}, CHOICE_DX7}, {{CHOICE_GDI}, CHOICE_GDI}, {{CHOICE_DX3, CHOICE_DX7}, CHOICE_DX7},
                 {{CHOICE_GDI, CHOICE_DX3}, CHOICE_DX3}};
    for (const auto& c : cases) {
        options.driver_choice = CHOICE_DX7;
        for (int id : c.clicks) EXPECT_EQ(command(id), 0);
        EXPECT_EQ(options.driver_choice, c.choice);
    }
    EXPECT_TRUE(seen.ended.empty());
}

// Only a completed sound set-up turns detection off; a cancelled one later leaves it off.
TEST_F(SetupDialog, CompletedSoundSetUpTurnsDetectionOff)
{
    seen.sound_answer = 0;
    EXPECT_EQ(command(SETUP_SOUND), 0);
    EXPECT_EQ(options.sound_detect, 1);
    seen.sound_answer = 1;
    EXPECT_EQ(command(SETUP_SOUND), 0);
    EXPECT_EQ(options.sound_detect, 0);
    seen.sound_answer = 0;
    EXPECT_EQ(command(SETUP_SOUND), 0);
    EXPECT_EQ(options.sound_detect, 0);
    EXPECT_EQ(seen.sound_asked, 3);
    EXPECT_TRUE(seen.ended.empty());
}

// A click on the picture asks for the about page; a request that fails leaves the dialog open.
TEST_F(SetupDialog, PictureOpensTheAboutPage)
{
    seen.open_answer = 0;
    EXPECT_EQ(command(SETUP_PICTURE), 0);
    EXPECT_EQ(seen.opened, std::vector<std::string>{"about.html"});
    EXPECT_TRUE(seen.ended.empty());
}

// Other controls and other messages change nothing.
TEST_F(SetupDialog, AnythingElseDoesNothing)
{
    EXPECT_EQ(command(1001), 0);
    EXPECT_EQ(command(0xFFFF), 0);
    EXPECT_EQ(send(0x0200, SETUP_GO), 0);  // not a command, though its parameter looks like Go
    EXPECT_TRUE(seen.ended.empty() && seen.checked.empty() && seen.opened.empty());
    EXPECT_EQ(seen.sound_asked, 0);
    EXPECT_EQ(options.driver_choice, CHOICE_DX7);
    EXPECT_EQ(options.sound_detect, 1);
}

// The dialog's choice picks the driver: the last radio button clicked before Go, or DirectDraw 7 when none
// was; an id that is no radio button picks none (the show then ends without a message).
TEST_F(SetupDialog, ChoiceMapsToItsDriver)
{
    const struct {
        int click;  // 0: none
        const char* driver;
        const char* failure;
    } cases[] = {{1002, "dx3", "Failed to use DirectDraw3"},
                 {1003, "dx7", "Failed to use DirectDraw7"},
                 {1004, "win32gdi", "Failed to use GDI"},
                 {0, "dx7", "Failed to use DirectDraw7"}};
    for (auto c : cases) {
        options = show_options{};
        send(PLAT_DIALOG_INIT, 0);
        if (c.click) command(c.click);
        command(1);
        const driver_entry* e = driver_by_choice(options.driver_choice);
        ASSERT_NE(e, nullptr) << c.click;
        EXPECT_STREQ(e->name, c.driver);
        EXPECT_STREQ(e->failure, c.failure);
    }
    for (int other : {0, 1, 2, 1000, 1001, 1005, -1003})
        EXPECT_EQ(driver_by_choice(other), nullptr) << other;
}
