// Driving the main window through the automation channel, as a user would with the mouse.
#pragma once

#include <string>

#include "desktop.h"

namespace tarvex::e2e {

// Clicks, in the main window, the first element matching `selector` whose text is `text`
// (any text when empty), or the button it is in, once it is there; false when it never
// comes.
inline bool click_in_main(Automation& automation, const std::string& selector,
                          const std::string& text = "") {
    const Json found = automation.eval(
        "main",
        "const [selector, text] = " + Json::array({selector, text}).dump() +
            "; for (let i = 0; i < 400; i += 1) {"
            "  const element = [...document.querySelectorAll(selector)]"
            "    .find((e) => text === '' || e.textContent.trim() === text);"
            "  if (element) { (element.closest('button') ?? element).click(); return true; }"
            "  await new Promise((resolve) => setTimeout(resolve, 50));"
            "} return false;");
    return found == true;
}

// A loaded page may still be reading the library, and until then it has nothing to
// publish: "quiet" would not yet mean "settled", and a key's event would find no
// crosshairs to switch between.
inline bool main_window_started(Automation& automation) {
    return eventually(
        [&] {
            return automation.eval("main",
                                   "return performance.getEntriesByName("
                                   "'tarvex:library-read').length > 0") == true;
        },
        60s);
}

// The journeys are a returning user's: a first start's tour, which moves between the
// pages on its own, is closed with Escape as soon as it opens.
inline bool tour_closed(Automation& automation) {
    return automation.eval(
               "main",
               "const done = () => JSON.parse(localStorage.getItem('tarvex.settings.v1') ?? "
               "'{}').tutorialDone === true;"
               "for (let i = 0; i < 400 && !done(); i += 1) {"
               "  if (document.querySelector('.tour'))"
               "    window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}));"
               "  await new Promise((resolve) => setTimeout(resolve, 50));"
               "} return done();") == true;
}

// A program just started is ready for a journey once setup has run (its tray exists),
// both pages have loaded, the library is read and a first start's tour is closed.
inline bool program_ready(Automation& automation) {
    return eventually(
               [&] {
                   return automation.request({{"op", "tray-icon"}, {"kind", "double_click"}})
                       .value("ok", false);
               },
               60s) &&
           automation.wait_ready("main", 60s) && automation.wait_ready("overlay", 60s) &&
           main_window_started(automation) && tour_closed(automation);
}

}  // namespace tarvex::e2e
