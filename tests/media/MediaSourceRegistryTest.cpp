// The registry and factory of media source classes, and the defaults of the interface, with
// small stand-in classes registered under extensions that no real class uses.
#include <gtest/gtest.h>

#include "media/MediaSource.h"
#include "media/TimeSource.h"

namespace prasket {
namespace {

// A source that keeps every default the interface offers.
class PlainSource : public MediaSource {
public:
    // "plainvid" is listed here and again in DisplayThreadSource, so a path ending in it shows
    // which class wins. "plainalt" belongs to this class alone.
    static std::vector<std::string> supportedFileExtensions() { return {"plainvid", "plainalt"}; }
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext*, Size, uint32_t)
    {
        // A path with "refuse" anywhere in it makes creation fail after the class has already been
        // matched, which lets the factory test tell a refusing class from an unknown extension.
        if (path.find("refuse") != std::string::npos) return nullptr;
        // DisplayThreadSource and AudioOnlySource inherit this function, so calling it through
        // either of them also makes a PlainSource.
        return std::shared_ptr<MediaSource>(new PlainSource);
    }
    bool areImagesAvailableNow() override { return false; }
    void setMediaTime(double m, int ml, double s, int sl, double v) override
    {
        clock.setMediaTime(m, ml, s, sl);
        clock.setExternalVelocity(v);
    }
    unsigned prepareFrames(unsigned) override { return 0; }
    bool bindFrame(unsigned) override { return false; }
    uint64_t frameNumber() override { return 0; }
    void completeLoad() override {}
    TimeSource* timeSource() override { return &clock; }
    Size size() override { return {64, 48}; }

    // timeSource() hands out the address of this member, so that pointer is valid only while the
    // source lives.
    TimeSource clock;
};

// The static functions here hide those of PlainSource; they are not virtual. They take effect only
// where the class itself is named, as in MediaSourceClassFor<DisplayThreadSource>, and not through
// a PlainSource or MediaSource pointer.
class DisplayThreadSource : public PlainSource {
public:
    static std::vector<std::string> supportedFileExtensions() { return {"plainqtz", "plainvid"}; }
    static bool loadsInDisplayThread() { return true; }
};

class AudioOnlySource : public PlainSource {
public:
    static std::vector<std::string> supportedFileExtensions() { return {"plainmp3"}; }
    static bool isAudioOnly() { return true; }
};

// Lookups hand back the addresses of these three objects, and the tests compare those addresses.
// They therefore have static storage and outlive each test in the suite.
const MediaSourceClassFor<PlainSource> plainClass("PlainSource");
const MediaSourceClassFor<DisplayThreadSource> displayThreadClass("DisplayThreadSource");
const MediaSourceClassFor<AudioOnlySource> audioOnlyClass("AudioOnlySource");

class MediaSourceRegistryTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The order matters: plainClass has to come
    // before displayThreadClass, or "clip.plainvid" would go to the display-thread class and both
    // the lookup test and the main-thread question for that path would fail.
    static void SetUpTestSuite()
    {
        MediaSource::registerMediaSourceClass(&plainClass);
        MediaSource::registerMediaSourceClass(&displayThreadClass);
        MediaSource::registerMediaSourceClass(&audioOnlyClass);
    }
};

TEST_F(MediaSourceRegistryTest, PathIsGivenToFirstClassWhoseExtensionMatchesIgnoringCase)
{
    // Only the text after the last dot of the file name counts, compared without case.
    // "/m/a.b/clip.plainalt" therefore matches by "plainalt", while a name without a dot, or with
    // nothing after it, matches no class.
    const struct {
        const char* path;
        const MediaSourceClass* expected;
    } cases[] = {
        {"/m/clip.PLAINVID", &plainClass},  // both classes list it: the first registered wins
        {"/m/clip.PlainQtz", &displayThreadClass},
        {"/m/a.b/clip.plainalt", &plainClass},
        {"/m/clip.plainmp3", &audioOnlyClass},
        {"/m/clip", nullptr},
        {"/m/folder.plainvid/clip", nullptr},  // the dot is in a folder name, not the file's
        {"/m/clip.", nullptr},
        {"/m/clip.unknownext", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaSource::_mediaSourceClassForFile(c.path), c.expected) << c.path;
}

TEST_F(MediaSourceRegistryTest, RegisteringTwiceOrNullLeavesRegistryUnchanged)
{
    // Plain auto makes a copy even if the function returns a reference. With a reference the list
    // would be compared with itself and the test could not fail.
    const auto before = MediaSource::registeredClasses();
    MediaSource::registerMediaSourceClass(&plainClass);
    MediaSource::registerMediaSourceClass(nullptr);
    EXPECT_EQ(MediaSource::registeredClasses(), before);
}

TEST_F(MediaSourceRegistryTest, QuestionsAboutPathsAnswerForEmptyAndUnknownPaths)
{
    EXPECT_FALSE(MediaSource::canCreateMediaSourceWithFile(""));
    EXPECT_FALSE(MediaSource::isAudioOnlyFile(""));
    // A path that no class takes counts as loadable in the main thread, so a true answer does not
    // mean that the file can be opened.
    EXPECT_TRUE(MediaSource::canLoadInMainThread(""));
    EXPECT_TRUE(MediaSource::canLoadInMainThread("/m/clip.unknownext"));
    EXPECT_FALSE(MediaSource::canLoadInMainThread("/m/clip.plainqtz"));
    // DisplayThreadSource lists "plainvid" too, but the question goes only to the first registered
    // match, plainClass, which keeps the default.
    EXPECT_TRUE(MediaSource::canLoadInMainThread("/m/clip.plainvid"));
    EXPECT_TRUE(MediaSource::isAudioOnlyFile("/m/song.PLAINMP3"));
    EXPECT_FALSE(MediaSource::isAudioOnlyFile("/m/clip.plainvid"));
    EXPECT_TRUE(MediaSource::canCreateMediaSourceWithFile("/m/clip.plainalt"));
}

TEST_F(MediaSourceRegistryTest, FactoryMakesSourceOrNull)
{
    EXPECT_NE(MediaSource::mediaSourceWithFile("/m/clip.PlainVid", nullptr, {320, 240}, 20), nullptr);
    // Null here comes from PlainSource::create after a successful match; in the next check no
    // class matches at all. A caller sees the same null for both.
    EXPECT_EQ(MediaSource::mediaSourceWithFile("/m/refuse.plainvid", nullptr, {320, 240}, 20), nullptr);
    EXPECT_EQ(MediaSource::mediaSourceWithFile("/m/clip.unknownext", nullptr, {320, 240}, 20), nullptr);
    EXPECT_EQ(MediaSource::previewImageForFile("/m/clip.plainvid"), nullptr);
    EXPECT_EQ(MediaSource::previewImageForFile("/m/clip.unknownext"), nullptr);
}

TEST_F(MediaSourceRegistryTest, SourceKeepingDefaultsIsReadyWithoutWarningAt120BPM)
{
    PlainSource source;
    EXPECT_TRUE(source.isMediaReady());
    EXPECT_TRUE(source.isMediaAlmostReady());
    EXPECT_FALSE(source.hasWarning());
    EXPECT_TRUE(source.warningDisplayed());
    EXPECT_EQ(source.warningString(), "Unknown Error");
    EXPECT_EQ(source.bpm(), 120.0);
    // PlainSource defines only size(), as 64 x 48, so the default mediaSize() has to take its
    // width from there.
    EXPECT_EQ(source.mediaSize().width, 64);
    EXPECT_EQ(source.beatGrid(), nullptr);
    EXPECT_EQ(MediaSource::supportedInputKeys().size(), 21u);
    // The constant serves as an index into the list of keys, so the order of the list has to stay
    // in step with the constants.
    EXPECT_EQ(MediaSource::supportedInputKeys()[kMediaInputMediaArtist2], "MediaArtist2");
}

TEST_F(MediaSourceRegistryTest, BeatIsConstantTempoAtMediaTimeAndZeroWithoutTempo)
{
    PlainSource source;
    // Absolute logic puts the clock straight at 3 s. At 120 beats a minute that is 3.0 x 120 / 60
    // = 6 beats. A tempo of zero or below gives 0, where plain arithmetic at -90 would give -4.5.
    source.setMediaTime(3.0, kTimeLogicAbsolute, 0, kTimeLogicAbsolute, 1.0);
    EXPECT_FLOAT_EQ(source.beat(120.0f), 6.0f);
    EXPECT_EQ(source.beat(0.0f), 0.0f);
    EXPECT_EQ(source.beat(-90.0f), 0.0f);
}

}  // namespace
}  // namespace prasket
