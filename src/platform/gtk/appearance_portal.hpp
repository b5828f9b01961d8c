// The desktop portal's colour scheme ("org.freedesktop.appearance" "color-scheme": 1 dark,
// 2 light, 0 no preference), read without waiting and followed as it changes. A preference
// becomes the toolkit's prefer-dark setting, which the windows and the web engine both read;
// no preference gives back the setting the desktop's files made. Main thread only.
#pragma once

#include <optional>

#include "platform/gtk/g_owned.hpp"

typedef struct _GAsyncResult GAsyncResult;
typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;
typedef struct _GVariant GVariant;

namespace velto::platform::gtk {

class AppearancePortal {
  public:
    AppearancePortal();
    ~AppearancePortal();
    AppearancePortal(const AppearancePortal&) = delete;
    AppearancePortal& operator=(const AppearancePortal&) = delete;

  private:
    static void on_connected(GObject*, GAsyncResult* result, void* self);
    static void on_read(GObject* connection, GAsyncResult* result, void* self);
    static void on_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                           GVariant* parameters, void* self);
    void read(const char* method);
    void apply(GVariant* value);

    GOwned<GCancellable> cancellable_;
    GOwned<GDBusConnection> connection_;
    unsigned subscription_ = 0;
    bool files_prefer_dark_ = false;
    bool read_older_form_ = false;
};

}  // namespace velto::platform::gtk
