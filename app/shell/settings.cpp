/*
 * Owns the one Settings object; resetting reassigns default-constructed members.
 */
#include "shell/settings.h"

namespace {
Settings settings;
}

Settings& TheSettings() {
    return settings;
}

void ResetProcessSettings() {
    settings = Settings{};
}
