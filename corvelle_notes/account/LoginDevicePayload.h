#pragma once

#include <boost/json/object.hpp>

namespace notes {

// The description of this device that every login, device-login code exchange and token
// refresh sends: "service", "device_name", "platform", "os_version", in this order. The
// callers add "device_installation_id" after them.
boost::json::object notesLoginDevicePayload();

}  // namespace notes
