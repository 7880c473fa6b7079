#pragma once

class QWindow;

namespace dedurovaz {

// Waits, a tenth of a second at most, until the Wayland compositor has
// answered the last frame the window showed. Call it just before a shown
// window goes (closed, hidden or destroyed), once nothing more is drawn
// into it.
//
// Qt's Wayland plugin before 6.4.3 (Debian 12 has 6.4.2) frees a going
// window's pending frame callback on the main thread while its event
// thread may be freeing the same callback as the compositor's answer
// arrives; libwayland then aborts the process ("wl_proxy_unref: Assertion
// `proxy->refcount > 0' failed"). Once the answer has come nothing is
// pending, and nothing is freed twice. Elsewhere, and with a later Qt, it
// returns at once.
void awaitFrameAnswer(QWindow *window);

} // namespace dedurovaz
