// The JSON objects of --json output, keys in the order they are added. Texts from the device
// or the file system may hold bytes that are not UTF-8: the output replaces them with U+FFFD,
// so that it is always valid JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace servo::cli {

using JsonValue = nlohmann::ordered_json;

class Json {
public:
    Json& str(const std::string& key, const std::string& value) { return add(key, value); }
    Json& num(const std::string& key, long long value) { return add(key, value); }
    Json& boolean(const std::string& key, bool value) { return add(key, value); }
    Json& add(const std::string& key, JsonValue value) {
        j_[key] = std::move(value);
        return *this;
    }
    // A number given as its JSON text ("39.2").
    Json& number(const std::string& key, const std::string& text) {
        return add(key, JsonValue::parse(text));
    }

    const JsonValue& value() const { return j_; }
    std::string text() const { return Dump(j_); }

    static std::string Dump(const JsonValue& value) {
        return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
    }
    static JsonValue strings(const std::vector<std::string>& items) {
        JsonValue a = JsonValue::array();
        for (const auto& s : items)
            a.push_back(s);
        return a;
    }
    static JsonValue array(const std::vector<Json>& items) {
        JsonValue a = JsonValue::array();
        for (const auto& j : items)
            a.push_back(j.value());
        return a;
    }

private:
    JsonValue j_ = JsonValue::object();
};

} // namespace servo::cli
