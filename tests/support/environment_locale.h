// Sets the locale variables of the environment for a scope and makes utilkit
// read its separators from them; restores both on exit.
#pragma once

#include "utilkit/utilkit.h"

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class EnvironmentLocale {
public:
    // Every variable of the list is set; the others of LC_ALL, LC_NUMERIC and
    // LANG are unset.
    EnvironmentLocale(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        for (const auto& [name, value] : values)
            setenv(name, value, 1);
        HandleWinIniChange();
    }
    // The whole user locale.
    explicit EnvironmentLocale(const char* locale) : EnvironmentLocale({{"LC_ALL", locale}}) {}
    ~EnvironmentLocale() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        HandleWinIniChange();
    }
    EnvironmentLocale(const EnvironmentLocale&) = delete;
    EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};
