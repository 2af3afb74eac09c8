// A small JSON reader for the conformance data: one array of objects whose fields are
// strings, numbers, booleans, null, or arrays of those. Enough for the example files, and
// it fails with a message (offset and reason) on anything else.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skelda::conformance {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;  // Array: scalars only
};

using JsonObject = std::map<std::string, JsonValue, std::less<>>;

// Parses `text` as an array of objects. On failure returns nothing and sets `error`.
std::optional<std::vector<JsonObject>> parse_json_objects(std::string_view text,
                                                          std::string& error);

}  // namespace skelda::conformance
