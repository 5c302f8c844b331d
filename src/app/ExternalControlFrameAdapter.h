// The frame loop's DJ-software seam (ExternalControlInterface of FrameServices.h) answered by
// the DJ link's front. The frame loop numbers decks without sign; the link answers the
// defaults for any deck but 0 and 1, which this keeps by passing every other deck as -1.
//
// Threads: called on the display-link thread during a frame; it holds no state of its own.
#pragma once

#include "app/FrameServices.h"
#include "djlink/ExternalControlInterface.h"

namespace prasket {

class ExternalControlFrameAdapter : public ExternalControlInterface {
public:
    explicit ExternalControlFrameAdapter(djlink::ExternalControlInterface& link) : _link(link) {}

    bool isConnected(bool check) override { return _link.isConnected(check); }
    void update() override { _link.update(); }
    double BPM(unsigned deck) override { return _link.BPM(deckIndex(deck)); }
    double songPosition(unsigned deck) override { return _link.songPosition(deckIndex(deck)); }
    double songVelocity(unsigned deck) override { return _link.songVelocity(deckIndex(deck)); }
    bool supportsControl(unsigned fader) override { return _link.supportsControl(fader); }
    int numberOfSupportedControlInputs(unsigned fader) override
    {
        return int(_link.numberOfSupportedControlInputs(fader));
    }
    double faderValue(unsigned deck, unsigned fader) override { return _link.faderValue(deckIndex(deck), fader); }
    void updateControlDefinition(ControlDefinition* definition, unsigned djControl) override
    {
        _link.updateControlDefinition(definition, djControl);
    }
    bool supportsBeat(unsigned deck) override { return _link.supportsBeat(deckIndex(deck)); }
    float beatForTime(float time, float bpm, unsigned deck) override
    {
        return _link.beatForTime(time, bpm, deckIndex(deck));
    }
    double outputLevel(unsigned deck) override { return _link.outputLevel(deckIndex(deck)); }
    double FFTBin(unsigned bin, unsigned deck) override { return _link.FFTBin(bin, deckIndex(deck)); }

private:
    static int deckIndex(unsigned deck) { return deck <= 1 ? int(deck) : -1; }

    djlink::ExternalControlInterface& _link;
};

}  // namespace prasket
