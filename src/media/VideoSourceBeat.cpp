// VideoSource: the beat information that the DJ software stores for a movie, read when the load
// completes (main thread) and answered to the frame loop (display-link thread) once the source
// is ready. The DJ software keeps it either in the movie's own atoms or in a per-track metadata
// file; the newer of the two wins.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "core/BeatPayload.h"
#include "core/MountTable.h"
#include "core/TrackMetadataXML.h"
#include "media/VideoSource.h"

namespace prasket {

namespace {

std::optional<struct timespec> modificationTime(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mtim;
}

bool isLater(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

bool VideoSource::parseBeatGrid(const std::string& path, BeatGrid& grid, BPMGrid& tempo)
{
    // Only the containers the DJ software writes its atoms into, as it names them.
    const auto dot = path.find_last_of("./");
    const std::string extension = dot != std::string::npos && path[dot] == '.' ? path.substr(dot + 1) : "";
    if (extension == "m4v" || extension == "mov" || extension == "mp4") {
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            beatpayload::readMP4BeatData(file, grid, tempo);
            std::fclose(file);
        }
    }
    return grid.isValid() || tempo.isValid();
}

void VideoSource::loadBeatInformation()
{
    const char* home = std::getenv("HOME");
    const std::optional<std::string> xmlPath = metadataXMLPathForMediaPath(_path, readMountTable(), home ? home : "");
    const auto xmlTime = xmlPath ? modificationTime(*xmlPath) : std::nullopt;
    const auto movieTime = modificationTime(_path);
    if (xmlTime && movieTime && isLater(*xmlTime, *movieTime)) {
        readBeatGridMetadataXML(*xmlPath, _beatGrid, _bpmGrid);
        return;
    }
    // Without a metadata file the movie has no beat of its own beyond its atoms: the frame's
    // tempo then drives it, instead of a default tempo that the file never stated.
    if (!parseBeatGrid(_path, _beatGrid, _bpmGrid) && xmlTime) readBeatGridMetadataXML(*xmlPath, _beatGrid, _bpmGrid);
}

float VideoSource::beat(float bpm)
{
    if (_isReady.load()) {
        const float time = static_cast<float>(_timeSource.mediaTime());
        if (_beatGrid.isValid()) return _beatGrid.beatForTime(time);
        if (_bpmGrid.isValid()) return _bpmGrid.beatForTime(time);
    }
    return MediaSource::beat(bpm);
}

double VideoSource::bpm()
{
    return _isReady.load() ? _beatGrid.bpm() : BeatGrid::kDefaultBPM;
}

}  // namespace prasket
