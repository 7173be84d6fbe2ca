// A picture drawn larger than its canvas from the part of it that shows, against the
// same drawing from the whole picture decoded, compared pixel by pixel in the browser
// tests (Chromium) and in the overlay page of the real program (WebKitGTK).
import type { Harness } from "./harness";

export interface PicturePartCase {
  readonly name: string;
  /** Largest difference of a channel between the two drawings. */
  readonly worst: number;
  /** What was decoded of the picture: its pixels and the part of the picture they hold. */
  readonly decoded: string;
}

/**
 * Runs in the page with the harness loaded: draws a 256 x 256 picture with a colour of
 * its own in every pixel on a 64 x 64 canvas, placed in ways that leave most of it off
 * the canvas, through a view's hold (which decodes the part that shows) and as the whole
 * picture decoded at the size a view asks for it.
 */
export async function comparePictureParts(): Promise<PicturePartCase[]> {
  const { animation, crosshair, pictures, render } = (window as unknown as { tarvex: Harness }).tarvex;
  const side = 256;
  const source = document.createElement("canvas");
  source.width = source.height = side;
  const pattern = new ImageData(side, side);
  for (let i = 0; i < side * side; i++) {
    const [x, y] = [i % side, Math.floor(i / side)];
    pattern.data.set([x, y, (x * 7 + y * 13) % 256, 255], i * 4);
  }
  source.getContext("2d")!.putImageData(pattern, 0, 0);
  const url = source.toDataURL("image/png");
  const blob = await (await fetch(url)).blob();
  const size = 64;
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = size;
  const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
  const placements = [
    { name: "8 times its size", scale: 8, x: 0, y: 0, rotation: 0 },
    { name: "20 times its size, moved", scale: 20, x: 3, y: -2, rotation: 0 },
    { name: "5 times its size, turned", scale: 5, x: 0, y: 0, rotation: 30 },
    { name: "3 times its size, mostly off to one side", scale: 3, x: 300, y: 0, rotation: 0 },
  ];
  const results: PicturePartCase[] = [];
  for (const { name, scale, x, y, rotation } of placements) {
    const layer = crosshair.newLayer("image", { image: url, scale, x, y, rotation });
    const poses = [animation.poseLayer(layer, undefined, 0)];
    const hold = pictures.pictureUse(true);
    for (let attempt = 0; attempt < 200; attempt++) {
      ctx.clearRect(0, 0, size, size);
      render.drawCrosshair(ctx, poses, { zoom: 1, cx: size / 2, cy: size / 2, pictures: hold });
      if (!hold.waiting && hold.held.get(url)?.state === "ready") break;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const drawn = ctx.getImageData(0, 0, size, size).data;
    const held = hold.held.get(url);
    const decoded = held ? `${held.width}x${held.height} of ${JSON.stringify(held.area)}` : "nothing";
    // The whole picture at the size a view decodes it for this scale: its own.
    const whole = await createImageBitmap(blob);
    ctx.clearRect(0, 0, size, size);
    ctx.save();
    ctx.imageSmoothingEnabled = scale < 1;
    ctx.translate(size / 2 + x, size / 2 + y);
    ctx.rotate((rotation * Math.PI) / 180);
    ctx.drawImage(whole, (-side * scale) / 2, (-side * scale) / 2, side * scale, side * scale);
    ctx.restore();
    whole.close();
    const expected = ctx.getImageData(0, 0, size, size).data;
    let worst = 0;
    for (let i = 0; i < drawn.length; i++) worst = Math.max(worst, Math.abs(drawn[i]! - expected[i]!));
    hold.letGo();
    results.push({ name, worst, decoded });
  }
  return results;
}
