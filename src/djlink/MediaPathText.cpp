/*
 * Cuts media paths behind their extension and removes leftover characters by comparing a path with
 * its predecessor. mediaPathLength supplies the first cut; cachedWorkaroundString refines it
 * against the cache and then stores the new text there, so its result depends on the order of
 * calls.
 */
#include "djlink/MediaPathText.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <string_view>

namespace prasket::djlink {

namespace {

constexpr std::u16string_view kMediaExtensions3[] = {u"3gp", u"aif", u"avi", u"flv", u"m2v", u"m4a", u"m4v", u"mp3",
                                                     u"mp4", u"mpg", u"mov", u"ogg", u"qtz", u"vob", u"wav"};
constexpr std::u16string_view kMediaExtensions4[] = {u"aiff", u"divx", u"mpeg"};

char16_t unitAt(const std::u16string& text, size_t index)
{
    // Gives every index a value, so the loops below may look at the unit just after the text.
    return index < text.size() ? text[index] : u'\0';
}

char16_t lower(char16_t unit)
{
    // Folds only A to Z, which is enough for extensions made of plain letters and digits.
    return (unit >= u'A' && unit <= u'Z') ? char16_t(unit - u'A' + u'a') : unit;
}

bool isKnownExtension(const std::u16string& text, size_t from, size_t length)
{
    std::u16string candidate;
    for (size_t index = from; index < from + length; ++index)
        candidate.push_back(lower(unitAt(text, index)));
    // Each length has its own table; callers pass only 3 or 4.
    if (length == 3) return std::ranges::find(kMediaExtensions3, candidate) != std::end(kMediaExtensions3);
    return std::ranges::find(kMediaExtensions4, candidate) != std::end(kMediaExtensions4);
}

std::u16string cacheText(const PathCache& cache)
{
    const auto end = std::find(cache.begin(), cache.end(), u'\0');
    return std::u16string(cache.begin(), end);
}

std::string adjustedLine(const std::string& label, const char* kind, size_t length, const std::u16string& cut)
{
    // The number is the repaired length, while the path shown is the one before the repair.
    return "Adjusted Path (" + label + " " + kind + " case) (" + std::to_string(length) + "): " + toUtf8(cut);
}

}  // namespace

bool endsWithMediaExtension(const std::u16string& text, size_t index)
{
    // At least two units have to precede the full stop of a three-character extension, which also
    // keeps the subtractions below from wrapping. In "track.mp3old" index 9 qualifies: unit 5 is
    // the stop and units 6 to 8 are "mp3".
    if (index < 6) return false;
    if (unitAt(text, index - 4) == u'.') return isKnownExtension(text, index - 3, 3);
    if (unitAt(text, index - 5) == u'.') return isKnownExtension(text, index - 4, 4);
    return false;
}

size_t mediaPathLength(const std::u16string& text)
{
    for (size_t index = 0; index < text.size(); ++index)
        if (endsWithMediaExtension(text, index)) return index;
    return text.size();
}

RepairedPath cachedWorkaroundString(const std::u16string& text, PathCache* cache, const std::string& label)
{
    const size_t n = mediaPathLength(text);
    // An empty text returns here without touching the cache, so the last real path stays the
    // predecessor.
    if (n == 0 || !cache) return {text.substr(0, n), std::nullopt};
    const std::u16string previous = cacheText(*cache);
    const size_t m = mediaPathLength(previous);

    size_t length = n;
    std::optional<std::string> logLine;
    if (m == n) {
        // The last unit (the one just after the cut included) where the path and its
        // predecessor differ; a difference five units after a full stop marks stale units.
        for (size_t index = n + 1; index-- > 0;) {
            if (unitAt(text, index) == unitAt(previous, index)) continue;
            if (index >= 5 && unitAt(text, index - 5) == u'.') {
                // With "two.jpegz" cached, "one.jpeg3" last differs at index 8, five units after
                // its full stop, and is cut to "one.jpeg". A last difference anywhere else leaves
                // the path as it is.
                length = index;
                logLine = adjustedLine(label, "==", index, text.substr(0, n));
            }
            break;
        }
    } else if (n >= 5) {
        // Keep three characters after the last full stop.
        size_t stop = n + 1;
        for (size_t index = n + 1; index-- > 0;)
            if (unitAt(text, index) == u'.') {
                stop = index;
                break;
            }
        if (stop != n + 1 && stop >= 5 && stop + 4 != n) {
            // "movie.mkv12" has n = 11 and its stop at 5, so it is cut to 9 units, "movie.mkv".
            length = stop + 4;
            logLine = adjustedLine(label, ".", length, text.substr(0, n));
        }
    }
    // The cache keeps the path and the unit after its cut, and always a zero unit at its end.
    const size_t stored = std::min(n + 1, cache->size() - 1);
    for (size_t index = 0; index < stored; ++index)
        (*cache)[index] = unitAt(text, index);
    cache->back() = u'\0';
    // A cut past the text's end never reads past it.
    return {text.substr(0, std::min(length, text.size())), logLine};
}

std::string toUtf8(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

}  // namespace prasket::djlink
