#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <variant>

#include "platform/app_host.h"

namespace tarvex::gtk {

// The tray icon: a status icon with a picture, a tooltip and a menu opened by the
// right button. Works without a tray host on the desktop (it is then simply not shown).
class TrayIcon {
  public:
    static std::variant<std::unique_ptr<TrayIcon>, HostError> create(TraySpec spec);
    explicit TrayIcon(TraySpec spec) : spec_(std::move(spec)) {}
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    const TraySpec& spec() const { return spec_; }

  private:
    static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self);

    TraySpec spec_;
    GtkStatusIcon* icon_ = nullptr;
    GtkWidget* menu_ = nullptr;
};

// Decodes a compiled-in PNG; nullptr with the error when it is not a picture.
GdkPixbuf* decode_png(std::span<const std::uint8_t> png, HostError& error);

}  // namespace tarvex::gtk
