#include "cli/HidapiSource.h"

#include "link/Attachment.h"

#include <hidapi.h>
#include <poll.h>

namespace servo::cli {
namespace {

// Without a udev monitor, enumeration finds changes: every third poll period (about a second).
constexpr int kPumpsPerEnumeration = 3;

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
        if (d->path) out.push_back({d->path, wideToUtf8(d->product_string)});
    hid_free_enumeration(all);
    return out;
}

} // namespace servo::cli
