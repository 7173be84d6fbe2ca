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

}  // namespace tarvex::e2e
