/*
 * Lists the adapters that hid_enumerate finds for the adapter's vendor and product, and keeps the
 * controller's view of arrivals and removals current: through its hotplug monitor when it has one,
 * otherwise by enumerating again every few pumps.
 */
#include "cli/HidapiSource.h"

#include "link/Attachment.h"

#include <hidapi.h>

namespace servo::cli {
namespace {

// Without a udev monitor, enumeration finds changes: every third poll period (about a second).
constexpr int kPumpsPerEnumeration = 3;

} // namespace

void HidapiSource::pump() {
    if (hid_.monitorFd() >= 0) {
        if (hid_.monitorPending()) hid_.processMonitor();
    } else if (++pumps_ % kPumpsPerEnumeration == 0) {
        hid_.pollForChanges();
    }
}

std::vector<ListedAdapter> HidapiSource::list() {
    return ListHidapiAdapters();
}

std::vector<ListedAdapter> ListHidapiAdapters() {
    std::vector<ListedAdapter> out;
    hid_device_info* all = hid_enumerate(kAdapterVendor, kAdapterProduct);
    // Entries without a path are skipped, and the wide product string is turned into UTF-8 before
    // the list is freed below.
    for (hid_device_info* d = all; d; d = d->next)
        if (d->path) out.push_back({d->path, wideToUtf8(d->product_string)});
    hid_free_enumeration(all);
    return out;
}

std::unique_ptr<DeviceSource> makeAdapterSource(Clock& clock) {
    return std::make_unique<HidapiSource>(clock);
}

} // namespace servo::cli
