// Keyed archives: the object-graph container that the link library and the old media library
// are stored in. A keyed archive is a property list (binary or XML) whose "$objects" array holds
// every object once, "$top" names the root, objects refer to each other by UID and carry a
// "$class" reference naming their class. Here the graph is read into a tree of ArchiveValue
// (references resolved, collections unpacked) and a tree is written back the same way.
//
// The decoder takes input from files that may be damaged or made elsewhere: every reference,
// type and count is checked, a reference cycle or a graph that would unfold into more values
// than a settings file ever holds is refused, and any fault makes the whole archive unreadable
// rather than half-read. No state; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace prasket::platform {

struct ArchiveValue {
    enum class Kind { Null, String, Integer, Real, Boolean, Data, Array, Dictionary, Object };

    // Out of line: `entries` holds pairs of this very type, complete only after the class.
    ArchiveValue();
    ~ArchiveValue();
    ArchiveValue(const ArchiveValue&);
    ArchiveValue(ArchiveValue&&) noexcept;
    ArchiveValue& operator=(const ArchiveValue&);
    ArchiveValue& operator=(ArchiveValue&&) noexcept;

    Kind kind = Kind::Null;
    std::string text;                 // String; Data's bytes
    uint64_t integer = 0;             // Integer (a negative number in two's complement, as the file stores it)
    double real = 0.0;                // Real
    bool boolean = false;             // Boolean
    std::string className;            // Array, Dictionary, Object: the archived class name
    std::vector<ArchiveValue> items;  // Array
    std::vector<std::pair<std::string, ArchiveValue>> entries;  // Dictionary entries; Object fields

    static ArchiveValue string(std::string value);
    static ArchiveValue number(uint64_t value);
    static ArchiveValue array(std::vector<ArchiveValue> values, std::string className = "NSArray");
    static ArchiveValue dictionary(std::string className = "NSDictionary");
    static ArchiveValue object(std::string className);

    bool isString() const { return kind == Kind::String; }
    bool isArray() const { return kind == Kind::Array; }
    bool isDictionary() const { return kind == Kind::Dictionary; }
    bool isObject(const std::string& name) const { return kind == Kind::Object && className == name; }
    // The value of a dictionary entry or object field; null when there is none.
    const ArchiveValue* find(const std::string& key) const;
    // Sets (or replaces) a dictionary entry or object field.
    void set(const std::string& key, ArchiveValue value);
    // Equal content; an integer and a real with the same numeric value are equal, as numbers are.
    bool operator==(const ArchiveValue& other) const;
};

// The root object of a keyed archive held in memory; none when the bytes are not a keyed
// archive or any part of the graph is damaged. `problem` receives the reason.
std::optional<ArchiveValue> decodeKeyedArchive(const std::string& bytes, std::string* problem = nullptr);
// A binary property list holding `root` as a keyed archive.
std::string encodeKeyedArchive(const ArchiveValue& root);

struct KeyedArchiveFile {
    enum class Status { Missing, Unreadable, Read };
    Status status = Status::Missing;
    ArchiveValue root;
    std::string problem;
};
KeyedArchiveFile readKeyedArchiveFile(const std::string& path);
// Writes the archive atomically; false, with the old file untouched, when the write fails.
bool writeKeyedArchiveFile(const std::string& path, const ArchiveValue& root);

}  // namespace prasket::platform
