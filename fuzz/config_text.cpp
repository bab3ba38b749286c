// The plain text of an encrypted parameter file. The first line of the input is the name
// of the servo on the adapter; the rest is the file's text.
#include "FuzzSupport.h"

#include "files/ConfigFile.h"

#include <algorithm>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = std::min(input.find('\n'), input.size());
    const std::string_view servoName = input.substr(0, cut);
    const std::string_view text = input.substr(std::min(cut + 1, input.size()));

    const std::vector<std::uint8_t> untouched = {0xDE, 0xAD};
    std::vector<std::uint8_t> bytes = untouched;
    const servo::ConfigTextCheck check = servo::ParseConfigText(text, servoName, bytes);
    if (check != servo::ConfigTextCheck::Ok) {
        // A refused text stores nothing.
        FUZZ_CHECK(bytes == untouched);
        return 0;
    }
    FUZZ_CHECK(bytes.size() <= static_cast<std::size_t>(servo::kConfigFileMaxCount));

    // What was accepted writes back as a text that reads the same bytes, for the same servo.
    const std::string name(servoName);
    const std::string again =
        servo::BuildConfigText(name, bytes.data(), static_cast<unsigned>(bytes.size()));
    std::vector<std::uint8_t> reread;
    FUZZ_CHECK(servo::ParseConfigText(again, servoName, reread) == servo::ConfigTextCheck::Ok);
    FUZZ_CHECK(reread == bytes);
    return 0;
}
