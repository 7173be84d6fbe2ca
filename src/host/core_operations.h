#pragma once

#include <string>

#include "config/app_config.h"
#include "host/event_listeners.h"
#include "host/host_operations.h"
#include "platform/host.h"

namespace tarvex {

// "host.app.name", "host.app.identifier", "host.app.version", "host.app.host_version".
void register_app_info_operations(HostOperations& operations, const AppConfig& config,
                                  std::string host_version);

// "host.event.listen" / "host.event.unlisten" {event}, "host.event.emit" {event,
// payload} to every window, "host.event.emit_to" {target, event, payload}.
void register_event_operations(HostOperations& operations, EventListeners& listeners,
                               EventSink& events);

}  // namespace tarvex
