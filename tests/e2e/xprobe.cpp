// What a window manager and a user see of a window on an X server, for the end-to-end tests:
//
//   xprobe ping WINDOW LIMIT_MS FILE LINE
//       Sends the window manager's _NET_WM_PING to WINDOW every 20 ms until FILE holds a line
//       equal to LINE, and times each answer. Prints the count and the longest answer; exits 1
//       when an answer took longer than LIMIT_MS or never came.
//   xprobe cover WINDOW X Y W H
//       Covers the W x H area at X, Y of WINDOW with a window of a colour the program never
//       uses, takes it away again, and after a moment counts the pixels of that colour left
//       in the area. Exits 1 when the program did not paint the area again.
//   xprobe close WINDOW
//       Asks WINDOW to close, as a window manager's close button does (WM_DELETE_WINDOW).
//
// WINDOW is a decimal window id (as xdotool prints it).
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kCoverColour = 0xFF00FF; // magenta

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> own(T* p) {
    return Reply<T>(p, &std::free);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto r = own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool fileHasLine(const char* path, const std::string& want) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line == want) return true;
    return false;
}

int ping(xcb_connection_t* c, xcb_screen_t* screen, xcb_window_t window, int limitMs,
         const char* file, const std::string& line) {
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t netPing = atom(c, "_NET_WM_PING");
    // The answer goes to the root window, to those who listen to its changes.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    int count = 0;
    double longest = 0;
    for (std::uint32_t stamp = 1; !fileHasLine(file, line); ++stamp) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = window;
        ev.type = protocols;
        ev.data.data32[0] = netPing;
        ev.data.data32[1] = stamp;
        ev.data.data32[2] = window;
        const auto sent = Clock::now();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
        bool answered = false;
        while (!answered && Clock::now() - sent < std::chrono::seconds(5)) {
            auto event = own(xcb_poll_for_event(c));
            if (!event) {
                if (xcb_connection_has_error(c)) return 2;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            answered =
                m->type == protocols && m->data.data32[0] == netPing && m->data.data32[1] == stamp;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        if (!answered) {
            std::printf("ping %u: no answer within 5 s\n", stamp);
            return 1;
        }
        ++count;
        if (ms > longest) longest = ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("pings %d, longest answer %.1f ms (limit %d ms)\n", count, longest, limitMs);
    return count > 0 && longest <= limitMs ? 0 : 1;
}

int close(xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom(c, "WM_PROTOCOLS");
    ev.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    return 0;
}

int cover(xcb_connection_t* c, xcb_screen_t* screen, xcb_window_t window, int x, int y, int w,
          int h) {
    auto at = own(xcb_translate_coordinates_reply(
        c,
        xcb_translate_coordinates(c, window, screen->root, static_cast<std::int16_t>(x),
                                  static_cast<std::int16_t>(y)),
        nullptr));
    if (!at) return 2;
    const xcb_window_t sheet = xcb_generate_id(c);
    const std::uint32_t values[] = {kCoverColour, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, sheet, screen->root, at->dst_x, at->dst_y,
                      static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, sheet);
    xcb_flush(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xcb_unmap_window(c, sheet);
    xcb_destroy_window(c, sheet);
    xcb_flush(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto image = own(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, at->dst_x, at->dst_y,
                      static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), ~0u),
        nullptr));
    if (!image || image->depth != 24) return 2;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    const int n = xcb_get_image_data_length(image.get()) / 4;
    int left = 0;
    for (int i = 0; i < n; ++i)
        if ((pixels[i] & 0xFFFFFF) == kCoverColour) ++left;
    std::printf("covered %d x %d: %d of %d pixels still show the cover\n", w, h, left, n);
    return left == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (!((what == "ping" && argc == 6) || (what == "cover" && argc == 7) ||
          (what == "close" && argc == 3))) {
        std::fprintf(stderr, "usage: xprobe ping WINDOW LIMIT_MS FILE LINE\n"
                             "       xprobe cover WINDOW X Y W H\n"
                             "       xprobe close WINDOW\n");
        return 2;
    }
    int screenNo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
    if (!c || xcb_connection_has_error(c)) {
        std::fprintf(stderr, "xprobe: no X display\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNo; ++i)
        xcb_screen_next(&it);
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 10));
    int rc = 0;
    if (what == "ping")
        rc = ping(c, it.data, window, std::atoi(argv[3]), argv[4], argv[5]);
    else if (what == "cover")
        rc = cover(c, it.data, window, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                   std::atoi(argv[6]));
    else
        rc = close(c, window);
    xcb_disconnect(c);
    return rc;
}
