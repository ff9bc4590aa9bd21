/*
 * Keeps the subscriber list, in order of subscription, that NotifyDocumentObservers copies and
 * calls.
 */
#include "model/document_events.h"

#include <algorithm>

namespace {
std::vector<DocumentObserver*> observers;
}

namespace document_events_detail {
const std::vector<DocumentObserver*>& Observers() {
    return observers;
}
} // namespace document_events_detail

void AddDocumentObserver(DocumentObserver* observer) {
    // A pointer already in the list is not added again, so each subscriber gets one call per
    // notification.
    if (std::find(observers.begin(), observers.end(), observer) == observers.end())
        observers.push_back(observer);
}

void RemoveDocumentObserver(DocumentObserver* observer) {
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}
