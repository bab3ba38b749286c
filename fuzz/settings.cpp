// The settings file (servoprog.ini), as the program reads it: the parse, then every value
// the program takes from it, through the readers that turn text into bytes.
#include "FuzzSupport.h"

#include "files/ConfigFile.h"
#include "firmware/FirmwareUpdate.h"

#include <array>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const servo::Settings s = servo::Settings::parse(text);

    static const std::array<std::pair<const char*, const char*>, 13> kKeys = {{
        {"links", "site"},
        {"links", "site2"},
        {"links", "social"},
        {"firmware", "key_fill"},
        {"firmware", "boot_query"},
        {"firmware", "boot_leave"},
        {"files", "key"},
        {"files", "iv"},
        {"words", "access"},
        {"words", "preview438"},
        {"words", "preview850"},
        {"words", "previewupl"},
        {"words", "progress"},
    }};
    for (const auto& [section, key] : kKeys) {
        const auto value = s.value(section, key);
        FUZZ_CHECK(s.text(section, key) == value.value_or(std::string{}));
        if (!value) {
            FUZZ_CHECK(!s.byte(section, key) && !s.bytes(section, key));
            continue;
        }
        // A value is trimmed and holds no line break.
        FUZZ_CHECK(value->find('\n') == std::string::npos);
        if (const auto any = s.bytes(section, key)) {
            FUZZ_CHECK(!any->empty());
            const auto exact = s.bytes(section, key, any->size());
            FUZZ_CHECK(exact && *exact == *any);
            FUZZ_CHECK(!s.bytes(section, key, any->size() + 1));
        }
        s.byte(section, key);
    }

    std::string bad;
    const auto firmware = servo::ReadFirmwareSettings(s, bad);
    FUZZ_CHECK(firmware.has_value() == bad.empty());
    const auto keys = servo::ConfigFileKeysFrom(s);
    FUZZ_CHECK(keys.has_value() == (s.bytes("files", "key", 16) && s.bytes("files", "iv", 16)));
    return 0;
}
