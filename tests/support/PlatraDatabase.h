// The DJ software's library database as tests write it, so the library readers meet the
// record layout the DJ software stores. Header-only.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace prasket::test {

// Writes the DJ software's library database: records of a tag, a big-endian length and a
// payload; texts in UTF-16 big-endian.
class DatabaseWriter {
public:
    struct Track {
        std::string path, type, song, artist, album;
    };

    DatabaseWriter& record(const std::string& tag, const std::string& payload)
    {
        _bytes += tag;
        putLength(_bytes, payload.size());
        _bytes += payload;
        return *this;
    }
    DatabaseWriter& track(const Track& t)
    {
        std::string fields;
        const std::pair<const char*, const std::string*> parts[] = {
            {"pfil", &t.path}, {"ttyp", &t.type}, {"tsng", &t.song}, {"tart", &t.artist}, {"talb", &t.album}};
        for (const auto& [tag, text] : parts) {
            if (text->empty()) continue;
            fields += tag;
            putLength(fields, text->size() * 2);
            fields += utf16(*text);
        }
        fields += "xtra";  // a field the reader skips
        putLength(fields, 3);
        fields += "abc";
        return record("otrk", fields);
    }
    static std::string utf16(const std::string& ascii)
    {
        std::string out;
        for (char c : ascii) {
            out.push_back('\0');
            out.push_back(c);
        }
        return out;
    }
    std::string bytes() const { return _bytes; }
    void write(const std::filesystem::path& file) const
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << _bytes;
    }

private:
    static void putLength(std::string& bytes, std::size_t length)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    std::string _bytes;
};

}  // namespace prasket::test
