#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <string>

namespace ho {

// One stored preference. A key has the type of its last write; the field of the other type is 0.
struct PrefValue {
    enum class Type { integer, real };

    Type type = Type::integer;
    int i = 0;
    float f = 0.0f;

    static PrefValue of_int(int value) { return {Type::integer, value, 0.0f}; }
    static PrefValue of_float(float value) { return {Type::real, 0, value}; }

    bool is_int() const { return type == Type::integer; }
    bool is_float() const { return type == Type::real; }
};

// Bit-for-bit, so that -0.0 replacing 0.0 still counts as a change worth writing.
inline bool same_value(const PrefValue& a, const PrefValue& b) {
    return a.type == b.type && a.i == b.i &&
           std::bit_cast<std::uint32_t>(a.f) == std::bit_cast<std::uint32_t>(b.f);
}

using PrefMap = std::map<std::string, PrefValue, std::less<>>;

}  // namespace ho
