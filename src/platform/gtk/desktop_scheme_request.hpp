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

// The request as the handler reads it, and the responder whose answer reaches the request on
// the main thread, from whatever thread.
struct AcceptedRequest {
    SchemeRequest request;
    SchemeResponder responder;
};

AcceptedRequest accept_scheme_request(WebKitURISchemeRequest* request, DesktopLoop& loop,
                                      const ObjectWatch& watch);

}  // namespace velto::platform::gtk
