// Where pages capture from: the system's cameras and microphones, or the engine's stand-ins
// (a test pattern and a tone), which test apps use on machines that have neither.
#pragma once

namespace velto::platform::gtk {

enum class CaptureDevices { system, engine_mock };

}  // namespace velto::platform::gtk
