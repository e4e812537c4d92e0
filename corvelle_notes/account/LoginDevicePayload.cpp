#include "account/LoginDevicePayload.h"

#include <boost/json.hpp>

namespace notes {

boost::json::object notesLoginDevicePayload() {
    boost::json::object payload;
    payload["service"] = "notes";
    payload["device_name"] = "端末名を取得できませんでした";
    payload["platform"] = "linux";
    payload["os_version"] = "";
    return payload;
}

}  // namespace notes
