// The keyed-archive codec: archives laid out by libplist itself (as the platform's archiver
// lays them out) decode to the right tree, our own archives read back, and damaged archives of
// every kind are refused without a crash.
#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/KeyedArchive.h"
#include "support/MediaFixtures.h"
#include "support/PlatformArchive.h"
#include "support/TempHome.h"

namespace prasket::platform {
namespace {

using test::PlatformArchive;

std::string toBinary(plist_t plist)
{
    return PlatformArchive::binary(plist);
}

// The numbers are positions in the objects table. Appending hands each UID node to the array, and
// the array itself passes to whatever node it is later set on.
plist_t uidArray(std::initializer_list<uint64_t> uids)
{
    plist_t array = plist_new_array();
    for (uint64_t uid : uids)
        plist_array_append_item(array, plist_new_uid(uid));
    return array;
}

plist_t classEntry(const char* name)
{
    return PlatformArchive::classEntry(name);
}

// The root is given as an index into objects. The callers here put "$null" at 0, so the root
// object sits at 1 or later.
plist_t archiveShell(plist_t objects, uint64_t root)
{
    return PlatformArchive::keyedArchive(objects, root);
}

// A link library as the platform's archiver numbers it: the root dictionary, its key, the
// library, its link array, one link and its properties, with the class entries in between.
std::string platformLinkLibrary()
{
    // References are written as plain numbers before their targets exist, so the order of the add
    // calls is the numbering. An entry inserted in the middle shifts all later ones, and every UID
    // pointing at them must change too.
    plist_t objects = plist_new_array();
    const auto add = [&](plist_t node) { plist_array_append_item(objects, node); };
    add(plist_new_string("$null"));   // 0
    plist_t root = plist_new_dict();  // 1
    plist_dict_set_item(root, "NS.keys", uidArray({2}));
    plist_dict_set_item(root, "NS.objects", uidArray({3}));
    plist_dict_set_item(root, "$class", plist_new_uid(16));
    add(root);
    add(plist_new_string("Link Library"));  // 2
    plist_t library = plist_new_dict();     // 3
    plist_dict_set_item(library, "Links", plist_new_uid(4));
    plist_dict_set_item(library, "$class", plist_new_uid(15));
    add(library);
    // An archived array has only NS.objects, while a dictionary pairs NS.keys with NS.objects by
    // position.
    plist_t links = plist_new_dict();  // 4
    plist_dict_set_item(links, "NS.objects", uidArray({5}));
    plist_dict_set_item(links, "$class", plist_new_uid(14));
    add(links);
    plist_t link = plist_new_dict();  // 5
    plist_dict_set_item(link, "link", plist_new_uid(6));
    plist_dict_set_item(link, "$class", plist_new_uid(13));
    add(link);
    plist_t properties = plist_new_dict();  // 6
    // Key 7 goes with value 9 and key 8 with value 10, which gives Path = /Movies/loop.mov and
    // SongName = Night Drive.
    plist_dict_set_item(properties, "NS.keys", uidArray({7, 8}));
    plist_dict_set_item(properties, "NS.objects", uidArray({9, 10}));
    plist_dict_set_item(properties, "$class", plist_new_uid(12));
    add(properties);
    add(plist_new_string("Path"));              // 7
    add(plist_new_string("SongName"));          // 8
    add(plist_new_string("/Movies/loop.mov"));  // 9
    add(plist_new_string("Night Drive"));       // 10
    // No UID leads here, so a decoder must accept entries that cannot be reached from the root.
    // The entry also holds its place: without it the class entries would move down to 11 to 15.
    add(plist_new_uint(7));                     // 11, unreferenced
    add(classEntry("NSMutableDictionary"));     // 12
    add(classEntry("NSMediaLink"));             // 13
    add(classEntry("NSMutableArray"));          // 14
    add(classEntry("NSMediaLinkLibrary"));      // 15
    add(classEntry("NSDictionary"));            // 16
    return toBinary(archiveShell(objects, 1));
}

TEST(KeyedArchiveTest, ReadsAnArchiveLaidOutByThePlatformsArchiver)
{
    std::string problem;
    const auto root = decodeKeyedArchive(platformLinkLibrary(), &problem);
    ASSERT_TRUE(root) << problem;
    ASSERT_TRUE(root->isDictionary());
    const ArchiveValue* library = root->find("Link Library");
    // The pointer is tested first because find is asked for a key that a wrong decoding may lack;
    // a failed ASSERT then ends the test before the pointer is used further.
    ASSERT_TRUE(library && library->isObject("NSMediaLinkLibrary"));
    const ArchiveValue* links = library->find("Links");
    ASSERT_TRUE(links && links->isArray());
    // The class name comes from table entry 14, so the decoder has to keep the archived class and
    // not just the fact that this is an array.
    EXPECT_EQ(links->className, "NSMutableArray");
    ASSERT_EQ(links->items.size(), 1u);
    // items[0] is the NSMediaLink object, and its "link" field leads through entry 6 to the
    // dictionary of properties.
    const ArchiveValue* properties = links->items[0].find("link");
    ASSERT_TRUE(properties && properties->isDictionary());
    EXPECT_EQ(properties->find("Path")->text, "/Movies/loop.mov");
    EXPECT_EQ(properties->find("SongName")->text, "Night Drive");
}

TEST(KeyedArchiveTest, EveryKindOfValueReadsBackFromOurArchive)
{
    ArchiveValue root = ArchiveValue::dictionary();
    ArchiveValue object = ArchiveValue::object("NSMediaData");
    ArchiveValue properties = ArchiveValue::dictionary("NSMutableDictionary");
    // This is 2^64 - 16, above the largest signed 64-bit value, so the round trip covers the upper
    // half of the unsigned range.
    properties.set("ID", ArchiveValue::number(0xFFFF'FFFF'FFFF'FFF0ull));
    properties.set("Path", ArchiveValue::string("/Movies/ünï code.mov"));
    // These three are filled in by hand: kind says which member holds the value, and Data shares
    // the text member with strings.
    ArchiveValue real, flag, data;
    real.kind = ArchiveValue::Kind::Real;
    real.real = 0.25;
    flag.kind = ArchiveValue::Kind::Boolean;
    flag.boolean = true;
    data.kind = ArchiveValue::Kind::Data;
    // The length is needed because the bytes start with a NUL; built from the bare literal, the
    // string would be empty.
    data.text = std::string("\0\x01\xff", 3);
    properties.set("Real", real);
    properties.set("Flag", flag);
    properties.set("Data", data);
    // A default-made value is of kind Null. Its key has to come back with it, not be dropped as if
    // it were missing.
    properties.set("Nothing", ArchiveValue());
    object.set("properties", properties);
    // The same string twice and an empty array: both are stored once per use and read back.
    root.set("a", ArchiveValue::array({object, ArchiveValue::string("x"), ArchiveValue::string("x")}));
    root.set("empty", ArchiveValue::array({}, "NSMutableArray"));

    const std::string bytes = encodeKeyedArchive(root);
    // These eight bytes are the binary property list's magic and format version. On output shorter
    // than that, compare gives a nonzero result and the assertion fails cleanly.
    ASSERT_EQ(bytes.compare(0, 8, "bplist00"), 0);
    std::string problem;
    const auto decoded = decodeKeyedArchive(bytes, &problem);
    ASSERT_TRUE(decoded) << problem;
    EXPECT_TRUE(*decoded == root);
    EXPECT_EQ(decoded->find("empty")->className, "NSMutableArray");
    // The archive libplist reads is a proper keyed archive.
    plist_t parsed = nullptr;
    // On a parse failure parsed stays null, which the next assertion catches.
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    ASSERT_TRUE(parsed);
    // libplist hands back a newly allocated copy of the string, so it is freed on its own, apart
    // from the parsed tree.
    char* archiver = nullptr;
    plist_get_string_val(plist_dict_get_item(parsed, "$archiver"), &archiver);
    EXPECT_STREQ(archiver, "NSKeyedArchiver");
    std::free(archiver);
    plist_free(parsed);
}

TEST(KeyedArchiveTest, NumbersCompareByValue)
{
    ArchiveValue three = ArchiveValue::number(3), threeReal, text = ArchiveValue::string("3");
    // Turned into a Real by hand, so that the comparison crosses two kinds: integer 3 equals real
    // 3.0, while the string "3" equals neither.
    threeReal.kind = ArchiveValue::Kind::Real;
    threeReal.real = 3.0;
    EXPECT_TRUE(three == threeReal);
    EXPECT_FALSE(three == text);
    EXPECT_FALSE(three == ArchiveValue::number(4));
}

// Objects table with one extra object at index 1 (the root), shaped by `make`.
std::string oneObjectArchive(plist_t object, plist_t extra = nullptr)
{
    // The table comes out as 0 "$null", 1 the object under test, 2 the NSArray class and, when
    // given, 3 the extra entry. The cases below count on these positions.
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_array_append_item(objects, object);
    plist_array_append_item(objects, classEntry("NSArray"));  // 2
    if (extra) plist_array_append_item(objects, extra);
    return toBinary(archiveShell(objects, 1));
}

// The default class index fits the table of oneObjectArchive. A caller that builds its own table
// must pass the place of its NSArray entry, as the unfolding test does with 1.
plist_t arrayObject(std::initializer_list<uint64_t> members, uint64_t classIndex = 2)
{
    plist_t node = plist_new_dict();
    plist_dict_set_item(node, "NS.objects", uidArray(members));
    plist_dict_set_item(node, "$class", plist_new_uid(classIndex));
    return node;
}

TEST(KeyedArchiveTest, DamagedArchivesAreRefused)
{
    plist_t notArchiver = plist_new_dict();
    plist_dict_set_item(notArchiver, "$archiver", plist_new_string("SomethingElse"));
    // One key against no values. The class reference 3 is good, since the case passes NSDictionary
    // as the extra entry, so the unequal count is the only damage.
    plist_t unequal = plist_new_dict();
    plist_dict_set_item(unequal, "NS.keys", uidArray({0}));
    plist_dict_set_item(unequal, "NS.objects", uidArray({}));
    plist_dict_set_item(unequal, "$class", plist_new_uid(3));
    plist_t noClass = plist_new_dict();
    // Reference 0 is valid and names the "$null" entry, which leaves the absent $class as the only
    // thing wrong.
    plist_dict_set_item(noClass, "field", plist_new_uid(0));
    plist_t plain = plist_new_array();

    // Characters libplist mishandles, patched into the stored text of an otherwise sound archive:
    // a NUL in a dictionary key makes libplist abort the program.
    const auto patched = [](const std::string& text, const std::string& replacement) {
        std::string bytes = platformLinkLibrary();
        // Overwrites exactly as many bytes as the replacement has, so the file keeps its length
        // and the offsets stored in it stay right. "Li\0ks" covers all of "Links", while "\xe9"
        // changes just the first letter of the class name.
        bytes.replace(bytes.find(text), replacement.size(), replacement);
        return bytes;
    };

    // Without an extra entry the table ends at index 2, so 7 and 40 lie past it. Index 1 is the
    // array itself, and index 0 is a string where a class dictionary belongs.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"NUL in a key", patched("Links", std::string("Li\0ks", 5))},
        {"8-bit character in an ASCII string", patched("NSMediaLink", "\xe9")},
        {"empty", ""},
        {"text", "hello, this is no archive"},
        {"XML property list", "<?xml version=\"1.0\"?><plist><dict/></plist>"},
        {"binary plist that is no dictionary", toBinary(plain)},
        {"another archiver", toBinary(notArchiver)},
        {"reference past the table", oneObjectArchive(arrayObject({7}))},
        {"reference to itself", oneObjectArchive(arrayObject({1}))},
        {"class reference past the table", oneObjectArchive(arrayObject({}, 40))},
        {"class entry that is a string", oneObjectArchive(arrayObject({}, 0))},
        {"keys and values of unequal count", oneObjectArchive(unequal, classEntry("NSDictionary"))},
        {"object without a class", oneObjectArchive(noClass)},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that a reason left by an earlier case cannot hide a refusal
        // that gives none.
        std::string problem;
        EXPECT_FALSE(decodeKeyedArchive(c.bytes, &problem)) << c.name;
        EXPECT_FALSE(problem.empty()) << c.name;
    }
}

TEST(KeyedArchiveTest, EveryTruncationOfAnArchiveIsRefused)
{
    const std::string whole = platformLinkLibrary();
    // Stops one byte short of the whole, which would decode. A binary property list ends in a
    // fixed-size trailer, so even a cut of one byte makes a reader look for it in the wrong place.
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(decodeKeyedArchive(whole.substr(0, length))) << length;
}

TEST(KeyedArchiveTest, AGraphThatUnfoldsBeyondASettingsFileIsRefused)
{
    // Each array refers twice to the next: 40 levels would unfold into 2^40 values.
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_array_append_item(objects, classEntry("NSArray"));
    for (uint64_t level = 0; level < 40; ++level) {
        // Level 0 sits at index 2, after "$null" and the class, so level n is at n + 2 and its
        // successor at n + 3. Level 38, at 40, refers twice to 41, where level 39 is the leaf.
        const uint64_t next = level + 3;
        plist_array_append_item(objects, level == 39 ? plist_new_string("leaf") : arrayObject({next, next}, 1));
    }
    std::string problem;
    EXPECT_FALSE(decodeKeyedArchive(toBinary(archiveShell(objects, 2)), &problem));
    // The wording is checked so that a refusal for some other reason, such as a wrong index in
    // this table, does not pass for the size limit.
    EXPECT_NE(problem.find("too many"), std::string::npos) << problem;
}

// Python's plistlib (a writer that is not ours) archives a dictionary whose key and value are
// string objects holding "$null", the text the table's null entry holds.
TEST(KeyedArchiveTest, TheNullMarkersTextSurvivesOurWriter)
{
    const std::string path = (test::TempHome::path() / "null-text.plist").string();
    // The path reaches the script as sys.argv[1]. A nonzero exit, for instance from a missing
    // plistlib, stops the test before it reads a file that was not written.
    ASSERT_EQ(
        test::runProgram({"/usr/bin/python3", "-c",
                          "import sys, plistlib\nU = plistlib.UID\n"
                          "objects = ['$null', {'NS.keys': [U(2)], 'NS.objects': [U(3)], '$class': U(4)},\n"
                          "  {'NS.string': '$null', '$class': U(5)}, {'NS.string': '$null', '$class': U(5)},\n"
                          "  {'$classname': 'NSDictionary', '$classes': ['NSDictionary', 'NSObject']},\n"
                          "  {'$classname': 'NSString', '$classes': ['NSString', 'NSObject']}]\n"
                          "archive = {'$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': U(1)},\n"
                          "  '$objects': objects}\n"
                          "open(sys.argv[1], 'wb').write(plistlib.dumps(archive, fmt=plistlib.FMT_BINARY))",
                          path}),
        0);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string problem;
    const auto root = decodeKeyedArchive(bytes, &problem);
    ASSERT_TRUE(root) << problem;
    // Both texts sit in NSString objects, so they must decode as strings; only a reference to
    // entry 0 means null.
    ASSERT_TRUE(root->find("$null") && root->find("$null")->isString());
    EXPECT_EQ(root->find("$null")->text, "$null");

    ArchiveValue ours = *root;
    // Puts the text "$null" beside a true null in one list, so a writer that stored both as a
    // reference to entry 0 would make them the same.
    ours.set("list", ArchiveValue::array({ArchiveValue::string("$null"), ArchiveValue()}));
    const auto again = decodeKeyedArchive(encodeKeyedArchive(ours), &problem);
    ASSERT_TRUE(again) << problem;
    EXPECT_TRUE(*again == ours);
    EXPECT_EQ(again->find("list")->items[1].kind, ArchiveValue::Kind::Null);
}

}  // namespace
}  // namespace prasket::platform
