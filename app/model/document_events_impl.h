// Template part of document_events.h.
#pragma once

#include <vector>

namespace document_events_detail {
const std::vector<DocumentObserver*>& Observers();
}

template <typename Method, typename... Arguments>
void NotifyDocumentObservers(Method method, Arguments&&... arguments) {
    // A copy, so an observer may unsubscribe while being notified.
    const std::vector<DocumentObserver*> observers = document_events_detail::Observers();
    for (DocumentObserver* observer : observers)
        (observer->*method)(arguments...);
}
