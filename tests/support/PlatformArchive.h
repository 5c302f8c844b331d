// Builds keyed archives with libplist's own writer, numbered the way the platform's archiver
// numbers them (each object in the table once, in the order it is first met, with class entries
// after the objects that first use them), so the readers are checked against files that our
// own encoder did not make.
#pragma once

#include <plist/plist.h>

#include <map>
#include <string>
#include <vector>

namespace prasket::test {

class PlatformArchive {
public:
    PlatformArchive() : _objects(plist_new_array()) { plist_array_append_item(_objects, plist_new_string("$null")); }

    uint64_t string(const std::string& text) { return add(plist_new_string(text.c_str())); }
    uint64_t number(uint64_t value) { return add(plist_new_uint(value)); }

    // A dictionary of string keys to already added objects.
    uint64_t dictionary(const std::vector<std::pair<std::string, uint64_t>>& entries,
                        const std::string& className = "NSMutableDictionary")
    {
        const uint64_t index = add(plist_new_dict());
        plist_t keys = plist_new_array(), values = plist_new_array();
        for (const auto& [key, value] : entries) {
            plist_array_append_item(keys, plist_new_uid(string(key)));
            plist_array_append_item(values, plist_new_uid(value));
        }
        plist_dict_set_item(node(index), "NS.keys", keys);
        plist_dict_set_item(node(index), "NS.objects", values);
        setClass(index, className);
        return index;
    }

    uint64_t array(const std::vector<uint64_t>& items, const std::string& className = "NSMutableArray")
    {
        const uint64_t index = add(plist_new_dict());
        plist_t list = plist_new_array();
        for (uint64_t item : items)
            plist_array_append_item(list, plist_new_uid(item));
        plist_dict_set_item(node(index), "NS.objects", list);
        setClass(index, className);
        return index;
    }

    // An object of a class of its own whose fields refer to already added objects.
    uint64_t object(const std::string& className, const std::vector<std::pair<std::string, uint64_t>>& fields)
    {
        const uint64_t index = add(plist_new_dict());
        for (const auto& [key, value] : fields)
            plist_dict_set_item(node(index), key.c_str(), plist_new_uid(value));
        setClass(index, className);
        return index;
    }

    // The binary property list with `root` as the archive's root object.
    std::string bytes(uint64_t root) const { return binary(keyedArchive(plist_copy(_objects), root)); }

    // The keyed-archive dictionary around an object table (taken over).
    static plist_t keyedArchive(plist_t objects, uint64_t root)
    {
        plist_t archive = plist_new_dict();
        plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(archive, "$version", plist_new_uint(100000));
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(root));
        plist_dict_set_item(archive, "$top", top);
        plist_dict_set_item(archive, "$objects", objects);
        return archive;
    }

    // libplist's binary form of `plist`, which is freed.
    static std::string binary(plist_t plist)
    {
        char* data = nullptr;
        uint32_t length = 0;
        plist_to_bin(plist, &data, &length);
        std::string result(data, length);
        plist_to_bin_free(data);
        plist_free(plist);
        return result;
    }

    // The class entry of `name`: its name and class chain.
    static plist_t classEntry(const std::string& name)
    {
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "$classname", plist_new_string(name.c_str()));
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(name.c_str()));
        plist_array_append_item(chain, plist_new_string("NSObject"));
        plist_dict_set_item(entry, "$classes", chain);
        return entry;
    }

    ~PlatformArchive() { plist_free(_objects); }
    PlatformArchive(const PlatformArchive&) = delete;
    PlatformArchive& operator=(const PlatformArchive&) = delete;

private:
    uint64_t add(plist_t item)
    {
        plist_array_append_item(_objects, item);
        return plist_array_get_size(_objects) - 1;
    }
    plist_t node(uint64_t index) { return plist_array_get_item(_objects, static_cast<uint32_t>(index)); }

    void setClass(uint64_t index, const std::string& name)
    {
        auto found = _classes.find(name);
        if (found == _classes.end()) found = _classes.emplace(name, add(classEntry(name))).first;
        plist_dict_set_item(node(index), "$class", plist_new_uid(found->second));
    }

    plist_t _objects;
    std::map<std::string, uint64_t> _classes;
};

}  // namespace prasket::test
