// A deck with recording eject and complete-load actions, over the test media sources, with the
// event loop that its load timer needs.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestMediaSources.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/FrameLoop.h"
#include "platform/UserDefaults.h"
#include "support/WidgetTestApp.h"

namespace prasket::test {

// Two new decks in the manager whose eject and complete-load actions are the frame loop's
// hand-over, as the application wires them.
inline void handDecksToFrameLoop(std::shared_ptr<Deck> (&decks)[2], DeckManager& manager, FrameLoop& loop)
{
    for (unsigned index = 0; index < 2; ++index) {
        decks[index] = std::make_shared<Deck>();
        decks[index]->setEjectAction(ActionObject<Deck>::actionObject(
            [&loop, index](Deck* deck) { loop.beginLoadingMediaSource(index, *deck); }));
        decks[index]->setCompleteLoadAction(
            ActionObject<Deck>::actionObject([&loop, index](Deck* deck) { loop.takeMediaSource(index, *deck); }));
        manager.setDeck(decks[index], index);
    }
}

struct DeckEvent {
    std::string action;                   // "eject" or "complete"
    std::shared_ptr<MediaSource> source;  // the deck's source when the action ran
};

class DeckFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ensureEventLoop();
        registerTestSources();
        platform::UserDefaults::standardUserDefaults().registerDefaults(
            {{"quartzCompositionSize", std::string("100")}});
        deck = std::make_unique<Deck>();
        attachActions(*deck);
    }

    void attachActions(Deck& target)
    {
        target.setEjectAction(ActionObject<Deck>::actionObject([this](Deck* sender) { record("eject", sender); }));
        target.setCompleteLoadAction(
            ActionObject<Deck>::actionObject([this](Deck* sender) { record("complete", sender); }));
    }

    void record(const std::string& action, Deck* sender)
    {
        std::lock_guard guard(eventsLock);
        events.push_back({action, sender->mediaSource()});
    }

    std::vector<std::string> actions()
    {
        std::lock_guard guard(eventsLock);
        std::vector<std::string> names;
        for (const DeckEvent& event : events)
            names.push_back(event.action);
        return names;
    }

    int count(const std::string& action)
    {
        int total = 0;
        for (const std::string& name : actions())
            total += name == action;
        return total;
    }

    TestSource* source() const { return dynamic_cast<TestSource*>(deck->mediaSource().get()); }

    std::unique_ptr<Deck> deck;
    std::mutex eventsLock;
    std::vector<DeckEvent> events;
};

}  // namespace prasket::test
