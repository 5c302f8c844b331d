/*
 * Converts between ArchiveValue trees and binary property lists in the keyed-archive layout, where
 * a flat `$objects` table holds the values and they refer to each other by index. Reading checks
 * the size, scans the raw bytes for bad strings, lets libplist parse them, and then has a Decoder
 * follow the references from `$top`; its DecodeError becomes the caller's problem text. Writing
 * has an Encoder lay the tree out as a table, which is wrapped and written atomically. An object
 * referenced from several places is decoded into separate copies, and the Encoder does not merge
 * equal values again.
 */
#include "platform/KeyedArchive.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "platform/FileWriting.h"

namespace prasket::platform {

namespace {

// Settings archives hold at most a few thousand values; anything far beyond is damage or a
// graph built to unfold (one array referenced twice by each of its parents doubles per level).
constexpr size_t kMaxDecodedValues = 1'000'000;
// Counts container levels, as members() and classed() pass depth + 1 down. It is tested whenever a
// reference is followed: level 200 is accepted, 201 refused.
constexpr int kMaxDepth = 200;
// Far above any settings file; refuses a device file or a runaway file before reading it whole.
constexpr std::uintmax_t kMaxArchiveBytes = 64u << 20;
constexpr const char* kArchiverName = "NSKeyedArchiver";
constexpr uint64_t kArchiveVersion = 100000;
// The table's first entry, which the null reference points at.
constexpr const char* kNullMarker = "$null";

// plist_free releases a node with everything below it, so only the root of a tree may be owned
// this way. Nodes fetched from a dictionary or array are borrowed.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::string stringOf(plist_t node)
{
    uint64_t length = 0;
    // The pointer stays libplist's property, so the text is copied. A node that is not a string
    // gives null and so an empty string.
    const char* value = plist_get_string_ptr(node, &length);
    return value ? std::string(value, length) : std::string();
}

// Bytes 01 02 read with width 2 give 258. The caller must make sure that offset + width lies
// within the bytes and that width is at most 8. The cast to unsigned char keeps bytes from 0x80 up
// from being sign-extended.
uint64_t bigEndian(const std::string& bytes, size_t offset, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Whether a string's characters are what the format allows and libplist handles: 7-bit
// characters in an ASCII string, whole surrogate pairs in a UTF-16 one, and no NUL in either.
bool stringCharactersValid(const std::string& bytes, size_t start, uint64_t length, bool utf16)
{
    if (!utf16) {
        for (uint64_t c = 0; c < length; ++c) {
            const unsigned char byte = static_cast<unsigned char>(bytes[start + c]);
            if (byte == 0 || byte >= 0x80) return false;
        }
        return true;
    }
    // Here length counts 16-bit units, not bytes, so unit c lies at start + 2 * c.
    for (uint64_t c = 0; c < length; ++c) {
        const uint64_t unit = bigEndian(bytes, start + 2 * c, 2);
        // A low surrogate met here has no high one before it, because valid pairs are consumed
        // together below.
        if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Moves on to the second half of the pair: D83D DE00 passes, while D83D at the end of
            // the string or before an ordinary character is refused.
            if (++c == length) return false;
            const uint64_t low = bigEndian(bytes, start + 2 * c, 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
        }
    }
    return true;
}

// Whether some string object of the binary property list holds characters that libplist
// mishandles: it aborts the whole program (an assertion) when a dictionary key holds a NUL, and
// turns other invalid characters into text that no reader takes back. Such files are refused
// before libplist parses them. Objects the offset table cannot locate are left to libplist's
// own checks.
bool holdsInvalidString(const std::string& bytes)
{
    constexpr size_t kTrailer = 32;
    if (bytes.size() < 8 + kTrailer) return false;
    // The last 32 bytes describe the file: the width of an offset at byte 6, the object count at
    // byte 8 and the start of the offset table at byte 24.
    const size_t trailer = bytes.size() - kTrailer;
    const size_t offsetWidth = static_cast<unsigned char>(bytes[trailer + 6]);
    const uint64_t objectCount = bigEndian(bytes, trailer + 8, 8);
    const uint64_t tableStart = bigEndian(bytes, trailer + 24, 8);
    if (offsetWidth < 1 || offsetWidth > 8 || tableStart >= trailer) return false;
    // The count comes from the file and may be anything, so it is capped by the entries that fit
    // before the trailer: 100 bytes of table at width 2 hold at most 50. Dividing avoids the
    // overflow that multiplying the count could cause.
    const uint64_t locatable = std::min<uint64_t>(objectCount, (trailer - tableStart) / offsetWidth);
    for (uint64_t i = 0; i < locatable; ++i) {
        const uint64_t at = bigEndian(bytes, tableStart + i * offsetWidth, offsetWidth);
        if (at >= trailer) continue;
        const unsigned marker = static_cast<unsigned char>(bytes[at]);
        const unsigned kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6) continue;  // ASCII and UTF-16 strings
        // The low four bits hold lengths up to 14. The value 15 says that an integer object with
        // the real length follows.
        uint64_t length = marker & 0x0F, start = at + 1;
        if (length == 0x0F) {
            if (start >= trailer || (static_cast<unsigned char>(bytes[start]) >> 4) != 0x1) continue;
            // The integer's low bits are the exponent of its width. For the bytes 5F 10 20 the
            // width is 1 << 0 = 1 and the length 0x20 = 32, and the characters start three bytes
            // after the marker.
            const size_t width = size_t{1} << (bytes[start] & 0x0F);
            if (width > 8 || start + 1 + width > trailer) continue;
            length = bigEndian(bytes, start + 1, width);
            start += 1 + width;
        }
        const bool utf16 = kind == 0x6;
        // Compared by division, since 2 * length could overflow for a length taken from the file.
        if (length > (trailer - start) / (utf16 ? 2 : 1)) continue;
        if (!stringCharactersValid(bytes, static_cast<size_t>(start), length, utf16)) return true;
    }
    return false;
}

// Accepts null, so the result of a dictionary lookup can be tested directly and a missing key
// simply has the wrong type.
bool isType(plist_t node, plist_type type)
{
    return node && plist_get_node_type(node) == type;
}

// Thrown from any depth of the Decoder and turned into the problem text in decodeKeyedArchive.
struct DecodeError {
    std::string what;
};

// Turns table entries into values by recursion. It borrows the table, so the parsed property list
// must outlive it. The value count and the set of open references span the whole archive, so one
// Decoder serves all its top-level keys.
class Decoder {
public:
    explicit Decoder(plist_t objects) : _objects(objects), _count(plist_array_get_size(objects)) {}

    ArchiveValue reference(plist_t uidNode, int depth)
    {
        uint64_t index = 0;
        plist_get_uid_val(uidNode, &index);
        return object(index, depth);
    }

    // A field or element: a reference, or a value stored in place.
    ArchiveValue member(plist_t node, int depth)
    {
        if (isType(node, PLIST_UID)) return reference(node, depth);
        return inlineValue(node, depth);
    }

private:
    ArchiveValue object(uint64_t index, int depth)
    {
        if (index >= _count) throw DecodeError{"reference " + std::to_string(index) + " outside the object table"};
        if (depth > kMaxDepth) throw DecodeError{"objects nested too deeply"};
        // The set holds only the objects on the current path. If 3 refers to 5 and 5 back to 3,
        // the second insert of 3 fails; if 3 refers to 5 twice, 5 has been erased in between and
        // is decoded again. After an exception the set stays filled, which does not matter because
        // decoding ends there.
        if (!_inProgress.insert(index).second) throw DecodeError{"reference cycle"};
        ArchiveValue value = inlineValue(plist_array_get_item(_objects, static_cast<uint32_t>(index)), depth);
        _inProgress.erase(index);
        return value;
    }

    void count()
    {
        // Repeated decoding of a shared object counts each time. Twenty levels of arrays that
        // double at each level make 1 + 2 + 4 and so on, 1,048,575 values in all, and so pass the
        // limit.
        if (++_decoded > kMaxDecodedValues) throw DecodeError{"archive unfolds into too many values"};
    }

    ArchiveValue inlineValue(plist_t node, int depth)
    {
        count();
        ArchiveValue value;
        // A missing node is treated as PLIST_NONE and ends in the default branch, as does a bare
        // array or a reference stored directly in the table.
        switch (node ? plist_get_node_type(node) : PLIST_NONE) {
            case PLIST_STRING:
                value.text = stringOf(node);
                // The null marker leaves the kind as a new value has it, so reference 0 does not
                // come back as a string.
                if (value.text != kNullMarker) value.kind = ArchiveValue::Kind::String;
                return value;
            case PLIST_UINT:
                value.kind = ArchiveValue::Kind::Integer;
                plist_get_uint_val(node, &value.integer);
                return value;
            case PLIST_REAL:
                value.kind = ArchiveValue::Kind::Real;
                plist_get_real_val(node, &value.real);
                return value;
            case PLIST_BOOLEAN: {
                uint8_t flag = 0;
                plist_get_bool_val(node, &flag);
                value.kind = ArchiveValue::Kind::Boolean;
                value.boolean = flag != 0;
                return value;
            }
            case PLIST_DATA: {
                char* bytes = nullptr;
                uint64_t length = 0;
                // libplist hands out a fresh copy that has to be freed here. Data shares the text
                // field with strings, so only the kind tells them apart.
                plist_get_data_val(node, &bytes, &length);
                value.kind = ArchiveValue::Kind::Data;
                if (bytes) value.text.assign(bytes, length);
                std::free(bytes);
                return value;
            }
            case PLIST_DICT:
                return classed(node, depth);
            default:
                throw DecodeError{"unexpected value in the object table"};
        }
    }

    // Follows `$class` to the entry that names the class. That entry is read directly and not
    // through object(), because it has no `$class` of its own and would be refused there.
    std::string classNameOf(plist_t node)
    {
        plist_t classRef = plist_dict_get_item(node, "$class");
        if (!isType(classRef, PLIST_UID)) throw DecodeError{"object without a class"};
        uint64_t index = 0;
        plist_get_uid_val(classRef, &index);
        if (index >= _count) throw DecodeError{"class reference outside the object table"};
        plist_t classNode = plist_array_get_item(_objects, static_cast<uint32_t>(index));
        plist_t name = isType(classNode, PLIST_DICT) ? plist_dict_get_item(classNode, "$classname") : nullptr;
        if (!isType(name, PLIST_STRING)) throw DecodeError{"class entry without a name"};
        return stringOf(name);
    }

    std::vector<ArchiveValue> members(plist_t array, int depth)
    {
        if (!isType(array, PLIST_ARRAY)) throw DecodeError{"collection without its array"};
        std::vector<ArchiveValue> values;
        const uint32_t size = plist_array_get_size(array);
        // Keeps the order of the array, which dictionaries rely on to match keys with values.
        for (uint32_t i = 0; i < size; ++i)
            values.push_back(member(plist_array_get_item(array, i), depth + 1));
        return values;
    }

    // Collections, strings and data have their own kinds; any other class becomes an Object with
    // its fields as entries. Collections and objects keep their class name for writing back, while
    // an NSMutableString becomes a plain string value.
    ArchiveValue classed(plist_t node, int depth)
    {
        const std::string name = classNameOf(node);
        if (name == "NSDictionary" || name == "NSMutableDictionary") {
            std::vector<ArchiveValue> keys = members(plist_dict_get_item(node, "NS.keys"), depth);
            std::vector<ArchiveValue> objects = members(plist_dict_get_item(node, "NS.objects"), depth);
            // The two arrays run in parallel, key i belonging to object i, so unequal sizes would
            // leave a member without a partner.
            if (keys.size() != objects.size()) throw DecodeError{"dictionary with unequal keys and values"};
            ArchiveValue value = ArchiveValue::dictionary(name);
            for (size_t i = 0; i < keys.size(); ++i) {
                if (!keys[i].isString()) throw DecodeError{"dictionary key that is not a string"};
                // set() replaces an existing entry, so for a repeated key the last value wins.
                value.set(keys[i].text, std::move(objects[i]));
            }
            return value;
        }
        if (name == "NSArray" || name == "NSMutableArray" || name == "NSSet" || name == "NSMutableSet" ||
            name == "NSOrderedSet" || name == "NSMutableOrderedSet")
            return ArchiveValue::array(members(plist_dict_get_item(node, "NS.objects"), depth), name);
        if (name == "NSString" || name == "NSMutableString") {
            plist_t text = plist_dict_get_item(node, "NS.string");
            if (!isType(text, PLIST_STRING)) throw DecodeError{"string object without its text"};
            return ArchiveValue::string(stringOf(text));
        }
        if (name == "NSData" || name == "NSMutableData") {
            // The bytes have to be stored in place: inlineValue does not follow references and
            // throws on one.
            ArchiveValue data = inlineValue(plist_dict_get_item(node, "NS.data"), depth);
            if (data.kind != ArchiveValue::Kind::Data) throw DecodeError{"data object without its bytes"};
            return data;
        }
        ArchiveValue value = ArchiveValue::object(name);
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t field = nullptr;
            plist_dict_next_item(node, iter, &key, &field);
            if (!key) break;
            // Copied so that the key libplist allocated can be freed before member() gets a chance
            // to throw.
            const std::string fieldName = key;
            std::free(key);
            // Already taken into the class name, and it would otherwise show up as a field.
            if (fieldName == "$class") continue;
            try {
                value.set(fieldName, member(field, depth + 1));
            } catch (...) {
                // The iterator is a plain allocation without an owner, so it has to be freed
                // before the error travels on.
                std::free(iter);
                throw;
            }
        }
        std::free(iter);
        return value;
    }

    plist_t _objects;
    uint64_t _count;
    std::set<uint64_t> _inProgress;
    size_t _decoded = 0;
};

// Writes a tree into the object table, every value once in the order it is met.
class Encoder {
public:
    // The marker takes slot 0, so add() can answer 0 for a null value and other values start at 1.
    Encoder() : _objects(plist_new_array()) { plist_array_append_item(_objects, plist_new_string(kNullMarker)); }

    // Passes the table on to the caller. The Encoder does not free it, so call this once, after
    // the last add().
    plist_t takeObjects() { return _objects; }

    // Returns the table index of the value, which the caller wraps in a UID node. Containers call
    // it again for their members, so the tree is written depth first.
    uint64_t add(const ArchiveValue& value)
    {
        switch (value.kind) {
            case ArchiveValue::Kind::Null:
                return 0;
            case ArchiveValue::Kind::String:
                // A plain "$null" in the table reads as the null reference, so that one text goes
                // in a string object, as the platform's archiver writes it.
                if (value.text == kNullMarker) return stringObject(value.text);
                return append(plist_new_string(value.text.c_str()));
            case ArchiveValue::Kind::Integer:
                return append(plist_new_uint(value.integer));
            case ArchiveValue::Kind::Real:
                return append(plist_new_real(value.real));
            case ArchiveValue::Kind::Boolean:
                return append(plist_new_bool(value.boolean ? 1 : 0));
            case ArchiveValue::Kind::Data:
                return append(plist_new_data(value.text.data(), value.text.size()));
            default:
                break;
        }
        // The container takes its slot before its members, as the platform's archiver numbers them.
        const uint64_t index = append(plist_new_dict());
        plist_t node = plist_array_get_item(_objects, static_cast<uint32_t>(index));
        // An array of two plain strings as the root takes slot 1, its strings 2 and 3, and its
        // class entry 4, because `$class` is set last.
        if (value.kind == ArchiveValue::Kind::Array) {
            plist_t list = plist_new_array();
            for (const ArchiveValue& item : value.items)
                plist_array_append_item(list, plist_new_uid(add(item)));
            plist_dict_set_item(node, "NS.objects", list);
        } else if (value.kind == ArchiveValue::Kind::Dictionary) {
            plist_t keys = plist_new_array(), objects = plist_new_array();
            for (const auto& [key, item] : value.entries) {
                // Keys go through add() as well, so a key with the text "$null" also becomes a
                // string object. Key and value take their slots in turn.
                plist_array_append_item(keys, plist_new_uid(add(ArchiveValue::string(key))));
                plist_array_append_item(objects, plist_new_uid(add(item)));
            }
            plist_dict_set_item(node, "NS.keys", keys);
            plist_dict_set_item(node, "NS.objects", objects);
        } else {
            // The fields of an object sit in its own dictionary next to `$class`, where the
            // Decoder's iteration picks them up.
            for (const auto& [key, item] : value.entries)
                plist_dict_set_item(node, key.c_str(), plist_new_uid(add(item)));
        }
        plist_dict_set_item(node, "$class", plist_new_uid(classEntry(value.className)));
        return index;
    }

private:
    // Decoder::classed() turns this form back into an ordinary string value, so the text survives
    // a round trip.
    uint64_t stringObject(const std::string& text)
    {
        const uint64_t index = append(plist_new_dict());
        plist_t node = plist_array_get_item(_objects, static_cast<uint32_t>(index));
        plist_dict_set_item(node, "NS.string", plist_new_string(text.c_str()));
        plist_dict_set_item(node, "$class", plist_new_uid(classEntry("NSString")));
        return index;
    }

    uint64_t append(plist_t node)
    {
        // The array takes ownership of the node, and its new last index is the one to refer to.
        plist_array_append_item(_objects, node);
        return plist_array_get_size(_objects) - 1;
    }

    uint64_t classEntry(const std::string& name)
    {
        // Each class is described once, and all values of that class point at the same entry.
        if (auto found = _classes.find(name); found != _classes.end()) return found->second;
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(name.c_str()));
        // The class chain the platform records; readers take only the first name.
        const bool isMutable = name.rfind("NSMutable", 0) == 0;
        // "NSMutable" is 9 characters long, so NSMutableArray gives the chain NSMutableArray,
        // NSArray, NSObject.
        if (isMutable) plist_array_append_item(chain, plist_new_string(("NS" + name.substr(9)).c_str()));
        plist_array_append_item(chain, plist_new_string("NSObject"));
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "$classes", chain);
        plist_dict_set_item(entry, "$classname", plist_new_string(name.c_str()));
        const uint64_t index = append(entry);
        _classes.emplace(name, index);
        return index;
    }

    plist_t _objects;
    std::map<std::string, uint64_t> _classes;
};

}  // namespace

ArchiveValue::ArchiveValue() = default;
ArchiveValue::~ArchiveValue() = default;
ArchiveValue::ArchiveValue(const ArchiveValue&) = default;
ArchiveValue::ArchiveValue(ArchiveValue&&) noexcept = default;
ArchiveValue& ArchiveValue::operator=(const ArchiveValue&) = default;
ArchiveValue& ArchiveValue::operator=(ArchiveValue&&) noexcept = default;

ArchiveValue ArchiveValue::string(std::string value)
{
    ArchiveValue result;
    result.kind = Kind::String;
    result.text = std::move(value);
    return result;
}

ArchiveValue ArchiveValue::number(uint64_t value)
{
    ArchiveValue result;
    result.kind = Kind::Integer;
    result.integer = value;
    return result;
}

// Sets and ordered sets use this kind too, and the class name is the only thing that tells them
// from arrays when they are written back.
ArchiveValue ArchiveValue::array(std::vector<ArchiveValue> values, std::string className)
{
    ArchiveValue result;
    result.kind = Kind::Array;
    result.items = std::move(values);
    result.className = std::move(className);
    return result;
}

ArchiveValue ArchiveValue::dictionary(std::string className)
{
    ArchiveValue result;
    result.kind = Kind::Dictionary;
    result.className = std::move(className);
    return result;
}

ArchiveValue ArchiveValue::object(std::string className)
{
    ArchiveValue result;
    result.kind = Kind::Object;
    result.className = std::move(className);
    return result;
}

// Searches the entries from the front. The pointer leads into this value, so a later set() may
// invalidate it; null means that the key is absent.
const ArchiveValue* ArchiveValue::find(const std::string& key) const
{
    for (const auto& [name, value] : entries)
        if (name == key) return &value;
    return nullptr;
}

// A replaced entry keeps its position and a new one goes to the end, so members are written in the
// order in which their keys were first set. This also keeps the keys unique.
void ArchiveValue::set(const std::string& key, ArchiveValue value)
{
    for (auto& [name, existing] : entries) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    entries.emplace_back(key, std::move(value));
}

bool ArchiveValue::operator==(const ArchiveValue& other) const
{
    const auto numeric = [](const ArchiveValue& v) {
        // The integer's bits are read as signed here, so a stored 2^64 - 1 compares as -1.0 with a
        // real.
        return v.kind == Kind::Real ? v.real : static_cast<double>(static_cast<int64_t>(v.integer));
    };
    if (kind != other.kind) {
        // Integer 2 equals Real 2.0, but a boolean does not count as a number, so true differs
        // from 1.
        const bool bothNumbers =
            (kind == Kind::Integer || kind == Kind::Real) && (other.kind == Kind::Integer || other.kind == Kind::Real);
        return bothNumbers && numeric(*this) == numeric(other);
    }
    switch (kind) {
        case Kind::Null:
            return true;
        case Kind::String:
        case Kind::Data:
            return text == other.text;
        case Kind::Integer:
            return integer == other.integer;
        case Kind::Real:
            return real == other.real;
        case Kind::Boolean:
            return boolean == other.boolean;
        case Kind::Array:
            // Items are compared in order, and the class name is left out: an NSArray and an
            // NSMutableArray with the same items are equal.
            return items == other.items;
        case Kind::Dictionary:
        case Kind::Object:
            // Only objects compare their class. A mutable and an immutable dictionary with the
            // same entries are equal.
            if (kind == Kind::Object && className != other.className) return false;
            if (entries.size() != other.entries.size()) return false;
            for (const auto& [key, value] : entries) {
                // Looked up by key, so the order of the entries does not matter. With unique keys
                // and equal sizes, checking one direction is enough.
                const ArchiveValue* match = other.find(key);
                if (!match || !(*match == value)) return false;
            }
            return true;
    }
    return false;
}

std::optional<ArchiveValue> decodeKeyedArchive(const std::string& bytes, std::string* problem)
{
    // The caller may pass no problem string, in which case only the empty result tells of the
    // failure.
    const auto fail = [problem](const std::string& why) -> std::optional<ArchiveValue> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    // Only the binary form: it is what archives are written in, and the XML reader is not needed.
    if (bytes.size() < 8 || bytes.compare(0, 6, "bplist") != 0) return fail("not a binary property list");
    // Also keeps the cast of the size to 32 bits below exact, since the limit is 67,108,864 bytes.
    if (bytes.size() > kMaxArchiveBytes) return fail("file too large");
    // Has to come before plist_from_bin, as the parser itself can abort on such a string.
    if (holdsInvalidString(bytes)) return fail("string with invalid characters");
    plist_t parsed = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    // Owned as soon as it is parsed, so each return below frees it. A failed parse leaves null,
    // which isType refuses.
    PlistPtr root(parsed);
    if (!isType(parsed, PLIST_DICT)) return fail("not a property list dictionary");
    plist_t archiver = plist_dict_get_item(parsed, "$archiver");
    if (!isType(archiver, PLIST_STRING) || stringOf(archiver) != kArchiverName) return fail("not a keyed archive");
    plist_t objects = plist_dict_get_item(parsed, "$objects");
    plist_t top = plist_dict_get_item(parsed, "$top");
    if (!isType(objects, PLIST_ARRAY) || !isType(top, PLIST_DICT)) return fail("keyed archive without objects");
    try {
        Decoder decoder(objects);
        // With a "root" key its value is the result, and other top-level keys are ignored.
        if (plist_t rootRef = plist_dict_get_item(top, "root")) return decoder.member(rootRef, 0);
        // An archive written key by key: its top-level keys are the root's entries.
        ArchiveValue entries = ArchiveValue::dictionary();
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(top, &iter);
        // member() may throw inside the loop, so the iterator and each key have owners that free
        // them on the way out.
        std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(top, iter, &key, &item);
            if (!key) break;
            std::unique_ptr<char, decltype(&std::free)> keyOwner(key, &std::free);
            entries.set(key, decoder.member(item, 0));
        }
        return entries;
    } catch (const DecodeError& error) {
        return fail(error.what);
    }
}

std::string encodeKeyedArchive(const ArchiveValue& rootValue)
{
    Encoder encoder;
    const uint64_t rootIndex = encoder.add(rootValue);
    plist_t archive = plist_new_dict();
    // Nodes set into this dictionary afterwards belong to it, including the Encoder's table, so
    // the one owner frees the whole archive.
    PlistPtr owner(archive);
    plist_dict_set_item(archive, "$archiver", plist_new_string(kArchiverName));
    plist_dict_set_item(archive, "$version", plist_new_uint(kArchiveVersion));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(rootIndex));
    plist_dict_set_item(archive, "$top", top);
    plist_dict_set_item(archive, "$objects", encoder.takeObjects());
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(archive, &bytes, &length);
    // An empty result means that libplist produced no bytes; writeKeyedArchiveFile takes it as a
    // failure.
    std::string result = bytes ? std::string(bytes, length) : std::string();
    plist_to_bin_free(bytes);
    return result;
}

KeyedArchiveFile readKeyedArchiveFile(const std::string& path)
{
    KeyedArchiveFile file;
    std::error_code error;
    // The result is returned as constructed, so the caller can tell a missing file from one that
    // exists but cannot be read.
    if (!std::filesystem::exists(path, error)) return file;
    // Set in advance, so the early returns below need only a problem text. Only a complete decode
    // changes it to Read.
    file.status = KeyedArchiveFile::Status::Unreadable;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Checked before the buffer is allocated, because the size decides how much memory is taken.
    if (error || size > kMaxArchiveBytes) {
        file.problem = error ? error.message() : "file too large";
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A file that became shorter since its size was taken fails here too, so a partial read is not
    // decoded.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        file.problem = "cannot read the file";
        return file;
    }
    if (auto root = decodeKeyedArchive(bytes, &file.problem)) {
        file.status = KeyedArchiveFile::Status::Read;
        file.root = std::move(*root);
    }
    return file;
}

bool writeKeyedArchiveFile(const std::string& path, const ArchiveValue& root)
{
    const std::string bytes = encodeKeyedArchive(root);
    // Without encoded bytes nothing is written, so the file at this path stays as it was.
    return !bytes.empty() && writeFileAtomically(path, bytes);
}

}  // namespace prasket::platform
