// A small writer of JSON objects for --json output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace servo::cli {

class Json {
public:
    static std::string quote(const std::string& s) {
        std::string out = "\"";
        for (unsigned char c : s) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
            }
        }
        return out + "\"";
    }
    static std::string array(const std::vector<std::string>& jsonItems) {
        std::string out = "[";
        for (std::size_t i = 0; i < jsonItems.size(); ++i)
            out += (i ? "," : "") + jsonItems[i];
        return out + "]";
    }
    static std::string strings(const std::vector<std::string>& items) {
        std::vector<std::string> quoted;
        for (const auto& s : items)
            quoted.push_back(quote(s));
        return array(quoted);
    }

    Json& str(const std::string& key, const std::string& value) { return raw(key, quote(value)); }
    Json& num(const std::string& key, long long value) { return raw(key, std::to_string(value)); }
    Json& boolean(const std::string& key, bool value) { return raw(key, value ? "true" : "false"); }
    // A value that is already JSON (a number literal, an array, an object).
    Json& raw(const std::string& key, const std::string& json) {
        body_ += (body_.empty() ? "" : ",") + quote(key) + ":" + json;
        return *this;
    }
    std::string text() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

} // namespace servo::cli
