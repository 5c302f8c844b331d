/*
 * Converts between archive values and a library of media items and banks. readFile hands the
 * library object to decode, which passes each array element to the item and bank decoders;
 * convertToMediaBank then resolves the first bank's ids to paths through getMediaPath. Only a
 * wrong class at the outermost object fails the whole decode: below it a missing array or
 * dictionary counts as empty, and an element of the wrong class is dropped. Items and banks keep
 * their whole property dictionary, so encode writes back keys that nothing here reads.
 */
#include "media/OldMediaLibrary.h"

namespace prasket {

using platform::ArchiveValue;

namespace {

// Both directions use these names: decode refuses an object of another class, so changing one
// makes existing archives undecodable.
constexpr const char* kLibraryClass = "NSMediaLibraryData";
constexpr const char* kMediaClass = "NSMediaData";
constexpr const char* kBankClass = "NSMediaBankData";

// The dictionary under `key` of an archived object; an empty one when it is missing.
ArchiveValue dictionaryField(const ArchiveValue& archived, const char* key)
{
    const ArchiveValue* value = archived.find(key);
    // A value of another type counts as missing, so callers get a dictionary in either case.
    return value && value->isDictionary() ? *value : ArchiveValue::dictionary("NSMutableDictionary");
}

// The elements of the array under `key`; none when it is missing or not an array.
const std::vector<ArchiveValue>* arrayField(const ArchiveValue& archived, const char* key)
{
    // The pointer leads into `archived` and must not outlive it.
    const ArchiveValue* value = archived.find(key);
    return value && value->isArray() ? &value->items : nullptr;
}

ArchiveValue mutableArray(std::vector<ArchiveValue> items)
{
    return ArchiveValue::array(std::move(items), "NSMutableArray");
}

}  // namespace

NSMediaData::NSMediaData() : _properties(ArchiveValue::dictionary("NSMutableDictionary"))
{
    _properties.set("ID", ArchiveValue::string("-1"));
    _properties.set("Path", ArchiveValue::string(""));
}

ArchiveValue NSMediaData::getUniqueID() const
{
    // A decoded item may lack the key; it then answers a default ArchiveValue, which getMedia
    // compares like any other id.
    const ArchiveValue* id = _properties.find("ID");
    return id ? *id : ArchiveValue();
}

std::optional<std::string> NSMediaData::getPath() const
{
    const ArchiveValue* path = _properties.find("Path");
    if (!path || !path->isString()) return std::nullopt;
    return path->text;
}

ArchiveValue NSMediaData::encode() const
{
    ArchiveValue archived = ArchiveValue::object(kMediaClass);
    archived.set("properties", _properties);
    return archived;
}

std::optional<NSMediaData> NSMediaData::decode(const ArchiveValue& archived)
{
    if (!archived.isObject(kMediaClass)) return std::nullopt;
    return NSMediaData(dictionaryField(archived, "properties"));
}

NSMediaBankData::NSMediaBankData() : _properties(ArchiveValue::dictionary("NSMutableDictionary"))
{
    _properties.set("Title", ArchiveValue::string("Undefined"));
}

std::string NSMediaBankData::title() const
{
    const ArchiveValue* title = _properties.find("Title");
    return title && title->isString() ? title->text : std::string();
}

std::optional<ArchiveValue> NSMediaBankData::getMediaID(unsigned index) const
{
    if (index >= _mediaIDs.size()) return std::nullopt;
    return _mediaIDs[index];
}

ArchiveValue NSMediaBankData::encode() const
{
    ArchiveValue archived = ArchiveValue::object(kBankClass);
    archived.set("properties", _properties);
    archived.set("mediaIDs", mutableArray(_mediaIDs));
    return archived;
}

std::optional<NSMediaBankData> NSMediaBankData::decode(const ArchiveValue& archived)
{
    if (!archived.isObject(kBankClass)) return std::nullopt;
    NSMediaBankData bank;
    // Replaces the constructor's dictionary as a whole: a bank archived without a title has an
    // empty title, not "Undefined".
    bank._properties = dictionaryField(archived, "properties");
    if (const auto* ids = arrayField(archived, "mediaIDs")) bank._mediaIDs = *ids;
    return bank;
}

const NSMediaBankData* NSMediaLibraryData::getBank(unsigned index) const
{
    return index < _libraryBanks.size() ? &_libraryBanks[index] : nullptr;
}

// The pointer leads into _libraryMedia, so it is good only until the items are replaced.
const NSMediaData* NSMediaLibraryData::getMedia(const ArchiveValue& id) const
{
    for (const NSMediaData& media : _libraryMedia)
        if (media.getUniqueID() == id) return &media;
    return nullptr;
}

std::optional<std::string> NSMediaLibraryData::getMediaPath(const ArchiveValue& id) const
{
    const NSMediaData* media = getMedia(id);
    return media ? media->getPath() : std::nullopt;
}

MediaBank NSMediaLibraryData::convertToMediaBank() const
{
    MediaBank bank;
    const NSMediaBankData* first = getBank(0);
    if (!first) return bank;
    for (unsigned i = 0; i < first->mediaCount(); ++i) {
        // The index stays below mediaCount(), so getMediaID has a value to dereference. Ids
        // without an item or a text path are passed over: for ids 5, 9, 7 with 9 unknown, the
        // paths of 5 and 7 are added in that order.
        if (const auto path = getMediaPath(*first->getMediaID(i))) bank.addMediaPath(*path);
    }
    return bank;
}

ArchiveValue NSMediaLibraryData::encode() const
{
    std::vector<ArchiveValue> media, banks;
    for (const NSMediaData& item : _libraryMedia)
        media.push_back(item.encode());
    for (const NSMediaBankData& bank : _libraryBanks)
        banks.push_back(bank.encode());
    ArchiveValue archived = ArchiveValue::object(kLibraryClass);
    archived.set("MediaArray", mutableArray(std::move(media)));
    archived.set("Banks", mutableArray(std::move(banks)));
    return archived;
}

std::optional<NSMediaLibraryData> NSMediaLibraryData::decode(const ArchiveValue& archived)
{
    if (!archived.isObject(kLibraryClass)) return std::nullopt;
    NSMediaLibraryData library;
    if (const auto* media = arrayField(archived, "MediaArray")) {
        for (const ArchiveValue& item : *media)
            if (auto decoded = NSMediaData::decode(item)) library._libraryMedia.push_back(std::move(*decoded));
    }
    // Dropped elements leave no gap, so positions can shift: if element 0 is not a bank,
    // getBank(0) answers the next one that is.
    if (const auto* banks = arrayField(archived, "Banks")) {
        for (const ArchiveValue& item : *banks)
            if (auto decoded = NSMediaBankData::decode(item)) library._libraryBanks.push_back(std::move(*decoded));
    }
    return library;
}

std::optional<NSMediaLibraryData> NSMediaLibraryData::readFile(const std::string& path)
{
    const platform::KeyedArchiveFile file = platform::readKeyedArchiveFile(path);
    // Every failure gives the same empty result, so the caller cannot tell a missing file from a
    // damaged one.
    if (file.status != platform::KeyedArchiveFile::Status::Read || !file.root.isDictionary()) return std::nullopt;
    const ArchiveValue* library = file.root.find("Media Library");
    return library ? decode(*library) : std::nullopt;
}

}  // namespace prasket
