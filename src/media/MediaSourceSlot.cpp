/*
 * Holds the current source with its path, and beside them a replacement that is requested,
 * collected or dropped without touching the current pair. State changes happen under one lock, and
 * displaced sources are handed back to the caller, so their last reference is not released while
 * it is held.
 */
#include "media/MediaSourceSlot.h"

#include <filesystem>
#include <utility>

#include "media/MediaSource.h"

namespace prasket {

std::shared_ptr<MediaSource> MediaSourceSlot::source() const
{
    std::lock_guard guard(_lock);
    return _source;
}

std::optional<std::string> MediaSourceSlot::path() const
{
    std::lock_guard guard(_lock);
    return _path;
}

std::shared_ptr<MediaSource> MediaSourceSlot::clear()
{
    const auto guard = lock();
    cancelDisplayThreadLoad();
    _path.reset();
    return std::exchange(_source, nullptr);
}

std::shared_ptr<MediaSource> MediaSourceSlot::requestReplacementLoad(const std::string& path)
{
    const auto guard = lock();
    _replacementMade.store(false);
    _replacementPath = path;
    // Raised after the old result is withdrawn and the new path stored.
    _needsReplacement.store(true);
    return std::exchange(_replacement, nullptr);
}

std::optional<std::pair<std::string, std::shared_ptr<MediaSource>>> MediaSourceSlot::takeReplacement()
{
    const auto guard = lock();
    // Consumes the flag, so a second call gets nothing until another replacement is made.
    if (!_replacementMade.exchange(false)) return std::nullopt;
    return std::make_pair(std::exchange(_replacementPath, {}), std::exchange(_replacement, nullptr));
}

std::shared_ptr<MediaSource> MediaSourceSlot::dropReplacement()
{
    const auto guard = lock();
    _needsReplacement.store(false);
    _replacementMade.store(false);
    _replacementPath.clear();
    return std::exchange(_replacement, nullptr);
}

std::optional<std::string> MediaSourceSlot::title() const
{
    const auto current = path();
    if (!current) return std::nullopt;
    // Drops only the last extension: "a.b.mov" gives "a.b".
    return std::filesystem::path(*current).stem().string();
}

TimeSource* MediaSourceSlot::timeSource() const
{
    const auto current = source();
    // The local reference ends on return, so the raw pointer does not keep the source alive.
    return current ? current->timeSource() : nullptr;
}

}  // namespace prasket
