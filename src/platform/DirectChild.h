// The first direct child of a Qt object that is of a given class, for helper objects that hang
// on a window without Q_OBJECT: `findChild` casts through the meta-object, which such a class
// does not have, and would hand back any child.
#pragma once

#include <QObject>

namespace prasket::platform {

template <class Child>
Child* directChildOfClass(const QObject& parent)
{
    for (QObject* child : parent.children())
        if (auto* found = dynamic_cast<Child*>(child)) return found;
    return nullptr;
}

}  // namespace prasket::platform
