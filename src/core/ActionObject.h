// ActionObject: a callback that one object hands to another so that the second can report an
// event without knowing the first, sent with the reporting object as its argument. The decks
// send their eject and complete-load actions this way (with the deck); the sampler and the
// recorder get actions of their own kinds; the interface kit's boxes, labels and value
// reporters hand their edits and reports on the same way (with the control). The action's
// callable keeps its receiver alive when it captures it by shared ownership.
//
// An action is immutable after creation and is shared (std::shared_ptr) by whoever holds it;
// it runs on the thread that sends it (the main thread for every action in the program).
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace prasket {

template <class Object>
class ActionObject {
public:
    using Action = std::function<void(Object* object)>;

    explicit ActionObject(Action action) : _action(std::move(action)) {}

    static std::shared_ptr<const ActionObject> actionObject(Action action)
    {
        return std::make_shared<const ActionObject>(std::move(action));
    }

    // Sends the action with `object`; an empty action does nothing.
    void performActionWithObject(Object* object) const
    {
        if (_action) _action(object);
    }

private:
    Action _action;
};

}  // namespace prasket
