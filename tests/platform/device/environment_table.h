#pragma once
// An environment of the test's own for the folder lookups: the named variables, the rest unset.

#include "platform/device/user_data.h"

#include <map>
#include <string>

namespace test {

inline ho::Environment environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> const char* {
        auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

}  // namespace test
