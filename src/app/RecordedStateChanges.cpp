/*
 * Hands the recorder timed copies of the border fill, the composition overlay attributes and each
 * composition source's controls when they differ from the copy handed last. queue visits them in
 * turn and handIfChanged decides for each, keeping the last copy in its Last record. A new
 * recording bypasses the comparison, so it starts with the full current state.
 */
#include "app/RecordedStateChanges.h"

#include <memory>

#include "app/FrameServices.h"
#include "composition/CompositionControls.h"
#include "composition/CompositionSource.h"

namespace prasket {

namespace {

void copyInto(BorderFillAttributes& target, const BorderFillAttributes& source)
{
    target.copyFromBorderFillAttributes(source);
}
void copyInto(QuartzCompositionOverlayAttributes& target, const QuartzCompositionOverlayAttributes& source)
{
    target.copyFromQuartzCompositionOverlayAttributes(source);
}
void copyInto(QuartzCompositionInputAttributes& target, const QuartzCompositionInputAttributes& source)
{
    target.copyFromQuartzCompositionInputAttributes(source);
}

}  // namespace

// With values unchanged over three frames, the first queues an event and the next two return
// early. The event and last.value are separate copies, because the recorder shares ownership of
// the event while the live state goes on changing.
template <class Kind>
void RecordedStateChanges::handIfChanged(RecorderService& recorder, bool newRecording, double time, const Kind& current,
                                         Last<Kind>& last)
{
    if (!newRecording && last.handed && current.isEqualToAttributes(last.value)) return;
    auto event = std::make_shared<Kind>();
    copyInto(*event, current);
    // Set after the copy, so copying cannot overwrite it.
    event->_renderTime = time;
    recorder.addObjectToQueue(std::shared_ptr<TimedEvent>(std::move(event)));
    copyInto(last.value, current);
    last.handed = true;
}

void RecordedStateChanges::queue(RecorderService& recorder, bool newRecording, double time,
                                 const BorderFillAttributes* borderFill,
                                 const QuartzCompositionOverlayAttributes* compositionAttributes,
                                 const std::array<MediaSource*, kCompositionSources>& compositions)
{
    if (compositionAttributes)
        handIfChanged(recorder, newRecording, time, *compositionAttributes, _compositionAttributes);
    if (borderFill) handIfChanged(recorder, newRecording, time, *borderFill, _borderFill);
    for (size_t channel = 0; channel < kCompositionSources; ++channel) {
        auto* composition = dynamic_cast<CompositionSource*>(compositions[channel]);
        if (!composition || !composition->isfRenderer()) {
            // The next composition on this source hands its values even when they look the same.
            _controls[channel].handed = false;
            continue;
        }
        // _current is reused for every channel, so its channel number is set anew before each
        // snapshot.
        _current._channel = uint32_t(channel);
        compositioncontrols::snapshot(*composition->isfRenderer(), _current);
        handIfChanged(recorder, newRecording, time, _current, _controls[channel]);
    }
}

}  // namespace prasket
