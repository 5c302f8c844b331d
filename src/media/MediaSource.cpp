/*
 * Keeps the list of source classes and answers each question about a file by first finding the
 * class for its extension, then asking that class. The file's content plays no part in the choice.
 * When no class takes the path, each query falls back to its own default, so callers need no check
 * beforehand.
 */
#include "media/MediaSource.h"

#include <strings.h>

#include <algorithm>

#include "media/TimeSource.h"

namespace prasket {

namespace {

// Being local to the function, the vector is built on the first call, so a class can register
// during static initialisation whatever the order in which source files are initialised.
std::vector<const MediaSourceClass*>& registry()
{
    // Filled at load time and kept for the life of the process.
    static std::vector<const MediaSourceClass*> classes;
    return classes;
}

// The text after the last dot of the last path component; empty when there is none.
std::string pathExtension(const std::string& path)
{
    // Cutting at the slash first keeps a dot in a folder name out of the result: "/sets.v2/clip"
    // has no extension, while "/sets.v2/clip.old.mov" gives "mov".
    const size_t slash = path.find_last_of('/');
    const std::string component = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = component.find_last_of('.');
    return dot == std::string::npos ? std::string() : component.substr(dot + 1);
}

}  // namespace

void MediaSource::registerMediaSourceClass(const MediaSourceClass* mediaSourceClass)
{
    if (!mediaSourceClass) return;
    auto& classes = registry();
    if (std::find(classes.begin(), classes.end(), mediaSourceClass) == classes.end())
        classes.push_back(mediaSourceClass);
}

const std::vector<const MediaSourceClass*>& MediaSource::registeredClasses()
{
    return registry();
}

const MediaSourceClass* MediaSource::_mediaSourceClassForFile(const std::string& path)
{
    if (path.empty()) return nullptr;
    const std::string extension = pathExtension(path);
    if (extension.empty()) return nullptr;
    // Registration order decides when two classes list the same extension: the earlier one wins.
    for (const MediaSourceClass* mediaSourceClass : registry()) {
        for (const std::string& candidate : mediaSourceClass->supportedFileExtensions()) {
            if (strcasecmp(candidate.c_str(), extension.c_str()) == 0) return mediaSourceClass;
        }
    }
    return nullptr;
}

bool MediaSource::canCreateMediaSourceWithFile(const std::string& path)
{
    return _mediaSourceClassForFile(path) != nullptr;
}

bool MediaSource::isAudioOnlyFile(const std::string& path)
{
    const MediaSourceClass* mediaSourceClass = _mediaSourceClassForFile(path);
    return mediaSourceClass && mediaSourceClass->isAudioOnly();
}

std::string MediaSource::whyRefusedFile(const std::string& path)
{
    const MediaSourceClass* mediaSourceClass = _mediaSourceClassForFile(path);
    return mediaSourceClass ? mediaSourceClass->whyRefused(path) : std::string();
}

bool MediaSource::canLoadInMainThread(const std::string& path)
{
    const MediaSourceClass* mediaSourceClass = _mediaSourceClassForFile(path);
    // A path that no class takes answers true, as there is no source that would need the
    // display-link thread.
    return !mediaSourceClass || !mediaSourceClass->loadsInDisplayThread();
}

std::shared_ptr<MediaSource> MediaSource::mediaSourceWithFile(const std::string& path, RenderContext* openGLContext,
                                                              Size size, uint32_t videoMemory)
{
    const MediaSourceClass* mediaSourceClass = _mediaSourceClassForFile(path);
    if (!mediaSourceClass) return nullptr;
    return mediaSourceClass->create(path, openGLContext, size, videoMemory);
}

std::shared_ptr<PixelBuffer> MediaSource::previewImageForFile(const std::string& path)
{
    const MediaSourceClass* mediaSourceClass = _mediaSourceClassForFile(path);
    return mediaSourceClass ? mediaSourceClass->createPreviewImageForFile(path) : nullptr;
}

std::vector<std::string> MediaSource::supportedInputKeys()
{
    // The order is a contract with MediaSourceInput, whose values index this list: "Deck" is at 1,
    // as is kMediaInputDeck. Insert or move a name in both places together.
    return {
        "Path",           "Deck",        "Mix",         "Position1",   "Position2",   "Velocity1",    "Velocity2",
        "BPM1",           "BPM2",        "Beat1",       "Beat2",       "AudioLevel1", "AudioLevel2",  "AudioSpectrum1",
        "AudioSpectrum2", "MediaTitle1", "MediaTitle2", "MediaAlbum1", "MediaAlbum2", "MediaArtist1", "MediaArtist2"};
}

float constantTempoBeat(double time, float bpm)
{
    // Written as a negated comparison so that a NaN tempo also gives 0. For example, 120 at 2.5
    // seconds is 120 / 60 * 2.5 = 5 beats.
    if (!(bpm > 0.0f)) return 0.0f;
    return bpm / 60.0f * static_cast<float>(time);
}

float MediaSource::beat(float bpm)
{
    TimeSource* clock = timeSource();
    if (!(bpm > 0.0f) || !clock) return 0.0f;
    return constantTempoBeat(clock->mediaTime(), bpm);
}

}  // namespace prasket
