// The sampler panel over a real sampler manager: pads loaded with a generated clip, drags and
// drops with real drag data, the clipboard of the test's X server. No frames run here; the
// panel's effect on the picture is checked in tests/app.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <string>

#include "media/VideoSource.h"
#include "panels/sampler/SamplerSlotView.h"
#include "panels/sampler/SamplerView.h"
#include "sampler/SamplerManager.h"
#include "support/MediaFixtures.h"
#include "support/WidgetTestApp.h"

namespace prasket::test {

class SamplerPanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        VideoSource::load();
        manager = std::make_unique<SamplerManager>();
        view = std::make_unique<SamplerView>();
        view->setSamplerManager(manager.get());
    }
    void TearDown() override
    {
        if (view) view->setSamplerManager(nullptr);
        view.reset();
        if (manager)
            for (uint32_t pad = 0; pad < SamplerManager::kNumChannels; ++pad)
                manager->samplerChannel(pad)->ejectMedia();
        manager.reset();
    }

    // One second of one colour.
    static std::string clip(const std::string& name = "pad-clip.mp4")
    {
        return mediaFixture(name, {"-f", "lavfi", "-i", "color=c=0x20E020:s=64x48:r=25:d=1", "-c:v", "libx264",
                                   "-pix_fmt", "yuv420p"})
            .string();
    }

    static std::unique_ptr<QMimeData> filesData(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }

    // What a drag of `data` over the pad shows, as the pad answers the drag-enter event.
    static Qt::DropAction hover(SamplerSlotView& pad, const QMimeData& data)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&pad, &enter);
        return enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
    }
    // Drops `data` on the pad; true when the pad took it. (Qt hands a drop event only to the
    // widget that accepted the drag, so the pad's own drop is asked directly; tests/app drags
    // and drops through events.)
    static bool drop(SamplerSlotView& pad, const QMimeData& data) { return pad.performDragOperation(&data); }

    SamplerSettings settings(uint32_t pad) const { return *manager->currentSamplerBank().samplerSettings(pad); }
    void change(uint32_t pad, const std::function<void(SamplerSettings&)>& edit)
    {
        manager->changeSamplerSettings(pad, edit);
    }

    std::unique_ptr<SamplerManager> manager;
    std::unique_ptr<SamplerView> view;
};

}  // namespace prasket::test
