// The transition choice: its preset file, the control-table intake, and the random-transition
// table's pick cycle (every allowed transition once before any repeats), also while the main
// thread edits the table during picks.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "EffectsTestSupport.h"
#include "control/ControlDefinition.h"
#include "effects/RandomTransitionTable.h"
#include "effects/TransitionManager.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"

namespace prasket::test {
namespace {

using TransitionFileTest = EffectsFixture;

TEST_F(TransitionFileTest, RoundTripAndRandomSavedAs65535)
{
    TransitionManager written(31);
    written.setTransitionTags(TransitionUtils::sharedTransitionUtils().allTags());
    const auto path = TempHome::path() / "TransitionO1Presets";
    written.setPresetFile(path.string());
    // A value goes to whichever transition is selected at the time, so Iris has to be selected
    // before its value is set. Selecting Random afterwards leaves that value in place under tag
    // 26.
    written.SAFEUpdateSelect(26);  // Iris
    written.SAFEUpdateValue1(0.2);
    written.SAFEUpdateSelect(kRandomTransitionTag);
    ASSERT_TRUE(written.writeToFile());
    const std::string file = readFile(path);
    EXPECT_NE(file.find(chunk("trgb", u32(128) + u32(65535))), std::string::npos);
    // The value is stored as one byte: 0.2 * 255 = 51. The two bytes before it are the index and
    // id that the reading cases below vary.
    EXPECT_NE(file.find(chunk("trob", chunk("trid", "Iris") + chunk("trbd", bytes({0, 1, 51})))), std::string::npos);

    TransitionManager read(31);
    read.setTransitionTags(TransitionUtils::sharedTransitionUtils().allTags());
    read.setPresetFile(path.string());
    ASSERT_EQ(read.readFromFile(), PresetFileStatus::Loaded);
    read.loadVariablesFromVariableManager();
    EXPECT_EQ(read.SAFESelectTag(), kRandomTransitionTag);
    EXPECT_DOUBLE_EQ(read.SAFEValue1ForTransition(26), 51.0 / 255.0);
    EXPECT_EQ(read.SAFEValue1ForTransition(kRandomTransitionTag), 0.0);  // Random has no value of its own
}

TEST_F(TransitionFileTest, HandMadeFilesFollowTheReadingRules)
{
    const std::string version = chunk("vrsn", "100/Another Writer");
    struct Case {
        const char* what;
        std::string body;
        uint32_t selected;
        uint32_t wipeValue;  // Wipe H, factory value 127
    };
    // Each row states both the selection and the Wipe H value, so a chunk that disturbs the
    // setting it does not name is caught too. In the byte form {128, 20, 7}, 128 is the key, 20
    // its value, and the unpaired 7 is dropped.
    const Case cases[] = {
        {"selection only", chunk("trgb", u32(128) + u32(19)), 19, 127},
        {"selection by bytes", chunk("trgl", bytes({128, 20, 7})), 20, 127},
        {"trbd of index 1 and id 2 change nothing",
         chunk("trob", chunk("trid", "Wipe H") + chunk("trbd", bytes({1, 1, 9}))) +
             chunk("trob", chunk("trid", "Wipe H") + chunk("trbd", bytes({0, 2, 9}))),
         0, 127},
        {"a value", chunk("trob", chunk("trid", "Wipe H") + chunk("trbd", bytes({0, 1, 9}))), 0, 9},
        {"a short pair is skipped", chunk("trgb", u32(128) + u32(21) + u32(128)), 21, 127},
        {"the title wins over a moved tag", chunk("trgb", u32(128) + u32(4)) + chunk("trsl", "Grid 2"), 20, 127},
        {"an unknown title leaves the tag", chunk("trgb", u32(128) + u32(4)) + chunk("trsl", "Gone"), 4, 127},
    };
    for (const Case& c : cases) {
        // A new store per case, so that 0 and 127 really mean "untouched" and not something left
        // by the case before.
        TransitionVariableManager store(31);
        ASSERT_EQ(store.readFromFile(writeFile("transitions", version + c.body).string()), PresetFileStatus::Loaded)
            << c.what;
        EXPECT_EQ(store.getGlobal(128), c.selected) << c.what;
        EXPECT_EQ(store.getTransitionValue(9, 0), c.wipeValue) << c.what;
    }
    TransitionVariableManager store(31);
    const std::string truncated = version + chunk("trgb", u32(128) + u32(19)) +
                                  chunk("trob", chunk("trid", "Wipe H") + chunk("trbd", bytes({0, 1, 9})));
    // Cutting two bytes damages only the last chunk; the selection chunk ahead of it is still
    // whole.
    EXPECT_EQ(store.readFromFile(writeFile("cut", truncated.substr(0, truncated.size() - 2)).string()),
              PresetFileStatus::Damaged);
    // Loading is all or nothing: the intact selection of 19 must not reach the store when a later
    // chunk is damaged.
    EXPECT_EQ(store.getGlobal(128), 0u);
}

// The three transition controls of the table, each applied once per change.
TEST_F(TransitionFileTest, ControlTableIntake)
{
    TransitionManager transition(31);
    // The control value picks by position in this list, not by tag: 2/3 lands on index 2, which is
    // tag 26.
    transition.setTransitionTags({1, 9, 26, kRandomTransitionTag});
    // Cleared first, so that the flag found set at the end can only come from control 2.
    transition.setUpdateRandomTransition(false);
    ControlDefinition control{};
    double lastUpdate = 0.0;

    control._doubleValue = 2.0 / 3.0;  // the third item
    control._updateFlag = 1.0;
    transition.SAFEUpdateControl(0, &control, &lastUpdate);
    EXPECT_EQ(transition.SAFESelectTag(), 26u);
    EXPECT_EQ(lastUpdate, 1.0);
    EXPECT_DOUBLE_EQ(transition.SAFEValue1(), 127.0 / 255.0);  // Iris's own value comes with it

    // The flag is still 1.0, equal to lastUpdate, so the new value is ignored; applied, it would
    // point at the end of the list.
    control._doubleValue = 1.0;  // not newer: not applied
    transition.SAFEUpdateControl(0, &control, &lastUpdate);
    EXPECT_EQ(transition.SAFESelectTag(), 26u);

    // Each control keeps its own last-update time. Starting from 0, the single flag 2.0 counts as
    // new for control 1 and again for control 2.
    double valueUpdate = 0.0;
    control._updateFlag = 2.0;
    control._doubleValue = 0.5;
    transition.SAFEUpdateControl(1, &control, &valueUpdate);
    // 0.5 * 255 = 127.5 is rounded up to 128, so the value reads back as 128/255 and not as 0.5.
    EXPECT_DOUBLE_EQ(transition.SAFEValue1(), 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(transition.SAFEValue1ForTransition(26), 128.0 / 255.0);

    double refreshUpdate = 0.0;
    transition.SAFEUpdateControl(2, &control, &refreshUpdate);
    EXPECT_TRUE(transition.SAFEShouldUpdateRandomTransition());

    // Index 3 is past the three transition controls: even with a newer flag, its update time stays
    // at 0.
    double otherUpdate = 0.0;
    transition.SAFEUpdateControl(3, &control, &otherUpdate);
    EXPECT_EQ(otherUpdate, 0.0);
}

class RandomTransitionTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<platform::UserDefaults>((TempHome::path() / "prefs.conf").string());
        // The registered defaults decide which rows start ticked. randomD is registered here
        // although its row is only added later by a test.
        defaults->registerDefaults({{"randomA", std::string("YES")},
                                    {"randomB", std::string("YES")},
                                    {"randomC", std::string("YES")},
                                    {"randomD", std::string("YES")},
                                    {"randomOff", std::string("NO")}});
        // Rows count from 0 and differ from tags: rows 0, 1, 2 and 3 carry tags 1, 2, 3 and 4.
        table = std::make_unique<RandomTransitionTable>(defaults.get());
        table->addTransition("A", "randomA", 1);
        table->addTransition("B", "randomB", 2);
        table->addTransition("Off", "randomOff", 3);
        table->addTransition("C", "randomC", 4);
        table->addTransition("No key", "", 5);
        table->addTransition("", "randomA", 6);
    }

    // The frame loop's pick: any entry of the remaining list, then taken out of the cycle.
    uint32_t pick(size_t choice)
    {
        // A copy of the list, so the index below stays valid while another thread edits the table.
        // The tag may already be unticked by the time it is reported as selected.
        const auto tags = table->enabledTagArray();
        if (tags.empty()) return 1;  // Random plays Dissolve
        const uint32_t tag = tags[choice % tags.size()];
        table->selectedTag(tag);
        return tag;
    }

    // Declared before the table, which works through a raw pointer to it, so that the table is
    // destroyed first.
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<RandomTransitionTable> table;
};

TEST_F(RandomTransitionTableTest, EveryAllowedTransitionOnceBeforeAnyRepeats)
{
    EXPECT_EQ(table->numberOfRows(), 4u);  // rows without a title or key are not added
    // The start value varies the order of picks: 7 gives indexes 1, 0 and 0 as the list shrinks
    // from three entries to one.
    for (size_t choice : {0u, 1u, 2u, 7u}) {
        std::set<uint32_t> cycle;
        for (int i = 0; i < 3; ++i)
            cycle.insert(pick(choice + size_t(i)));
        EXPECT_EQ(cycle, (std::set<uint32_t>{1, 2, 4})) << choice;  // never the unticked row
    }

    // Unticking a row in the middle of a cycle restarts it without that row.
    pick(0);
    table->setEnabled(1, false);
    EXPECT_FALSE(defaults->boolForKey("randomB"));
    // Tag 1, taken by the pick just above, is back in the list.
    EXPECT_EQ(table->enabledTagArray(), (std::vector<uint32_t>{1, 4}));

    table->setEnabled(0, false);
    table->setEnabled(3, false);
    EXPECT_TRUE(table->enabledTagArray().empty());
    // Tag 1 is unticked here, so this is the fallback for an empty list and not a pick from the
    // table.
    EXPECT_EQ(pick(0), 1u);

    // A row added later is part of the next cycle.
    table->addTransition("D", "randomD", 7);
    EXPECT_EQ(table->enabledTagArray(), std::vector<uint32_t>{7});
}

TEST_F(RandomTransitionTableTest, PicksAndEditsFromTwoThreads)
{
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        size_t choice = 0;
        while (!stop.load()) {
            const uint32_t tag = pick(choice++);
            // Tag 3 is allowed because the loop below also ticks the Off row, and 1 also covers
            // moments when no row is ticked.
            if (tag < 1 || tag > 4) ADD_FAILURE() << tag;
        }
    });
    for (int round = 0; round < 200; ++round) {
        // The periods 4 and 3 share no factor, so within 12 rounds each of the first four rows is
        // both ticked and unticked.
        table->setEnabled(size_t(round % 4), round % 3 != 0);
        // Runs at rounds 0, 50, 100 and 150. The repeated title, key and tag still make separate
        // rows, giving 4 + 4 = 8 at the end.
        if (round % 50 == 0) table->addTransition("Extra", "randomOff", 4);
    }
    // Must come before the join, or the picking loop would never end.
    stop = true;
    frames.join();
    EXPECT_EQ(table->numberOfRows(), 8u);
}

TEST(RandomTransitionRowsTest, BuiltInRowsLeaveOutStayAndBackground)
{
    std::set<uint32_t> tags;
    for (const auto& row : RandomTransitionTable::builtInRows())
        tags.insert(row.tag);
    // Tags are gathered in a set, so two rows sharing a tag would lower this number.
    EXPECT_EQ(tags.size(), 25u);
    for (uint32_t never : {0u, 11u, 27u, 28u, 29u, 30u})
        EXPECT_EQ(tags.count(never), 0u) << never;
}

}  // namespace
}  // namespace prasket::test
