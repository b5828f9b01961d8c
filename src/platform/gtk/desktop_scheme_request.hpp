// Turning a WebKit scheme request into a SchemeRequest, and a SchemeResponse back into an
// answer on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/api/scheme.hpp"
#include "platform/gtk/object_watch.hpp"

namespace velto::platform::gtk {

class DesktopLoop;

// The callback registered on every web context.
void route_scheme_request(WebKitURISchemeRequest* request, gpointer);

SchemeRequest read_scheme_request(WebKitURISchemeRequest* request, const ObjectWatch& watch);

// A responder whose answer reaches the request on the main thread, from whatever thread.
SchemeResponder responder_for(WebKitURISchemeRequest* request, DesktopLoop& loop,
                              const ObjectWatch& watch);

}  // namespace velto::platform::gtk
