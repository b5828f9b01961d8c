// Which downloads may open a save dialog. A page or frame can ask for downloads without end
// and without the user: each would take the user's window with a dialog, and each the engine
// is handed costs memory. So a window shows one save dialog at a time, and once the user has
// dismissed one, the web view it came from opens none until the user clicks or types in its
// page again, as a browser asks before a site starts more downloads; every download asked for
// meanwhile is refused.
#pragma once

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitWebView WebKitWebView;

namespace velto::platform::gtk {

// While `view`'s downloads may not ask, refuses before a download exists what the engine would
// turn into one: responses marked as attachments, and the page's own clicks of a link whose
// download was refused; opens its downloads again on the user's next click or key press in it.
// Once per web view, on the main thread, like the calls below.
void gate_downloads_of(WebKitWebView* view);

// The window a download of `view` asks on; none while it may not ask: `view` has no window,
// a save dialog shows on it, or the user dismissed one of `view`'s and has not acted since.
GtkWindow* window_to_ask_on(WebKitWebView* view);

// Cancels `download` as it starts when its web view may not ask; whether it did.
bool cancel_if_unasked(WebKitDownload* download);

// Marks `window` while a save dialog shows on it.
void set_asking_on(GtkWindow* window, bool asking);

// The user dismissed a save dialog of `view`: no other until they act in it again.
void hold_downloads_of(WebKitWebView* view);

}  // namespace velto::platform::gtk
