#include "cli/HidapiSource.h"

#include "link/Attachment.h"

#include <hidapi.h>
#include <poll.h>

namespace servo::cli {
namespace {

// Without a udev monitor, enumeration finds changes: every third poll period (about a second).
constexpr int kPumpsPerEnumeration = 3;

std::string toUtf8(const wchar_t* w) {
    std::string out;
    for (; w && *w; ++w) {
        const auto c = static_cast<std::uint32_t>(*w);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

void HidapiSource::pump() {
    const int fd = hid_.monitorFd();
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) hid_.processMonitor();
    } else if (++pumps_ % kPumpsPerEnumeration == 0) {
        hid_.pollForChanges();
    }
}

std::vector<ListedAdapter> HidapiSource::list() {
    std::vector<ListedAdapter> out;
    hid_device_info* all = hid_enumerate(kAdapterVendor, kAdapterProduct);
    for (hid_device_info* d = all; d; d = d->next)
        if (d->path) out.push_back({d->path, toUtf8(d->product_string)});
    hid_free_enumeration(all);
    return out;
}

} // namespace servo::cli
