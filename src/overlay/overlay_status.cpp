/*
 * Turns OverlayStatus and NudgeOffset into JSON objects with camelCase keys. The status form is
 * the payload the watcher emits.
 */
#include "overlay/overlay_status.h"

namespace tarvex {

Json to_json(const OverlayStatus& status) {
    Json json = Json::object();
    json["visible"] = status.visible;
    json["enabled"] = status.enabled;
    json["foreground"] = status.foreground;
    json["monitor"] = status.monitor;
    // An absent reason is written as JSON null, so the key is always present.
    json["hiddenReason"] = status.hidden_reason ? Json(*status.hidden_reason) : Json(nullptr);
    json["elevated"] = status.elevated;
    json["fullscreen"] = status.fullscreen;
    return json;
}

Json to_json(const NudgeOffset& nudge) {
    return Json{{"x", nudge.x}, {"y", nudge.y}};
}

}  // namespace tarvex
