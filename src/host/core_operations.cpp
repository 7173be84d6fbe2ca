/*
 * Registers page operations that are answered at once. Four app-info queries return fixed strings
 * that are copied when they are registered. Four event operations record which events a window
 * listens to, and emit events either to every window or to one named target. The event bodies hold
 * references to the listeners and the sink, so both must outlive the registered operations.
 */
#include "host/core_operations.h"

namespace tarvex {
namespace {

Json payload_argument(const Invocation& call) {
    const Json* payload = arg_value(call, "payload");
    // A call without a payload sends JSON null on, rather than being refused.
    return payload ? *payload : Json(nullptr);
}

CommandBody constant(std::string value) {
    // Each call returns a copy of the string captured here, so later changes to the config are not
    // seen.
    return [value = std::move(value)](const Invocation&) -> CommandResult { return Json(value); };
}

}  // namespace

void register_app_info_operations(HostOperations& operations, const AppConfig& config,
                                  std::string host_version) {
    operations.add_at_once("host.app.name", OperationGroup::app_info,
                           constant(std::string(config.product_name)));
    operations.add_at_once("host.app.identifier", OperationGroup::app_info,
                           constant(std::string(config.identifier)));
    operations.add_at_once("host.app.version", OperationGroup::app_info,
                           constant(std::string(config.version)));
    operations.add_at_once("host.app.host_version", OperationGroup::app_info,
                           constant(std::move(host_version)));
}

void register_event_operations(HostOperations& operations, EventListeners& listeners,
                               EventSink& events) {
    operations.add_at_once("host.event.listen", OperationGroup::events,
                           [&listeners](const Invocation& call) -> CommandResult {
                               // The registration is keyed by the calling window's own label, so a
                               // page can listen only for itself.
                               listeners.add(call.window_label, arg_string(call, "event"));
                               return Json(nullptr);
                           });
    operations.add_at_once("host.event.unlisten", OperationGroup::events,
                           [&listeners](const Invocation& call) -> CommandResult {
                               // Removes one registration; a window that listened twice still
                               // receives the event until it has unlistened twice.
                               listeners.remove(call.window_label, arg_string(call, "event"));
                               return Json(nullptr);
                           });
    operations.add_at_once("host.event.emit", OperationGroup::events,
                           [&events](const Invocation& call) -> CommandResult {
                               events.emit_all(arg_string(call, "event"), payload_argument(call));
                               return Json(nullptr);
                           });
    operations.add_at_once("host.event.emit_to", OperationGroup::events,
                           [&events](const Invocation& call) -> CommandResult {
                               const std::string target = arg_string(call, "target");
                               // Unlike host.event.emit, this delivers only to the window whose
                               // label is target.
                               events.emit_to(target, arg_string(call, "event"),
                                              payload_argument(call));
                               return Json(nullptr);
                           });
}

}  // namespace tarvex
