/*
 * Pins down the bytes of a chunked binary format and how it is written, read and saved. A chunk is
 * a four-character tag, a little-endian 32-bit size and its content, which may hold further
 * chunks. Writers add a header, add content, fill in the size and flush. Readers loop over tag and
 * size until the end, so a read that runs short has to move to the end or the loop would not stop.
 * Helpers turn bytes into hex text and parsed files into a short trace for comparison. The fixture
 * covers replacing a file without losing the old one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/BinaryFileIO.h"
#include "core/BinaryFileObject.h"
#include "platform/FileWriting.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

namespace fs = std::filesystem;

std::string hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    char pair[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

std::vector<uint8_t> bytesOfHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::istringstream stream(text);
    unsigned value;
    while (stream >> std::hex >> value)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

std::string fileHex(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return hex(bytes.data(), bytes.size());
}

void writeHexFile(const fs::path& path, const std::string& text)
{
    const auto bytes = bytesOfHex(text);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<fs::path> folderEntries(const fs::path& folder)
{
    return {fs::directory_iterator(folder), fs::directory_iterator()};
}

// Parses the children of a chunk the way the program's readers do: "kid1" holds a byte,
// "kid2" a Float32, "deep" further children, "leaf" a byte; anything else is skipped.
std::string describeChildren(BinaryFileObject& object)
{
    std::string trace;
    while (!object.hasReadEverything()) {
        const auto tag = object.readHeader();
        const uint32_t size = object.readSize();
        // A cut header leaves the object fully read, which ends the loop; a size of 0 is passed
        // over without a trace entry.
        if (!tag || size == 0) continue;
        if (!trace.empty()) trace += " ";
        if (*tag == "kid1" || *tag == "leaf") {
            trace += *tag + "=" + std::to_string(object.readByte());
        } else if (*tag == "kid2") {
            std::ostringstream value;
            value << object.readFloat32();
            trace += *tag + "=" + value.str();
        } else if (*tag == "deep") {
            auto child = object.readObject(size);
            trace += "deep(" + describeChildren(*child) + ")";
        } else {
            object.readOver(size);
            trace += "skip " + *tag;
        }
    }
    return trace;
}

// Reads a whole file with the program's reading loop and describes what it found. "runaway"
// means the loop did not come to an end.
std::string readChunks(const fs::path& path)
{
    BinaryFileIO io;
    if (!io.openFileForReading(path)) return "unreadable";
    std::string trace;
    for (int rounds = 0; io.filePosition() < io.fileSize(); ++rounds) {
        // Each round should move the position forward; a reader that stood still on damaged input
        // would otherwise hang the test.
        if (rounds > 100) return "runaway";
        const auto tag = io.readHeader();
        const uint32_t size = io.readSize();
        if (!tag || size == 0) continue;
        if (*tag == "vrsn") {
            const auto text = io.readString(size);
            // readString gives no value when the content is cut short or is not UTF-8, and the
            // trace then says none.
            trace += "vrsn=" + (text ? std::to_string(chunkFileVersion(*text)) : std::string("none")) + ";";
        } else if (*tag == "nest" || *tag == "tree") {
            auto object = io.readObject(size);
            trace += *tag + "(" + describeChildren(*object) + ");";
        } else {
            io.readOver(size);
            trace += "skip " + *tag + ";";
        }
    }
    io.closeFile();
    return trace;
}

TEST(BinaryFileObject, EncodesValuesAndChunksByteExactly)
{
    const double nan = std::nan("");
    // Float32 is 16.16 fixed point: 1.5 * 65536 = 0x00018000, stored low byte first as 00 80 01
    // 00. Only the low 32 bits are kept, so 32768 becomes 2^31 and reads as negative, and 65536.5
    // loses its 65536. Float64 is 32.32 fixed point: -0.25 becomes 0xFFFFFFFFC0000000. The values
    // out of its range, and NaN, store the same pattern as -2^31.
    const struct {
        const char* what;
        std::function<void(BinaryFileObject&)> build;
        const char* expected;
    } cases[] = {
        {"chunk abcd with byte 7", [](auto& o) { o.addHeader("abcd"), o.addByte(7), o.calculateHeaderSize(); },
         "61 62 63 64 01 00 00 00 07"},
        {"five-character tag uses the first four",
         [](auto& o) { o.addHeader("abcde"), o.addByte(7), o.calculateHeaderSize(); }, "61 62 63 64 01 00 00 00 07"},
        {"three-character tag starts no chunk", [](auto& o) { o.addHeader("abc"), o.addByte(7); }, "07"},
        {"two children sized one after the other",
         [](auto& o) {
             // Each size is filled in before the next header is added, because calculateHeaderSize
             // works on the chunk begun last.
             o.addHeader("kid1"), o.addByte(1), o.calculateHeaderSize();
             o.addHeader("kid2"), o.addUInt32(2), o.calculateHeaderSize();
         },
         "6B 69 64 31 01 00 00 00 01 6B 69 64 32 04 00 00 00 02 00 00 00"},
        {"string without terminator", [](auto& o) { o.addHeader("strg"), o.addString("Ab"), o.calculateHeaderSize(); },
         "73 74 72 67 02 00 00 00 41 62"},
        {"empty string adds nothing", [](auto& o) { EXPECT_FALSE(o.addString("")); }, ""},
        {"UInt32 little-endian", [](auto& o) { o.addUInt32(0x01020304); }, "04 03 02 01"},
        {"UInt64 little-endian", [](auto& o) { o.addUInt64(0x0102030405060708); }, "08 07 06 05 04 03 02 01"},
        {"Float32 1.5", [](auto& o) { o.addFloat32(1.5); }, "00 80 01 00"},
        {"Float32 -1.5", [](auto& o) { o.addFloat32(-1.5); }, "00 80 FE FF"},
        {"Float32 0.00001 truncates to 0", [](auto& o) { o.addFloat32(0.00001); }, "00 00 00 00"},
        {"Float32 -32768", [](auto& o) { o.addFloat32(-32768.0); }, "00 00 00 80"},
        {"Float32 32768 wraps", [](auto& o) { o.addFloat32(32768.0); }, "00 00 00 80"},
        {"Float32 65536.5 wraps", [](auto& o) { o.addFloat32(65536.5); }, "00 80 00 00"},
        {"Float32 beyond 64 bits", [](auto& o) { o.addFloat32(1e300); }, "00 00 00 00"},
        {"Float32 NaN", [nan](auto& o) { o.addFloat32(nan); }, "00 00 00 00"},
        {"Float64 -0.25", [](auto& o) { o.addFloat64(-0.25); }, "00 00 00 C0 FF FF FF FF"},
        {"Float64 1.0", [](auto& o) { o.addFloat64(1.0); }, "00 00 00 00 01 00 00 00"},
        {"Float64 -2^31 in range", [](auto& o) { o.addFloat64(-2147483648.0); }, "00 00 00 00 00 00 00 80"},
        {"Float64 2^31 out of range", [](auto& o) { o.addFloat64(2147483648.0); }, "00 00 00 00 00 00 00 80"},
        {"Float64 -1e300 out of range", [](auto& o) { o.addFloat64(-1e300); }, "00 00 00 00 00 00 00 80"},
        {"Float64 NaN", [nan](auto& o) { o.addFloat64(nan); }, "00 00 00 00 00 00 00 80"},
    };
    for (const auto& c : cases) {
        BinaryFileObject object(256);
        c.build(object);
        EXPECT_EQ(hex(object.byteBuffer(), object.bytesFull()), c.expected) << c.what;
    }
}

TEST(BinaryFileObject, FixedPointReadsBack)
{
    const struct {
        double value, float32, float64;
    } cases[] = {
        {1.5, 1.5, 1.5},         {-0.25, -0.25, -0.25},       {0.00001, 0.0, 0.00001}, {32768.0, -32768.0, 32768.0},
        {65536.5, 0.5, 65536.5}, {1e300, 0.0, -2147483648.0},
    };
    for (const auto& c : cases) {
        BinaryFileObject object(64);
        object.addFloat32(c.value);
        object.addFloat64(c.value);
        object.setReadBytesIntoBuffer(object.bytesFull());
        // The Float32 answers are multiples of 1/65536 and can be compared exactly. Float64 has
        // steps of 2^-32, about 2.3e-10, so 0.00001 needs the tolerance.
        EXPECT_EQ(object.readFloat32(), c.float32) << c.value;
        EXPECT_NEAR(object.readFloat64(), c.float64, 1e-9) << c.value;
        EXPECT_TRUE(object.hasReadEverything());
    }
}

TEST(BinaryFileObject, ReadsPastTheEndConsumeTheRestAndAnswerEmpty)
{
    // Each read asks for at least four bytes while three are present. A partial value is not
    // returned and the three bytes are used up, which is what lets the reading loops come to an
    // end on cut data.
    const struct {
        const char* what;
        std::function<bool(BinaryFileObject&)> read;  // true when the answer is the empty one
    } cases[] = {
        {"readBytes", [](auto& o) { return o.readBytes(4, nullptr) == 0; }},
        {"readUInt32", [](auto& o) { return o.readUInt32() == 0; }},
        {"readUInt64", [](auto& o) { return o.readUInt64() == 0; }},
        {"readFloat64", [](auto& o) { return o.readFloat64() == 0.0; }},
        {"readHeader", [](auto& o) { return !o.readHeader(); }},
        {"readString", [](auto& o) { return !o.readString(4); }},
        {"readOver", [](auto& o) { return !o.readOver(4); }},
        {"readObject with a huge size",
         [](auto& o) {
             // The result is used without a null check here and in the reading helpers, so
             // readObject has to return an object even when the size cannot be met.
             auto object = o.readObject(0xFFFFFFFF);
             return object->bytesFull() == 0 && object->hasReadEverything();
         }},
    };
    for (const auto& c : cases) {
        BinaryFileObject object(16);
        object.addUInt8Buffer(bytesOfHex("01 02 03").data(), 3);
        object.setReadBytesIntoBuffer(object.bytesFull());
        EXPECT_TRUE(c.read(object)) << c.what;
        EXPECT_TRUE(object.hasReadEverything()) << c.what;
        EXPECT_EQ(object.readByte(), 0) << c.what;
    }
}

TEST(BinaryFileObject, SetReadBytesNeverExceedsTheCapacity)
{
    BinaryFileObject object(4);
    object.setReadBytesIntoBuffer(1000);
    EXPECT_EQ(object.bytesFull(), 4u);
    EXPECT_EQ(object.readUInt64(), 0u);
}

TEST(BinaryFileVersion, FoldsTheTextBeforeTheSlash)
{
    // Each character adds its code minus 48 after the sum so far is multiplied by 10: abc gives
    // 49, 50 and 51, so 4900 + 500 + 51 = 5451. An exclamation mark is 33 - 48 = -15, which wraps
    // to UINT64_MAX - 14. Text too long for 64 bits stops at UINT64_MAX, and the fold ends at the
    // first slash.
    const struct {
        const char* text;
        uint64_t version;
    } cases[] = {
        {"12/Title", 12},
        {"104/Recording/with/slashes", 104},
        {"100", 100},
        {"", 0},
        {"/x", 0},
        {"abc", 49 * 100 + 50 * 10 + 51},
        {"9:", 100},  // not checked for digits
        {"!", UINT64_MAX - 14},
        {"99999999999999999999999/x", UINT64_MAX},
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", UINT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chunkFileVersion(c.text), c.version) << c.text;
}

TEST(BinaryFileIO, WritesChunksAndReadsThemBack)
{
    const fs::path path = TempHome::path() / "chunks.bin";
    BinaryFileIO io;
    ASSERT_TRUE(io.openFileForWriting(path));
    io.setMaxArraySize(1024);

    io.addHeader("vrsn");
    EXPECT_TRUE(io.addString("12/Title"));
    EXPECT_TRUE(io.calculateHeaderSize());
    EXPECT_TRUE(io.flushBuffer());

    io.addHeader("empt");
    // A chunk without content has no size to fill in; it is dropped, and none of its bytes appear
    // in the file compared below.
    EXPECT_FALSE(io.calculateHeaderSize());
    EXPECT_FALSE(io.flushBuffer());

    io.addHeader("nest");
    auto children = io.beginBinaryFileObject();
    // The nested object may use what the buffer of 8320 bytes has left after the 8 bytes of the
    // open header.
    EXPECT_EQ(children->capacity(), 8320u - 8);
    children->addHeader("kid1"), children->addByte(1), children->calculateHeaderSize();
    children->addHeader("kid2"), children->addFloat32(1.5), children->calculateHeaderSize();
    // The children are built apart and copied in as content, so this has to come before the
    // parent's size is computed: kid1 takes 9 bytes and kid2 12, which gives 21 or 0x15.
    EXPECT_TRUE(io.addObject(*children));
    io.calculateHeaderSize();
    EXPECT_TRUE(io.flushBuffer());

    io.addHeader("tree");
    auto parent = io.beginBinaryFileObject();
    BinaryFileObject leaf(64);
    leaf.addHeader("leaf"), leaf.addByte(9), leaf.calculateHeaderSize();
    // Sizes are settled from the inside out: the leaf's 9 bytes are the content of deep, and
    // deep's 17 bytes are the content of tree, hence 0x09 and 0x11.
    parent->addHeader("deep"), parent->addObject(leaf), parent->calculateHeaderSize();
    io.addObject(*parent);
    io.calculateHeaderSize();
    io.flushBuffer();

    io.addHeader("unkn");
    io.addUInt8Buffer(bytesOfHex("01 02 03").data(), 3);
    io.calculateHeaderSize();
    io.flushBuffer();
    EXPECT_TRUE(io.closeFile());

    EXPECT_EQ(fileHex(path),
              "76 72 73 6E 08 00 00 00 31 32 2F 54 69 74 6C 65 "
              "6E 65 73 74 15 00 00 00 6B 69 64 31 01 00 00 00 01 6B 69 64 32 04 00 00 00 00 80 01 00 "
              "74 72 65 65 11 00 00 00 64 65 65 70 09 00 00 00 6C 65 61 66 01 00 00 00 09 "
              "75 6E 6B 6E 03 00 00 00 01 02 03");
    EXPECT_EQ(readChunks(path), "vrsn=12;nest(kid1=1 kid2=1.5);tree(deep(leaf=9));skip unkn;");
}

TEST(BinaryFileIO, TopLevelChunkHoldsAtMost8311ContentBytes)
{
    BinaryFileIO io;
    io.setMaxArraySize(1024);
    io.addHeader("full");
    EXPECT_TRUE(io.addUInt8Buffer(nullptr, 8310));
    EXPECT_FALSE(io.addString("ab"));  // all or nothing: the one byte that fits is not added
    EXPECT_TRUE(io.addByte(1));
    EXPECT_FALSE(io.addByte(2));
    EXPECT_EQ(io.beginBinaryFileObject()->capacity(), 1u);

    const fs::path path = TempHome::path() / "full.bin";
    // Opening the file keeps the chunk already in the buffer: 8 header bytes and 8311 of content
    // make the 8319 checked below.
    ASSERT_TRUE(io.openFileForWriting(path));
    io.calculateHeaderSize();
    EXPECT_TRUE(io.flushBuffer());
    EXPECT_TRUE(io.closeFile());
    EXPECT_EQ(fs::file_size(path), 8319u);
}

TEST(BinaryFileIO, AddsNeedABufferAndFlushesNeedAFile)
{
    BinaryFileIO io;
    io.addHeader("none");
    EXPECT_FALSE(io.addByte(1));
    io.setMaxArraySize(16);
    io.addHeader("abcd");
    io.addByte(1);
    io.calculateHeaderSize();
    EXPECT_FALSE(io.flushBuffer());  // no file: the chunk is dropped
    io.addHeader("abcd");            // the buffer was emptied, so a new chunk can begin
    EXPECT_TRUE(io.addByte(2));
}

TEST(BinaryFileIO, DamagedFilesEndTheReadingLoopCleanly)
{
    // The oversized child claims 0x7FFFFFFF bytes inside a parent of 10: it comes out empty and
    // uses up that parent only, so the next chunk is still read. That one holds a single byte, too
    // short for a tag, and gives nest() as well. A file cut in a tag or a size adds nothing to the
    // trace.
    const struct {
        const char* what;
        const char* bytes;
        const char* trace;
    } cases[] = {
        {"cut in a tag", "6E 65", ""},
        {"cut in a size", "6E 65 73 74 01 00", ""},
        {"content shorter than its size", "6E 65 73 74 05 00 00 00 01 02", "nest();"},
        {"size 0xFFFFFFFF", "6E 65 73 74 FF FF FF FF 01", "nest();"},
        {"skipped chunk shorter than its size", "61 62 63 64 05 00 00 00 01", "skip abcd;"},
        {"child larger than its parent",
         "6E 65 73 74 0A 00 00 00 64 65 65 70 FF FF FF 7F 01 02 6E 65 73 74 01 00 00 00 00", "nest(deep());nest();"},
        {"version longer than the file", "76 72 73 6E 10 00 00 00 31 32", "vrsn=none;"},
        {"version not UTF-8", "76 72 73 6E 02 00 00 00 C3 28", "vrsn=none;"},
        {"good chunk then a cut one", "76 72 73 6E 02 00 00 00 31 32 6E 65 73", "vrsn=12;"},
    };
    for (const auto& c : cases) {
        const fs::path path = TempHome::path() / "damaged.bin";
        writeHexFile(path, c.bytes);
        EXPECT_EQ(readChunks(path), c.trace) << c.what;
    }
}

TEST(BinaryFileIO, OversizedObjectIsEmptyAndMovesToTheEnd)
{
    const fs::path path = TempHome::path() / "short.bin";
    writeHexFile(path, "6E 65 73 74 00 10 00 00 01 02 03");
    BinaryFileIO io;
    ASSERT_TRUE(io.openFileForReading(path));
    EXPECT_EQ(io.readHeader(), "nest");
    const auto object = io.readObject(io.readSize());
    EXPECT_EQ(object->bytesFull(), 0u);
    // Moving to the end is what stops a loop that compares position with size; later reads there
    // give no tag and a size of 0.
    EXPECT_EQ(io.filePosition(), io.fileSize());
    EXPECT_FALSE(io.readHeader());
    EXPECT_EQ(io.readSize(), 0u);
}

// Starts each test with a folder holding one valid chunk file of 64 letters and keeps its bytes as
// hex, so a test can tell the old file from a new one and count what a save leaves behind.
class BinaryFileAtomicWrite : public testing::Test {
protected:
    void SetUp() override
    {
        folder = TempHome::path() / "presets";
        fs::create_directory(folder);
        path = folder / "FXPresets";
        writeChunk(path, std::string(64, 'o'));
        oldBytes = fileHex(path);
    }

    static bool writeChunk(const fs::path& to, const std::string& text)
    {
        BinaryFileIO io;
        if (!io.openFileForWriting(to)) return false;
        io.setMaxArraySize(1024);
        io.addHeader("text");
        io.addString(text);
        io.calculateHeaderSize();
        // The result is kept so that closeFile runs even after a failed flush; either failure
        // makes the save fail.
        const bool flushed = io.flushBuffer();
        return io.closeFile() && flushed;
    }

    fs::path folder, path;
    std::string oldBytes;
};

TEST_F(BinaryFileAtomicWrite, ReplacesTheFileKeepingItsPermissions)
{
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(writeChunk(path, "new"));
    EXPECT_EQ(fileHex(path), "74 65 78 74 03 00 00 00 6E 65 77");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folderEntries(folder).size(), 1u);
}

// A write that fails part-way (here the file-size limit, which holds even for root) must not
// cost the previous file, and leaves no temporary file behind.
TEST_F(BinaryFileAtomicWrite, FailedWriteKeepsTheOldFile)
{
    // The old file is 72 bytes and within the limit, while the new chunk of 508 bytes passes it.
    // The text still fits the buffer, so the failure comes from writing and not from addString.
    const bool written = test::withFileSizeLimit(100, [&] { return writeChunk(path, std::string(500, 'n')); });

    EXPECT_FALSE(written);
    EXPECT_EQ(fileHex(path), oldBytes);
    EXPECT_EQ(folderEntries(folder).size(), 1u);
}

TEST_F(BinaryFileAtomicWrite, UnwritableFolderKeepsTheOldFile)
{
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
    // Without write permission no temporary can be created in the folder or renamed there. The
    // file itself stays writable, so overwriting it in place would succeed and be caught.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(writeChunk(path, "new"));
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(fileHex(path), oldBytes);
}

TEST_F(BinaryFileAtomicWrite, WriteThroughASymbolicLinkReplacesItsTarget)
{
    const fs::path link = TempHome::path() / "link";
    fs::create_symlink(path, link);
    EXPECT_TRUE(writeChunk(link, "new"));
    // Renaming a temporary onto the link's own path would replace the link with a plain file and
    // leave the target old.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fileHex(path), "74 65 78 74 03 00 00 00 6E 65 77");
}

// The chunk files and the settings documents are saved by different code; both must leave a
// linked file where the link points, with the permissions the user gave it.
TEST_F(BinaryFileAtomicWrite, BothSavePathsFollowALinkAndKeepTheMode)
{
    const std::pair<const char*, std::function<bool(const fs::path&)>> writers[] = {
        {"chunk file", [](const fs::path& to) { return writeChunk(to, "new"); }},
        {"document", [](const fs::path& to) { return platform::writeFileAtomically(to.string(), "new"); }},
    };
    for (const auto& [what, write] : writers) {
        SCOPED_TRACE(what);
        const fs::path target = folder / (std::string(what) + ".target");
        std::ofstream(target) << "old";
        ::chmod(target.c_str(), 0600);
        const fs::path link = TempHome::path() / (std::string(what) + ".link");
        fs::create_symlink(target, link);
        ASSERT_TRUE(write(link));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_NE(fileHex(target), "6F 6C 64");
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
    EXPECT_EQ(folderEntries(folder).size(), 3u);  // no temporary left
}

// Only the temporaries of saves whose process has ended are ours to remove.
TEST_F(BinaryFileAtomicWrite, StaleTemporariesOfEndedSavesAreRemoved)
{
    const pid_t ended = fork();
    // _exit ends the child without running the test program's exit handlers or flushing its copy
    // of buffered output.
    if (ended == 0) _exit(0);
    // Until it is waited for, an ended child still has an entry in the process table and its id
    // would count as in use.
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended), self = std::to_string(getpid());
    // A file is removed when its name is a dot, a non-empty name, .tmp-, the id of an ended
    // process, a dash and a number. The entries marked false each break one part: a live id, no
    // leading dot, a letter for the number, no name, or no number.
    const std::pair<std::string, bool> files[] = {
        {".FXPresets.tmp-" + dead + "-7", true},  {"._AUTOSAVE.xml.tmp-" + dead + "-0", true},
        {".FXPresets.tmp-" + self + "-1", false}, {".FXPresets.tmp-1-1", false},  // a live process
        {"FXPresets.tmp-" + dead + "-1", false},  {".FXPresets.tmp-" + dead + "-x", false},
        {".tmp-" + dead + "-1", false},           {".FXPresets.tmp-" + dead, false},
    };
    for (const auto& [name, _] : files)
        std::ofstream(folder / name) << "x";
    // A folder is left alone even when its name fits the pattern, so the count stays 2.
    fs::create_directory(folder / (".Folder.tmp-" + dead + "-2"));
    EXPECT_EQ(platform::removeStaleTemporaries(folder.string()), 2);
    for (const auto& [name, removed] : files)
        EXPECT_EQ(fs::exists(folder / name), !removed) << name;
    EXPECT_TRUE(fs::exists(folder / (".Folder.tmp-" + dead + "-2")));
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(BinaryFileAtomicWrite, AppendingAddsToTheFileInPlace)
{
    BinaryFileIO io;
    ASSERT_TRUE(io.openFileForAppending(path));
    io.setMaxArraySize(16);
    io.addHeader("more");
    io.addByte(5);
    io.calculateHeaderSize();
    EXPECT_TRUE(io.flushBuffer());
    EXPECT_TRUE(io.closeFile());
    // The old bytes come first and unchanged: appending writes to the existing file and brings one
    // whole chunk with its own header.
    EXPECT_EQ(fileHex(path), oldBytes + " 6D 6F 72 65 01 00 00 00 05");
}

}  // namespace
}  // namespace prasket::test
