// Stand-ins for the decks and sampler channels that an export borrows: loading a path puts a
// source into the channel that the test controls (how many frames it prepares, whether it is
// threaded, and the picture it shows: none, or red below and green above).
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "recording/OfflineRenderManager.h"
#include "support/GLTestUtils.h"

namespace prasket::test {

class StubSource : public MediaSource {
public:
    static constexpr int kWidth = 64, kHeight = 48;

    ~StubSource() override
    {
        if (_texture) glDeleteTextures(1, &_texture);
    }

    unsigned framesPrepared = 0;
    bool threaded = true;
    bool showsPicture = false;

    bool areImagesAvailableNow() override { return true; }
    void setMediaTime(double, int, double, int, double) override {}
    unsigned prepareFrames(unsigned) override { return framesPrepared; }
    // The picture is made in the context current when it is first bound.
    bool bindFrame(unsigned offset) override
    {
        if (!showsPicture || offset != 0) return false;
        if (_texture == 0) {
            std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0);
            for (size_t texel = 0; texel < size_t(kWidth) * kHeight; ++texel) {
                const bool top = texel / kWidth >= kHeight / 2;  // rows go bottom first
                rgba[texel * 4 + (top ? 1 : 0)] = 255;
                rgba[texel * 4 + 3] = 255;
            }
            _texture = makeRectTexture(kWidth, kHeight, rgba);
        }
        glBindTexture(GL_TEXTURE_RECTANGLE, _texture);
        return true;
    }
    void unbindFrame(unsigned) override { glBindTexture(GL_TEXTURE_RECTANGLE, 0); }
    uint64_t frameNumber() override { return 0; }
    void completeLoad() override {}
    bool isThreaded() override { return threaded; }
    TimeSource* timeSource() override { return &clock; }
    Size size() override { return {kWidth, kHeight}; }

    TimeSource clock;

private:
    GLuint _texture = 0;
};

class StubChannels : public OfflineMediaChannels {
public:
    explicit StubChannels(uint32_t count) : paths(count), sources(count) {}
    uint32_t numChannels() const override { return uint32_t(paths.size()); }
    std::string mediaPath(uint32_t channel) const override { return paths[channel]; }
    void loadMedia(uint32_t channel, const std::string& path) override
    {
        ++loads;
        paths[channel] = path;
        sources[channel] = path.empty() || refused.contains(path) ? nullptr : source;
    }
    void ejectMedia(uint32_t channel) override { loadMedia(channel, ""); }
    std::shared_ptr<MediaSource> mediaSource(uint32_t channel) const override { return sources[channel]; }
    bool isMediaReady(uint32_t channel) override { return sources[channel] != nullptr; }

    std::shared_ptr<StubSource> source = std::make_shared<StubSource>();
    std::set<std::string> refused;  // paths that load no source, as a file that would not open
    std::vector<std::string> paths;
    std::vector<std::shared_ptr<MediaSource>> sources;
    int loads = 0;
};

}  // namespace prasket::test
