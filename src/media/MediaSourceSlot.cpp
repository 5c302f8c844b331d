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

std::optional<std::string> MediaSourceSlot::title() const
{
    const auto current = path();
    if (!current) return std::nullopt;
    return std::filesystem::path(*current).stem().string();
}

TimeSource* MediaSourceSlot::timeSource() const
{
    const auto current = source();
    return current ? current->timeSource() : nullptr;
}

}  // namespace prasket
