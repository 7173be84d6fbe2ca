// Scripts that drive the main window's editor the way a user does, through its buttons,
// for the end-to-end journeys and the edit-to-pixels benchmark. Each is the body of an
// async function run by the automation channel; it returns true once done and throws
// when the page does not show what it needs.
#pragma once

#include <string>

#include "desktop.h"

namespace tarvex::e2e::editor_page {

// Finds an element by selector and text (or accessible name), waiting for it to appear.
inline const std::string kFind = R"JS(
const find = async (selector, text) => {
  for (let tries = 0; tries < 400; tries++) {
    const found = [...document.querySelectorAll(selector)].find((element) =>
      text === undefined || element.textContent.trim() === text ||
      (element.getAttribute("aria-label") ?? "").toLowerCase() === text.toLowerCase());
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  throw new Error(`nothing like ${selector} ${text ?? ""} on the page`);
};
)JS";

// Opens the editor from the rail, on the active crosshair.
inline std::string open() {
    return kFind + R"JS(
(await find("nav[aria-label=Pages] button", "Editor")).click();
await find(".editor-page");
return true;)JS";
}

// Picks a colour swatch ("#ff3b4a") in the selected layer's fill chip under the canvas.
inline std::string pick_fill(const std::string& colour) {
    return kFind + "const colour = " + Json(colour).dump() + ";" + R"JS(
if (!document.querySelector(".color-popover")) (await find(".stage-chip .color-field")).click();
(await find(".color-popover .swatch", colour)).click();
return true;)JS";
}

// Gives the selected layer the named ready-made animation on the Animation tab.
inline std::string animate(const std::string& preset) {
    return kFind + "const preset = " + Json(preset).dump() + ";" + R"JS(
document.dispatchEvent(new KeyboardEvent("keydown", {key: "Escape", bubbles: true}));
(await find("[role=tab]", "Animation")).click();
(await find(".timeline-preset-name", preset)).click();
await find(".timeline-track");
return true;)JS";
}

}  // namespace tarvex::e2e::editor_page
