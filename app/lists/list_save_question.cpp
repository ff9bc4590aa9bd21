/*
 * Decides whether the process measurements list asks to be saved, runs that question through the
 * caller's hooks, and empties the list for New only after ConfirmListDiscard lets it go on.
 */
#include "lists/list_save_question.h"

#include "lists/statistics.h"
#include "model/settings.h"

bool ListNeedsSaveQuestion(const MeasurementsList& list, bool askToSaveUnnamed) {
    return list.modified && (!list.fileName.isEmpty() || askToSaveUnnamed);
}

bool ConfirmListDiscard(const SaveQuestionHooks& hooks) {
    const MeasurementsList& list = TheMeasurementsList();
    Settings& settings = TheSettings();
    if (!ListNeedsSaveQuestion(list, settings.askToSaveUnnamedLists))
        return true;
    const bool unnamed = list.fileName.isEmpty();
    bool doNotAsk = !settings.askToSaveUnnamedLists;
    const SaveAnswer answer = hooks.ask ? hooks.ask(unnamed, doNotAsk) : SaveAnswer::No;
    if (answer == SaveAnswer::Cancel)
        return false;
    if (unnamed)
        settings.askToSaveUnnamedLists = !doNotAsk;
    if (answer == SaveAnswer::Yes)
        return hooks.save && hooks.save();
    return true;
}

bool NewList(const SaveQuestionHooks& hooks) {
    if (!ConfirmListDiscard(hooks))
        return false;
    MeasurementsList& list = TheMeasurementsList();
    list.modified = false;
    list.clear();
    list.fileName.clear();
    Statistics& statistics = TheStatistics();
    // Every statistic is marked out of date before the recompute, so each tool type is rebuilt
    // from the now empty list.
    statistics.markAllOutOfDate();
    RecomputeStatistics();
    return true;
}
