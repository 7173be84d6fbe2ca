import { describe, expect, it } from "vitest";
import { useServedBundle } from "./browser";

describe("built page in a plain browser", () => {
  const served = useServedBundle();

  it("loads without the host and degrades the bridge", async () => {
    const page = await served.browser.newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${served.url}/index.html`);
    await page.getByRole("navigation", { name: "Pages" }).waitFor();
    expect(await page.textContent(".title-bar")).toContain("Tarvex");
    expect(await page.evaluate(() => "__TARVEX__" in window)).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });
});
