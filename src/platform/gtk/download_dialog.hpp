// Downloads go through the desktop's save dialog. Left to itself the engine saves every
// download of any page or frame into the download folder unasked, and loses a file of the
// same name there.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace velto::platform::gtk {

// Every download of `context`, whichever of its web views started it: the save dialog on the
// web view's window proposes the page's name (without folders) in the download folder; only
// an accepted dialog saves, and only the dialog's own confirmation replaces a file. A download
// that may not ask (download_gate.hpp) is cancelled as it starts, and one whose turn passed
// while it waited for its destination, as it asks. The dialog leaves its window's close to the
// user, and goes with the window. Main thread; the downloads keep what they need, so they may
// outlive their web view, its window and `context`'s owner.
void save_downloads_through_dialog(WebKitWebContext* context);

}  // namespace velto::platform::gtk
