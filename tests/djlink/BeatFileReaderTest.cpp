// The beat readers over files tagged by mutagen (MP3 ID3v2.3 and v2.4, WAV and AIFF ID3 chunks,
// MP4 freeform items) and over damaged copies of them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/BeatPayload.h"
#include "djlink/BeatManager.h"
#include "djlink/ID3Parser.h"
#include "media/VideoSource.h"
#include "support/MediaFixtures.h"
#include "support/BeatPayloadBytes.h"
#include "support/TempHome.h"

namespace prasket::djlink {
namespace {

namespace fs = std::filesystem;
using test::atom;
using test::putFloat;
using test::putWord;

// Markers at 1, 9 and 17 s with 16 beats between neighbours, then 120 BPM and one trailing byte.
std::vector<uint8_t> gridBody()
{
    // The numbers agree with each other: 16 beats at 120 BPM last 8 s, the distance between
    // neighbours.
    std::vector<uint8_t> body;
    putWord(body, 3);
    putFloat(body, 1.0f);
    putWord(body, 16);
    putFloat(body, 9.0f);
    putWord(body, 16);
    // The last marker has no neighbour to count beats to, so the tempo follows its position
    // instead of a beat count.
    putFloat(body, 17.0f);
    putFloat(body, 120.0f);
    body.push_back(0);
    return body;
}

// Two digits per byte, the high half first: {1, 0} gives "0100". Binary objects reach the tagging
// script as text because a program argument cannot hold a zero byte.
std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

std::string base64(const std::vector<uint8_t>& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Three bytes form 24 bits, which are cut into four groups of six. A group that starts beyond
    // the last input bit becomes '=': for the single byte 0x31 the groups start at bits 0, 6, 12
    // and 18 of 8, which gives "MQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t chunk = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) chunk |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
        for (int k = 0; k < 4; ++k)
            text.push_back(i * 8 + k * 6 < bytes.size() * 8 ? alphabet[(chunk >> (18 - 6 * k)) & 63] : '=');
    }
    return text;
}

// The object of a GEOB frame: the payload after its MIME type, file name and description.
std::string geobGrid(const std::vector<uint8_t>& body)
{
    // The bytes 1 and 0 stand before the marker count, as they do in geobContent.
    std::vector<uint8_t> object{1, 0};
    object.insert(object.end(), body.begin(), body.end());
    return "geob:Platra BeatGrid:" + hex(object);
}

// Runs the tagging script, which puts the items on a copy of the source in the temporary home, and
// answers the path of that copy.
fs::path tagged(const std::string& kind, const fs::path& source, const std::string& name,
                const std::vector<std::string>& items)
{
    const fs::path target = test::TempHome::path() / name;
    std::vector<std::string> command = {"/usr/bin/python3",
                                        (fs::path(PRASKET_SOURCE_DIR) / "tests/djlink/tag_beat_file.py").string(), kind,
                                        source.string(), target.string()};
    command.insert(command.end(), items.begin(), items.end());
    // An ASSERT cannot be used in a function that returns a value, so after a failure the path is
    // still returned and the caller's own checks run on.
    EXPECT_EQ(test::runProgram(command), 0) << "mutagen could not tag " << name;
    return target;
}

fs::path mp3Source()
{
    return test::mediaFixture("beat-sine.mp3", {"-f", "lavfi", "-i", "sine=frequency=220:duration=1", "-ac", "1"});
}

// Checks the grid of gridBody by its values. Two stretches of 16 beats make 32 at the last marker,
// and 5 s lies halfway between 1 and 9 s, hence beat 8. The ASSERTs protect the lines after them
// but leave only this helper; the calling test goes on, so each message names the file.
void expectThreeMarkerGrid(const BeatGrid* grid, const std::string& what)
{
    ASSERT_NE(grid, nullptr) << what;
    ASSERT_TRUE(grid->isValid()) << what;
    ASSERT_EQ(grid->count(), 3u) << what;
    EXPECT_FLOAT_EQ(grid->position(0), 1.0f) << what;
    EXPECT_FLOAT_EQ(grid->position(2), 17.0f) << what;
    EXPECT_FLOAT_EQ(grid->cumulativeBeats(2), 32.0f) << what;
    EXPECT_FLOAT_EQ(grid->bpm(), 120.0f) << what;
    EXPECT_FLOAT_EQ(grid->beatForTime(5.0f), 8.0f) << what;
}

TEST(BeatFileReaders, MutagenTaggedSongsGiveTheirGrid)
{
    const fs::path mp3 = mp3Source();
    const fs::path wav = test::mediaFixture("beat-sine.wav", {"-f", "lavfi", "-i", "sine=frequency=220:duration=1"});
    const fs::path aiff = test::mediaFixture("beat-sine.aiff", {"-f", "lavfi", "-i", "sine=frequency=220:duration=1"});
    // An object with another description that starts with the same two bytes: the reader has to
    // choose its frame by the description.
    const std::string other = "geob:Other Object:" + hex({1, 0, 1, 2, 3});
    // The grid frame comes before or after the others, so the order must not matter. A tempo frame
    // alone leaves the beat invalid, as the two files without a grid show, and the upper-case AIFF
    // extension is accepted here.
    struct Case {
        std::string kind;
        fs::path source;
        std::string name;
        std::vector<std::string> items;
        bool valid;
    } cases[] = {
        {"id3v23", mp3, "v23.mp3", {"tbpm:120", other, geobGrid(gridBody())}, true},
        {"id3v24", mp3, "v24.mp3", {geobGrid(gridBody()), "tbpm:120"}, true},
        {"id3v24", mp3, "tempo-only.mp3", {"tbpm:128", other}, false},
        {"wave", wav, "song.wav", {"tbpm:120", geobGrid(gridBody())}, true},
        {"aiff", aiff, "song.AIFF", {geobGrid(gridBody())}, true},
        {"wave", wav, "no-grid.wav", {"tbpm:120"}, false},
    };
    for (const Case& c : cases) {
        const fs::path file = tagged(c.kind, c.source, c.name, c.items);
        const BeatObject beat = BeatManager::readBeat(file.string());
        EXPECT_EQ(beat.isValid(), c.valid) << c.name;
        if (c.valid) expectThreeMarkerGrid(beat.beatGrid().get(), c.name);
    }
}

TEST(BeatFileReaders, MutagenFreeformItemsOfMP4FilesGiveGridTempoAndFirstCue)
{
    const fs::path m4a =
        test::mediaFixture("beat-sine.m4a", {"-f", "lavfi", "-i", "sine=frequency=220:duration=1", "-c:a", "aac"});
    const fs::path mp4 = test::mediaFixture(
        "beat-clip.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-pix_fmt", "yuv420p"});
    // An entry is a position in milliseconds and 15 more bytes. Filling these with 0x7F instead of
    // zero makes a reader with a wrong step land on values far from the expected ones.
    std::vector<uint8_t> markers;
    putWord(markers, 2);
    for (uint32_t ms : {2500u, 1250u}) {
        putWord(markers, ms);
        markers.resize(markers.size() + 15, 0x7F);
    }
    // The tempo is stored as text that ends with a zero byte, not as a binary number.
    const std::vector<uint8_t> tempoText = {'1', '2', '4', '.', '0', 0};
    const std::string ns(beatpayload::kMetadataNamespace);
    // Line feeds every 72 characters, as some writers wrap base64.
    std::string wrapped = base64(test::beatPayload(beatpayload::Kind::BeatGrid, gridBody()));
    // The step is 73 because each inserted line feed moves the rest along by one. The size is read
    // anew on each round, since the text grows.
    for (std::size_t at = 72; at < wrapped.size(); at += 73)
        wrapped.insert(at, "\n");
    // Each item is a name, the namespace and the base64 payload, separated by colons. The tempo
    // travels in the item called autgain.
    const std::vector<std::string> items = {
        "beatgrid:" + ns + ":" + wrapped,
        "markers:" + ns + ":" + base64(test::beatPayload(beatpayload::Kind::Markers, markers)),
        "autgain:" + ns + ":" + base64(test::beatPayload(beatpayload::Kind::Autotags, tempoText)),
    };
    for (const auto& [source, name] : {std::pair{m4a, "song.m4a"}, std::pair{mp4, "clip.mp4"}}) {
        const fs::path file = tagged("mp4", source, name, items);
        const BeatObject beat = BeatManager::readBeat(file.string());
        expectThreeMarkerGrid(beat.beatGrid().get(), name);
        ASSERT_TRUE(beat.bpmGrid() && beat.bpmGrid()->isValid()) << name;
        EXPECT_FLOAT_EQ(beat.bpmGrid()->bpm(), 124.0f) << name;
        // The smaller of 2500 and 1250 ms, although it comes second in the list.
        EXPECT_FLOAT_EQ(beat.bpmGrid()->firstBeat(), 1.25f) << name;
    }
    // The video source reads the same atoms of its own movie.
    BeatGrid grid;
    BPMGrid tempo;
    EXPECT_TRUE(VideoSource::parseBeatGrid(tagged("mp4", mp4, "movie.mp4", items).string(), grid, tempo));
    expectThreeMarkerGrid(&grid, "video source");
    // Items of another namespace and files without items carry nothing.
    const std::string foreign =
        "beatgrid:com.example.other:" + base64(test::beatPayload(beatpayload::Kind::BeatGrid, gridBody()));
    // The payload is the valid one from above, so only the namespace can be the reason for the
    // missing grid.
    EXPECT_FALSE(BeatManager::readBeat(tagged("mp4", m4a, "foreign.m4a", {foreign}).string()).isValid());
    EXPECT_FALSE(BeatManager::readBeat(m4a.string()).isValid());
}

// Adding at the end leaves every earlier byte where it was, so the offsets inside the movie stay
// valid.
void append(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(BeatFileReaders, RawAtomsAfterAnFFmpegMovieGiveGridAndTempo)
{
    const fs::path mp4 = test::mediaFixture(
        "beat-clip.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-pix_fmt", "yuv420p"});
    const fs::path movie = test::TempHome::path() / "raw.mov";
    // The test changes its file, so it works on a copy; the fixture is used by another test under
    // the same name.
    fs::copy_file(mp4, movie);
    std::vector<uint8_t> marks;
    // The last three of the eight entries, 10, 20 and 30 ms, are the smallest but lie beyond the
    // fifth, so a reader that looked at them would give a first beat of 0.01 s and not 1.5 s.
    putWord(marks, 8);
    for (uint32_t ms : {3000u, 1500u, 2000u, 4000u, 5000u, 10u, 20u, 30u}) {
        putWord(marks, ms);
        marks.resize(marks.size() + 15, 0);
    }
    std::vector<uint8_t> gain = {'1', '2', '4', 0};
    std::vector<uint8_t> data = atom("grid", test::beatPayload(beatpayload::Kind::BeatGrid, gridBody()));
    const auto markAtom = atom("mark", test::beatPayload(beatpayload::Kind::Markers, marks));
    const auto gainAtom = atom("gain", test::beatPayload(beatpayload::Kind::Autotags, gain));
    data.insert(data.end(), markAtom.begin(), markAtom.end());
    data.insert(data.end(), gainAtom.begin(), gainAtom.end());
    // The grid, mark and gain atoms follow one another inside one data atom, and the ---- atom
    // around it lands at the top level after the movie's own atoms.
    append(movie, atom("----", atom("data", data)));

    BeatGrid grid;
    BPMGrid tempo;
    EXPECT_TRUE(VideoSource::parseBeatGrid(movie.string(), grid, tempo));
    // The grid atom holds its body without the trailing byte's partner: three pairs, a tempo.
    EXPECT_TRUE(grid.isValid());
    EXPECT_EQ(grid.count(), 3u);
    EXPECT_FLOAT_EQ(grid.bpm(), 120.0f);
    EXPECT_TRUE(tempo.isValid());
    EXPECT_FLOAT_EQ(tempo.bpm(), 124.0f);
    EXPECT_FLOAT_EQ(tempo.firstBeat(), 1.5f);  // the smallest of the first five entries

    // Upper-case extensions are not read by the video source.
    const fs::path upper = test::TempHome::path() / "RAW.MOV";
    // The copy has the same bytes as the movie just read, so the extension alone makes the
    // difference.
    fs::copy_file(movie, upper);
    BeatGrid none;
    BPMGrid noTempo;
    EXPECT_FALSE(VideoSource::parseBeatGrid(upper.string(), none, noTempo));
}

std::vector<uint8_t> readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    // The damaged copies share one file name, so each write has to drop the former content;
    // left-over bytes would hide a truncation.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every truncation and a sweep of overwritten size bytes of each tagged file: a reader gives the
// full grid or none, and never reads past what the file holds (the fuzz targets run the same
// readers under AddressSanitizer).
TEST(BeatFileReaders, DamagedCopiesGiveTheGridOrNone)
{
    const fs::path mp3 = tagged("id3v24", mp3Source(), "damage.mp3", {geobGrid(gridBody())});
    const fs::path wav =
        tagged("wave", test::mediaFixture("beat-sine.wav", {"-f", "lavfi", "-i", "sine=frequency=220:duration=1"}),
               "damage.wav", {geobGrid(gridBody())});
    const fs::path m4a = tagged(
        "mp4",
        test::mediaFixture("beat-sine.m4a", {"-f", "lavfi", "-i", "sine=frequency=220:duration=1", "-c:a", "aac"}),
        "damage.m4a",
        {"beatgrid:" + std::string(beatpayload::kMetadataNamespace) + ":" +
         base64(test::beatPayload(beatpayload::Kind::BeatGrid, gridBody()))});
    for (const fs::path& original : {mp3, wav, m4a}) {
        const std::vector<uint8_t> bytes = readAll(original);
        const fs::path damaged = test::TempHome::path() / ("damaged" + original.extension().string());
        // The sweep takes about 250 samples of a file. For fewer than 250 bytes the division gives
        // 0, and without the lower bound of 1 the loops would not advance.
        const std::size_t step = std::max<std::size_t>(1, bytes.size() / 250);
        for (std::size_t length = 0; length < bytes.size(); length += step) {
            writeAll(damaged, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
            const BeatObject beat = BeatManager::readBeat(damaged.string());
            // A cut may fall behind the tag and leave the grid readable, but then all of its
            // values must be right.
            if (beat.isValid()) expectThreeMarkerGrid(beat.beatGrid().get(), damaged.string());
        }
        // The tags lie at the start (MP3) or the end (WAV, and the rewritten moov of M4A).
        for (std::size_t at = 0; at + 2 <= bytes.size(); at += at < 512 || at + 1024 > bytes.size() ? 1 : step) {
            // The first 512 and about the last 1024 bytes are hit one by one, the middle only in
            // steps. Two bytes of 0xFF turn a size field into a huge number. They may also fall on
            // the grid's own values and change them, so the result is not compared; the reader
            // just has to come back.
            std::vector<uint8_t> copy = bytes;
            copy[at] = 0xFF;
            copy[at + 1] = 0xFF;
            writeAll(damaged, copy);
            (void)BeatManager::readBeat(damaged.string());
        }
    }
}

// Builds a whole tag: the ten-byte ID3v2 header with the given version and flags, then the frames
// as they are. The stored size counts only the frames, not the header.
std::vector<uint8_t> id3Tag(uint8_t major, uint8_t flags, const std::vector<uint8_t>& frames)
{
    std::vector<uint8_t> tag = {'I', 'D', '3', major, 0, flags};
    const auto size = static_cast<uint32_t>(frames.size());
    // The size takes four bytes of seven bits each, highest first, with the top bit clear: 300 is
    // 2 * 128 + 44 and becomes 0, 0, 2, 44.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

std::vector<uint8_t> geobContent(const std::vector<uint8_t>& body)
{
    // Text encoding 0 means one byte per character, so a single zero ends each of the three texts.
    // The empty file name is therefore just its zero byte.
    std::vector<uint8_t> content = {0};
    const std::string texts[] = {"application/octet-stream", "", "Platra BeatGrid"};
    for (const std::string& text : texts) {
        content.insert(content.end(), text.begin(), text.end());
        content.push_back(0);
    }
    content.push_back(1);
    content.push_back(0);
    content.insert(content.end(), body.begin(), body.end());
    return content;
}

// A frame with the ten-byte header of ID3v2.3: a four-character id, a plain size and two flag
// bytes. Version 2.4 stores seven bits per size byte instead, but the two forms agree below 128.
// The tests put these frames into 2.4 tags too, so content used there has to stay that short.
std::vector<uint8_t> frame23(const char* id, const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> bytes(id, id + 4);
    putWord(bytes, static_cast<uint32_t>(content.size()));
    bytes.push_back(0);
    bytes.push_back(0);
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

// Tags that mutagen does not write: ID3v2.2, unsupported headers and lying marker counts.
TEST(BeatFileReaders, HandMadeTagsAtTheEdges)
{
    // ID3v2.2 frames have a three-letter id, a three-byte size and no flags. The highest size byte
    // is fixed at zero, so the content must stay below 65536 bytes.
    std::vector<uint8_t> frame22 = {'G', 'E', 'O'};
    const auto content = geobContent(gridBody());
    frame22.push_back(0);
    frame22.push_back(static_cast<uint8_t>(content.size() >> 8));
    frame22.push_back(static_cast<uint8_t>(content.size()));
    frame22.insert(frame22.end(), content.begin(), content.end());

    std::vector<uint8_t> lyingBody;
    putWord(lyingBody, 0xFFFFFFFFu);  // claims four billion markers; the frame holds two
    putFloat(lyingBody, 1.0f);
    putWord(lyingBody, 4);
    // The body ends right after the second position, with neither beats nor a tempo. The reader
    // keeps the two markers it found but reports the grid as invalid.
    putFloat(lyingBody, 3.0f);

    // A grid of a single marker has no beat count at all: its position is followed directly by the
    // tempo. Its count of 1 against the 3 of gridBody shows which of the two frames was kept.
    std::vector<uint8_t> secondBody;
    putWord(secondBody, 1);
    putFloat(secondBody, 0.25f);
    putFloat(secondBody, 128.0f);
    std::vector<uint8_t> twoFrames = frame23("GEOB", geobContent(gridBody()));
    const auto second = frame23("GEOB", geobContent(secondBody));
    twoFrames.insert(twoFrames.end(), second.begin(), second.end());

    // The marker count is also checked for invalid grids, which tells a tag that was refused whole
    // (0) from one that was read in part (2). The version 5 and unsynchronised cases hold a good
    // frame, so only their headers can cause the refusal.
    struct Case {
        const char* name;
        std::vector<uint8_t> tag;
        bool valid;
        unsigned markers;
    } cases[] = {
        {"ID3v2.2", id3Tag(2, 0, frame22), true, 3},
        {"major version 5", id3Tag(5, 0, frame23("GEOB", geobContent(gridBody()))), false, 0},
        {"unsynchronised", id3Tag(4, 0x80, frame23("GEOB", geobContent(gridBody()))), false, 0},
        {"marker count beyond the frame", id3Tag(3, 0, frame23("GEOB", geobContent(lyingBody))), false, 2},
        {"a later frame replaces an earlier one", id3Tag(3, 0, twoFrames), true, 1},
    };
    for (const Case& c : cases) {
        const fs::path file = test::TempHome::path() / "edge.mp3";
        writeAll(file, c.tag);
        // The file is nothing but the tag, without any audio. A refused tag still gives a grid
        // object, empty and invalid, so callers have to ask isValid and not just test the pointer.
        const auto grid = ID3Parser(file.string()).parseBeatData();
        ASSERT_NE(grid, nullptr) << c.name;
        EXPECT_EQ(grid->isValid(), c.valid) << c.name;
        EXPECT_EQ(grid->count(), c.markers) << c.name;
    }
}

TEST(BeatFileReaders, FirstPictureOfTheTag)
{
    // UTF-16 description 0x41 0x00 0x00 0x00: the description ends at the first two zero bytes,
    // so the fourth byte starts the image.
    std::vector<uint8_t> apic = {1};
    const std::string mime = "image/png";
    apic.insert(apic.end(), mime.begin(), mime.end());
    apic.push_back(0);
    // Picture type 3 is the front cover. It stands between the zero that ends the MIME type and
    // the description.
    apic.push_back(3);
    apic.insert(apic.end(), {0x41, 0x00, 0x00, 0x00, 0x89, 'P', 'N', 'G'});
    const fs::path file = test::TempHome::path() / "art.mp3";
    writeAll(file, id3Tag(4, 0, frame23("APIC", apic)));
    const auto image = ID3Parser(file.string()).contentsOfImageTag();
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, (std::vector<uint8_t>{0x00, 0x89, 'P', 'N', 'G'}));
}

}  // namespace
}  // namespace prasket::djlink
