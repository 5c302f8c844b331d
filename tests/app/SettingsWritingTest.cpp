// Saving the settings while frames run never keeps the frame thread or the main thread waiting
// for the disk: the FX sequencer's and the mixer FX's locks, which the frame thread takes every
// frame, are free while their files are written, at quit and from the autosave; and the
// autosave's files are written on a thread of its own, so the main thread goes on at once.
//
// Each write of the test's files is held at its start until the test has looked at the locks
// and at the thread that asked for the save.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "app/FXAutomationServices.h"
#include "app/SettingsAutosave.h"
#include "platform/BackgroundFileWriter.h"
#include "core/BinaryFileIO.h"
#include "core/DebugLogger.h"
#include "platform/FileWriting.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

// Holds every write of a file in `folder` until the test lets it go on.
struct WriteGate {
    std::mutex lock;
    std::condition_variable changed;
    std::string folder;
    std::string writing;  // the file whose write waits
    bool open = false;

    static WriteGate& shared()
    {
        static WriteGate gate;
        return gate;
    }
    static void observe(const std::string& path)
    {
        WriteGate& gate = shared();
        std::unique_lock guard(gate.lock);
        if (gate.folder.empty() || path.rfind(gate.folder, 0) != 0) return;
        gate.writing = path;
        gate.open = false;
        gate.changed.notify_all();
        // Bounded, so that a save that waits in the wrong place fails the test instead of hanging it.
        gate.changed.wait_for(guard, 20s, [&] { return gate.open; });
    }
    std::string waitForWrite()
    {
        std::unique_lock guard(lock);
        changed.wait_for(guard, 20s, [&] { return !writing.empty(); });
        return writing;
    }
    void letGo()
    {
        std::lock_guard guard(lock);
        open = true;
        writing.clear();
        changed.notify_all();
    }
};

struct DuringTheWrite {
    std::string file;
    bool sequencerLockFree = false;
    bool mixerFXLockFree = false;
    bool saverWentOn = false;  // the thread that asked for the save was no longer inside it
};

class SettingsWritingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = test::TempHome::path() / ("settings-writing-" + std::to_string(++runs));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        DebugLogger::cleanUpDebugLogger();  // the log of this test's home
        defaults = std::make_unique<platform::UserDefaults>((folder / "Prasket.conf").string());
        fx = std::make_unique<FXAutomationServices>(folder.string(), folder.string(), *defaults);
        {
            std::lock_guard guard(WriteGate::shared().lock);
            WriteGate::shared().folder = folder.string() + "/";
        }
        platform::setWriteObserverForTests(&WriteGate::observe);
    }
    void TearDown() override
    {
        platform::setWriteObserverForTests(nullptr);
        std::lock_guard guard(WriteGate::shared().lock);
        WriteGate::shared().folder.clear();
    }

    // Waits for the next write of the test's files, looks at the locks as the frame thread takes
    // them and at whether the saver went on, then lets the write go on.
    // With `saverMayGoOn`, waits (bounded) for the saver to return while this write is held: a
    // saver that waits for the disk never does, one that does not may still be on its way out.
    DuringTheWrite duringTheNextWrite(const std::atomic<bool>& saverWentOn, bool saverMayGoOn = false)
    {
        WriteGate& gate = WriteGate::shared();
        DuringTheWrite seen;
        seen.file = std::filesystem::path(gate.waitForWrite()).filename().string();
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (saverMayGoOn && !saverWentOn.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        seen.saverWentOn = saverWentOn.load();
        FXSequencer& sequencer = fx->fxSequencer();
        MixerFX& mixerFX = fx->mixerFX();
        // A lock the save holds comes free only once its write goes on: the gate opens before
        // these end.
        auto sequencerTaken = std::async(std::launch::async, [&] {
            sequencer.lockSequencer();
            sequencer.unlockSequencer();
        });
        auto mixerFXTaken = std::async(std::launch::async, [&] {
            mixerFX.lockMixerFX();
            mixerFX.unlockMixerFX();
        });
        seen.sequencerLockFree = sequencerTaken.wait_for(10s) == std::future_status::ready;
        seen.mixerFXLockFree = mixerFXTaken.wait_for(10s) == std::future_status::ready;
        gate.letGo();
        return seen;
    }

    void expectWrittenWithTheLocksFree(const DuringTheWrite (&writes)[2])
    {
        EXPECT_EQ(writes[0].file, FXAutomationServices::kFXSequencerSettings);
        EXPECT_EQ(writes[1].file, FXAutomationServices::kMixerFXSettings);
        for (const DuringTheWrite& write : writes) {
            SCOPED_TRACE(write.file);
            EXPECT_TRUE(write.sequencerLockFree);
            EXPECT_TRUE(write.mixerFXLockFree);
            std::ifstream file(folder / write.file);
            const std::string text((std::istreambuf_iterator<char>(file)), {});
            EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
        }
    }

    static inline int runs = 0;
    std::filesystem::path folder;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<FXAutomationServices> fx;
};

// At quit the files are written on the calling thread, but after the copy has left the locks.
TEST_F(SettingsWritingTest, AtQuitTheFXFilesAreWrittenWithTheFrameThreadsLocksFree)
{
    std::atomic<bool> saved{false};
    std::thread quit([&] {
        fx->save();
        saved = true;
    });
    const DuringTheWrite writes[2] = {duringTheNextWrite(saved), duringTheNextWrite(saved)};
    quit.join();
    expectWrittenWithTheLocksFree(writes);
}

// The autosave only serialises on the main thread: saveNow returns while its files are still
// being written, with the locks free.
TEST_F(SettingsWritingTest, TheAutosaveWritesOnItsOwnThreadWithTheFrameThreadsLocksFree)
{
    PRASKET_REQUIRE_WIDGETS();
    SettingsAutosave autosave(10s);
    autosave.addSaver([this] { fx->save(); });
    // The effects' chunk files are streamed: made in memory and written on the same thread.
    const std::string chunkFile = (folder / "Effects.fxpreset").string();
    autosave.addSaver([&] {
        BinaryFileIO io;
        ASSERT_TRUE(io.openFileForWriting(chunkFile));
        io.setMaxArraySize(1024);
        io.addHeader("vrsn");
        io.addString("100/test");
        io.calculateHeaderSize();
        io.flushBuffer();
        EXPECT_TRUE(io.closeFile());
    });
    std::atomic<bool> returned{false};
    DuringTheWrite writes[2], chunks;
    std::thread disk([&] {
        writes[0] = duringTheNextWrite(returned, true);
        writes[1] = duringTheNextWrite(returned, true);
        chunks = duringTheNextWrite(returned, true);
    });
    autosave.saveNow();
    returned = true;
    disk.join();
    autosave.waitUntilWritten();
    EXPECT_TRUE(writes[0].saverWentOn) << "the main thread waited for the disk";
    expectWrittenWithTheLocksFree(writes);
    EXPECT_EQ(chunks.file, "Effects.fxpreset");
    EXPECT_GT(std::filesystem::file_size(chunkFile), 8u);
}

// A file saved at once (a save the performer asked for) while the writer still holds an older
// content for it keeps the newer content.
TEST_F(SettingsWritingTest, AFileWrittenAtOnceIsNotOverwrittenWithTheWritersOlderContent)
{
    std::filesystem::create_directories(folder / "held");
    {
        std::lock_guard guard(WriteGate::shared().lock);
        WriteGate::shared().folder = (folder / "held").string() + "/";
    }
    const std::string mappings = (folder / "_AUTOSAVE.xml").string();
    platform::BackgroundFileWriter writer;
    writer.write((folder / "held/first.xml").string(), "first");  // held at its start
    WriteGate::shared().waitForWrite();
    writer.write(mappings, "older");
    EXPECT_TRUE(platform::writeFileAtomically(mappings, "newer"));
    WriteGate::shared().letGo();
    writer.waitUntilIdle();
    std::ifstream file(mappings);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), {}), "newer");
}

}  // namespace
}  // namespace prasket
