/*
 * Tests a preference store kept in an INI file under a temporary home. Values set by the user are
 * written to the file as they are set, while registered defaults stay in memory and answer for
 * keys that have no user value. The restart tests close one store and open a second over the same
 * path, so what the second returns without registered defaults must come from the file. Further
 * tests cover text conversion, observers, two threads and a path that cannot be written. Some
 * tests begin by expecting no settings file, so they need a fresh home.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QStringList>

#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/FileWriting.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"

namespace prasket::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// This must stay the path that standardUserDefaults writes to, because the last test looks for the
// standard store's file here.
std::string settingsPath()
{
    return (test::TempHome::path() / ".config" / "Prasket" / "Prasket.conf").string();
}

constexpr uint32_t kMooV = 0x4D6F6F56;  // 'MooV'

TEST(UserDefaults, TypedReadersParseText)
{
    struct Case {
        const char* text;
        bool asBool;
        long asInteger;
        double asDouble;
    };
    // Numbers are read from the front of the text and the rest is ignored. "1e3" is 1 as an
    // integer, which stops at the e, but 1000 as a double; "3e" has no exponent digits and is 3.
    // Integers too large for a long stop at its limits. In this table a boolean is true for the
    // yes and true words and wherever the integer is not 0, so "0.5" is false.
    const Case cases[] = {
        {"YES", true, 0, 0.0},
        {"NO", false, 0, 0.0},
        {"yes", true, 0, 0.0},
        {"true", true, 0, 0.0},
        {"  T", true, 0, 0.0},
        {"", false, 0, 0.0},
        {"abc", false, 0, 0.0},
        {"0", false, 0, 0.0},
        {"1", true, 1, 1.0},
        {"007", true, 7, 7.0},
        {"-3", true, -3, -3.0},
        {"  42px", true, 42, 42.0},
        {"2.9", true, 2, 2.9},
        {"-2.9", true, -2, -2.9},
        {"0.5", false, 0, 0.5},
        {".25", false, 0, 0.25},
        {"-1.0", true, -1, -1.0},
        {"100.0", true, 100, 100.0},
        {"1e3", true, 1, 1000.0},
        {"2.5E-1x", true, 2, 0.25},
        {"3e", true, 3, 3.0},
        {"nan", false, 0, 0.0},
        {"0x1A", false, 0, 0.0},
        {"99999999999999999999", true, LONG_MAX, 1e20},
        {"-99999999999999999999", true, LONG_MIN, -1e20},
    };
    UserDefaults defaults(settingsPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // Registering the key again replaces its former default. Nothing is ever set by the user
        // here, so each round reads the text just registered.
        defaults.registerDefaults({{"key", std::string(c.text)}});
        EXPECT_EQ(defaults.stringForKey("key"), c.text);
        EXPECT_EQ(defaults.boolForKey("key"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("key"), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("key"), c.asDouble);
        EXPECT_FLOAT_EQ(defaults.floatForKey("key"), static_cast<float>(c.asDouble));
        // Text is not converted to bytes: the data reader gives nothing for any of these strings.
        EXPECT_TRUE(defaults.dataForKey("key").empty());
    }
}

TEST(UserDefaults, TypedReadersOfCodesDataAndMissingKeys)
{
    UserDefaults defaults(settingsPath());
    defaults.registerDefaults({{"code", kMooV}, {"data", Bytes{0, 1, 255}}});

    EXPECT_EQ(defaults.integerForKey("code"), 1299148630);
    // A code reads as its decimal number, not as its four characters: 0x4D6F6F56 is 1299148630.
    EXPECT_EQ(defaults.stringForKey("code"), "1299148630");
    EXPECT_TRUE(defaults.boolForKey("code"));
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("code"), 1299148630.0);
    EXPECT_TRUE(defaults.dataForKey("code").empty());

    EXPECT_EQ(defaults.dataForKey("data"), (Bytes{0, 1, 255}));
    // Bytes have no text or number form, so the other readers answer as they do for a missing key.
    EXPECT_EQ(defaults.stringForKey("data"), "");
    EXPECT_FALSE(defaults.boolForKey("data"));
    EXPECT_EQ(defaults.integerForKey("data"), 0);

    // objectForKey tells a missing key from one that holds an empty or zero value; the typed
    // readers below give the same answer for both.
    EXPECT_FALSE(defaults.objectForKey("missing").has_value());
    EXPECT_EQ(defaults.stringForKey("missing"), "");
    EXPECT_FALSE(defaults.boolForKey("missing"));
    EXPECT_EQ(defaults.integerForKey("missing"), 0);
    EXPECT_EQ(defaults.doubleForKey("missing"), 0.0);
    EXPECT_TRUE(defaults.dataForKey("missing").empty());
}

// The typed setters store text, and the readers give back exactly what was set, also from
// a new store over the same file.
TEST(UserDefaults, SettersStoreTextThatReadsBackAfterRestart)
{
    {
        UserDefaults defaults(settingsPath());
        defaults.setBool(true, "b1");
        defaults.setBool(false, "b0");
        defaults.setInteger(-12, "i");
        // This value has no exact double, so it would not survive a detour through floating point
        // on the way in or out.
        defaults.setInteger(LONG_MAX, "imax");
        defaults.setDouble(0.1, "d");
        // Together with 0.1 this fixes the number format: 0.1 must be stored as just "0.1", yet a
        // third must come back to the last bit, which a fixed six digits would not do.
        defaults.setDouble(1.0 / 3.0, "third");
        defaults.setDouble(-2.5e-300, "tiny");
        // Must be written with float precision. Widened to double first, 0.1f would be stored as
        // 0.10000000149011612 and not as the "0.1" expected below.
        defaults.setFloat(0.1f, "f");
    }
    UserDefaults reopened(settingsPath());
    const std::pair<const char*, const char*> texts[] = {
        {"b1", "YES"}, {"b0", "NO"}, {"i", "-12"}, {"d", "0.1"}, {"f", "0.1"}};
    for (const auto& [key, text] : texts) {
        EXPECT_EQ(reopened.objectForKey(key), UserDefaults::Value(std::string(text))) << key;
    }
    EXPECT_TRUE(reopened.boolForKey("b1"));
    EXPECT_FALSE(reopened.boolForKey("b0"));
    EXPECT_EQ(reopened.integerForKey("i"), -12);
    EXPECT_EQ(reopened.integerForKey("imax"), LONG_MAX);
    EXPECT_EQ(reopened.doubleForKey("d"), 0.1);
    EXPECT_EQ(reopened.doubleForKey("third"), 1.0 / 3.0);
    EXPECT_EQ(reopened.doubleForKey("tiny"), -2.5e-300);
    EXPECT_EQ(reopened.floatForKey("f"), 0.1f);
}

// Texts the INI format treats specially, and bytes that are not text, come back unchanged.
TEST(UserDefaults, UserValueWinsAndSurvivesRestart)
{
    // These differ from the user values for the same keys, so a user value that got lost would
    // show up as the registered one.
    const std::map<std::string, UserDefaults::Value> registered = {
        {"flag", std::string("NO")}, {"text", std::string("")}, {"code", kMooV}, {"data", Bytes{}}};
    const std::map<std::string, UserDefaults::Value> stored = {
        {"flag", std::string("YES")},
        {"text", std::string("Hello, world; a=b \"quoted\" \\ @at Grüße\nline two")},
        {"atStart", std::string("@ByteArray(not bytes)")},
        {"empty", std::string("")},
        {"data", Bytes{0, 10, 13, 44, 59, 61, 64, 200, 255}},
    };
    {
        UserDefaults defaults(settingsPath());
        defaults.registerDefaults(registered);
        for (const auto& [key, value] : stored)
            defaults.setObject(value, key);
        defaults.setObject(uint32_t{0x6170706C}, "code");  // 'appl'
        // Read while the first store is still open: the user's YES already covers the registered
        // NO.
        EXPECT_TRUE(defaults.boolForKey("flag"));
    }
    UserDefaults reopened(settingsPath());
    // Defaults are not in the file, so each new store must register them again; doing it after
    // opening must not cover the values read from disk.
    reopened.registerDefaults(registered);
    for (const auto& [key, value] : stored)
        EXPECT_EQ(reopened.objectForKey(key), value) << key;
    EXPECT_TRUE(reopened.boolForKey("flag"));
    // Compared as a number and not through objectForKey, so the test leaves open which kind of
    // value a stored code comes back as.
    EXPECT_EQ(reopened.integerForKey("code"), 0x6170706C);
}

// A damaged or hand-edited file may hold values in Qt's binary encoding, which this store never
// writes; decoding one could ask for gigabytes. Such lines are taken out before anything reads the
// file, and the rest of the user's values stay.
// Values of forms this store never writes (binary streams, and Qt's rectangles, points and
// sizes, which no preference has) are taken out before reading; each is said once, to the log
// through start-up.
TEST(UserDefaults, ForeignEncodedValuesAreTakenOutOfTheFileBeforeReading)
{
    // An ofstream does not create folders, and the store has not run yet to make this one.
    std::filesystem::create_directories(std::filesystem::path(settingsPath()).parent_path());
    {
        std::ofstream file(settingsPath(), std::ios::binary);
        // [General] is the section where QSettings keeps keys without a group. The doubled
        // backslashes put the escapes into the file as text, not as the bytes they stand for.
        file << "[General]\n"
                "cacheMBSize=@Variant(\\0\\0\\0\\n\\0\\xff\\xff\\xff\\xf0)\n"
                "when=\"@DateTime(\\0\\0\\0\\x10\\0)\"\n"
                "frame=@Rect(0 0 10 10)\n"
                "origin=@Point(1 2)\n"
                "extent=@Size(3 4)\n"
                "outputQuality=80\n";
    }
    UserDefaults defaults(settingsPath());
    defaults.registerDefaults({{"cacheMBSize", std::string("512")}});
    // With its line gone, the key falls back to the registered 512.
    EXPECT_EQ(defaults.integerForKey("cacheMBSize"), 512);
    EXPECT_EQ(defaults.objectForKey("when"), std::nullopt);
    EXPECT_EQ(defaults.integerForKey("outputQuality"), 80);
    // Read straight from disk, to show that the lines were removed from the file and not merely
    // skipped in memory.
    std::ifstream file(settingsPath());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("@Variant"), std::string::npos);
    EXPECT_EQ(text.find("@DateTime"), std::string::npos);
    EXPECT_EQ(text.find("@Rect"), std::string::npos);
    EXPECT_EQ(text.find("@Point"), std::string::npos);
    EXPECT_EQ(text.find("@Size"), std::string::npos);
    EXPECT_NE(text.find("outputQuality=80"), std::string::npos);
    const std::vector<std::string> messages = defaults.takeIgnoredValueMessages();
    // One message for each of the five @ lines, in file order, so index 2 is frame; outputQuality
    // adds none.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[2], "The preference frame in " + settingsPath() +
                               " holds \"@Rect(0 0 10 10)\", a value Prasket does not write; it was removed.");
    // Taking the messages empties the list, so a second call has nothing to repeat.
    EXPECT_TRUE(defaults.takeIgnoredValueMessages().empty());
}

TEST(UserDefaults, RegisteredValuesAreNeverWrittenToTheFile)
{
    UserDefaults defaults(settingsPath());
    defaults.registerDefaults({{"registered", std::string("YES")}, {"code", kMooV}, {"data", Bytes{1, 2}}});
    EXPECT_TRUE(defaults.boolForKey("registered"));
    // With no user value there is nothing to save: that counts as success, and no file is made.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));

    defaults.setInteger(5, "userKey");
    ASSERT_TRUE(std::filesystem::exists(settingsPath()));
    // A separate reader lists what is really in the file, so a registered key written along with
    // userKey would be seen.
    QSettings file(QString::fromStdString(settingsPath()), QSettings::IniFormat);
    EXPECT_EQ(file.allKeys(), QStringList{"userKey"});
}

TEST(UserDefaults, RemoveFallsBackToTheRegisteredValue)
{
    {
        UserDefaults defaults(settingsPath());
        defaults.registerDefaults({{"cacheMBSize", std::string("1000")}});
        defaults.setInteger(250, "cacheMBSize");
        defaults.setString("x", "unregistered");
        EXPECT_EQ(defaults.integerForKey("cacheMBSize"), 250);
        defaults.removeObjectForKey("cacheMBSize");
        defaults.removeObjectForKey("unregistered");
        EXPECT_EQ(defaults.integerForKey("cacheMBSize"), 1000);
        EXPECT_FALSE(defaults.objectForKey("unregistered").has_value());
    }
    UserDefaults reopened(settingsPath());
    // No defaults are registered on this store, so an empty answer proves that the removal reached
    // the file.
    EXPECT_FALSE(reopened.objectForKey("cacheMBSize").has_value());
    EXPECT_FALSE(reopened.objectForKey("unregistered").has_value());
}

// Observers run after the lock is released: they can read the new value and even change
// another one from inside the call.
TEST(UserDefaults, ObserversHearEveryChange)
{
    UserDefaults defaults(settingsPath());
    std::vector<std::string> heard;
    std::vector<std::string> valuesSeen;
    const int first = defaults.addObserver([&](const std::string& key) {
        heard.push_back(key);
        valuesSeen.push_back(defaults.stringForKey(key));
        // Setting "c" calls the observers again from inside this call. That inner call has another
        // key and sets nothing, so the nesting ends there.
        if (key == "a") defaults.setString("from observer", "c");
    });
    int secondCalls = 0;
    const int second = defaults.addObserver([&](const std::string&) { ++secondCalls; });

    defaults.setBool(true, "a");
    defaults.setBool(true, "a");
    defaults.setDouble(0.5, "b");
    defaults.removeObjectForKey("b");
    // Setting the same value again still counts as a change, hence a, c twice. The key is recorded
    // before the nested set, so "a" comes before "c". The two b entries are the set and the
    // removal, and after the removal the value reads as empty.
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "c", "a", "c", "b", "b"}));
    EXPECT_EQ(valuesSeen, (std::vector<std::string>{"YES", "from observer", "YES", "from observer", "0.5", ""}));
    EXPECT_EQ(secondCalls, 6);

    defaults.removeObserver(first);
    defaults.setInteger(1, "b");
    EXPECT_EQ(heard.size(), 6u);
    EXPECT_EQ(secondCalls, 7);
    defaults.removeObserver(second);
    defaults.setInteger(2, "b");
    EXPECT_EQ(secondCalls, 7);
}

TEST(UserDefaults, TwoThreadsSetAndRead)
{
    UserDefaults defaults(settingsPath());
    defaults.registerDefaults({{"counter", std::string("0")}});
    // Atomic because the observer runs for sets made on both threads.
    std::atomic<int> changes = 0;
    defaults.addObserver([&](const std::string&) { ++changes; });
    constexpr int kSets = 200;

    std::thread writer([&] {
        for (int i = 1; i <= kSets; ++i)
            defaults.setInteger(i, "counter");
    });
    bool monotonic = true;
    long last = 0;
    for (int i = 0; i < kSets; ++i) {
        const long now = defaults.integerForKey("counter");
        // The writer only counts upwards from the registered 0, so a reading below an earlier one
        // means a stale or mixed value. Once false, the flag stays false.
        monotonic = monotonic && now >= last;
        last = now;
        defaults.setDouble(i * 0.5, "other");
    }
    writer.join();

    EXPECT_TRUE(monotonic);
    EXPECT_EQ(defaults.integerForKey("counter"), kSets);
    EXPECT_EQ(defaults.doubleForKey("other"), (kSets - 1) * 0.5);
    // One call for each set: 200 from the writer and 200 from this thread, with none merged or
    // lost.
    EXPECT_EQ(changes, 2 * kSets);
    UserDefaults reopened(settingsPath());
    EXPECT_EQ(reopened.integerForKey("counter"), kSets);
}

TEST(UserDefaults, SynchronizeReportsAFileThatCannotBeWritten)
{
    const auto blocker = test::TempHome::path() / "notAFolder";
    // The temporary stream closes at the end of this statement, leaving a plain file where the
    // store's path needs a folder.
    std::ofstream(blocker) << "x";
    // Static, so that the lambda below can reach it without a capture; cleared in case the test
    // runs more than once in a process.
    static std::vector<std::string> failures;
    failures.clear();
    setSaveFailureHandler(
        [](const std::string& path, const std::string& reason) { failures.push_back(path + ": " + reason); });
    UserDefaults defaults((blocker / "Prasket.conf").string());
    defaults.setString("kept for this run", "key");
    defaults.setString("changed again", "other");  // still failing: not said again
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(defaults.stringForKey("key"), "kept for this run");
    // The handler is global, so it is taken out again before other tests run.
    setSaveFailureHandler(nullptr);
    // Two sets and a synchronize all failed, yet exactly one message is expected. The values
    // themselves stay readable in memory.
    EXPECT_EQ(failures, std::vector<std::string>{(blocker / "Prasket.conf").string() + ": Not a directory"});
}

TEST(UserDefaults, StandardStoreWritesUnderTheConfigFolder)
{
    UserDefaults& standard = UserDefaults::standardUserDefaults();
    EXPECT_EQ(&standard, &UserDefaults::standardUserDefaults());
    // Merely getting the standard store must not create the file; the first set does.
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
    standard.setBool(true, "fullScreenOnStart");
    EXPECT_TRUE(std::filesystem::exists(settingsPath()));
    EXPECT_TRUE(UserDefaults(settingsPath()).boolForKey("fullScreenOnStart"));
}

}  // namespace
}  // namespace prasket::platform
