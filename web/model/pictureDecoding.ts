import type { Pixels } from "./gifFrames";
import { nextTask } from "./nextTask";

/** What the picture store needs from the page's engine; tests give their own. */
export interface PicturePlatform {
  /**
   * The picture in `bytes`, one frame, decoded at width × height (its own size unless
   * `resized`). Off the page's thread where the engine can: a large picture takes the
   * engine a tenth of a second and more to decode. Rejects when it cannot be decoded.
   */
  decodeStill(bytes: Uint8Array<ArrayBuffer>, type: string, width: number, height: number, resized: boolean): Promise<CanvasImageSource>;
  /** The WebCodecs decoder where the engine has one. */
  readonly imageDecoder: typeof ImageDecoder | undefined;
  /** A drawable copy of the pixels at width × height. */
  bitmapFromPixels(pixels: Pixels, width: number, height: number): Promise<CanvasImageSource>;
  /** A drawable copy of a decoded frame at width × height. */
  bitmapFromFrame(frame: VideoFrame, width: number, height: number): Promise<CanvasImageSource>;
  /** Resolves once the page has had a turn: input and drawing run between decoded frames. */
  nextTask(): Promise<void>;
  /** Lets a decoded picture's pixels go now rather than whenever it is collected. */
  release(image: CanvasImageSource): void;
}

interface DecodeRequest {
  readonly id: number;
  readonly bytes: Uint8Array<ArrayBuffer>;
  readonly type: string;
  readonly width: number;
  readonly height: number;
  readonly resized: boolean;
}

type DecodeAnswer = { readonly id: number; readonly bitmap: ImageBitmap } | { readonly id: number; readonly error: string };

/** The little of a worker's global scope the decoding worker uses. */
interface DecodingScope {
  onmessage: ((event: { data: DecodeRequest }) => void) | null;
  postMessage(message: DecodeAnswer, transfer?: Transferable[]): void;
  createImageBitmap(image: Blob, options?: ImageBitmapOptions): Promise<ImageBitmap>;
}

/**
 * The decoding worker's whole program. It is sent to the worker as its source text, so
 * it uses nothing but its scope: no imports, no names from around it.
 */
function decodingWorker(scope: DecodingScope): void {
  scope.onmessage = async ({ data }) => {
    try {
      const blob = new Blob([data.bytes], { type: data.type });
      const bitmap = data.resized
        ? await scope.createImageBitmap(blob, { resizeWidth: data.width, resizeHeight: data.height, resizeQuality: "high" })
        : await scope.createImageBitmap(blob);
      scope.postMessage({ id: data.id, bitmap }, [bitmap]);
    } catch (error) {
      scope.postMessage({ id: data.id, error: String(error) });
    }
  };
}

/** Decodes on the page's own thread: where there is no worker, or it would not start. */
function decodeHere(request: DecodeRequest): Promise<ImageBitmap> {
  const blob = new Blob([request.bytes], { type: request.type });
  return request.resized
    ? createImageBitmap(blob, { resizeWidth: request.width, resizeHeight: request.height, resizeQuality: "high" })
    : createImageBitmap(blob);
}

/** One worker for the page's still pictures, started at the first one. */
class DecodingWorker {
  private worker: Worker | undefined;
  private broken = typeof Worker !== "function";
  private lastId = 0;
  private readonly pending = new Map<number, { resolve: (bitmap: ImageBitmap) => void; reject: (error: Error) => void }>();

  decode(request: Omit<DecodeRequest, "id">): Promise<ImageBitmap> {
    const numbered = { ...request, id: ++this.lastId };
    const worker = this.started();
    if (!worker) return decodeHere(numbered);
    return new Promise((resolve, reject) => {
      this.pending.set(numbered.id, { resolve, reject });
      // The bytes are a copy made for this decode: they move to the worker.
      worker.postMessage(numbered, [numbered.bytes.buffer]);
    });
  }

  private started(): Worker | undefined {
    if (this.broken) return undefined;
    if (this.worker) return this.worker;
    try {
      const source = new Blob([`(${decodingWorker.toString()})(self);`], { type: "text/javascript" });
      const url = URL.createObjectURL(source);
      this.worker = new Worker(url);
      URL.revokeObjectURL(url);
    } catch {
      this.broken = true;
      return undefined;
    }
    this.worker.onmessage = ({ data }: MessageEvent<DecodeAnswer>) => {
      const waiting = this.pending.get(data.id);
      if (!waiting) return;
      this.pending.delete(data.id);
      if ("bitmap" in data) waiting.resolve(data.bitmap);
      else waiting.reject(new Error(data.error));
    };
    // A worker that cannot run leaves its decodes to the page's thread. Their bytes went
    // with them, so they fail: the store decodes them again when they are asked for.
    this.worker.onerror = () => {
      this.broken = true;
      this.worker?.terminate();
      this.worker = undefined;
      for (const { reject } of this.pending.values()) reject(new Error("The picture decoder stopped."));
      this.pending.clear();
    };
    return this.worker;
  }
}

const stills = new DecodingWorker();

/** The page's own engine. */
export const domPlatform: PicturePlatform = {
  decodeStill(bytes, type, width, height, resized) {
    return stills.decode({ bytes, type, width, height, resized });
  },
  get imageDecoder() {
    return typeof ImageDecoder === "function" ? ImageDecoder : undefined;
  },
  bitmapFromPixels(pixels, width, height) {
    const data = new ImageData(pixels.data, pixels.width, pixels.height);
    return width === pixels.width && height === pixels.height
      ? createImageBitmap(data)
      : createImageBitmap(data, { resizeWidth: width, resizeHeight: height, resizeQuality: "medium" });
  },
  bitmapFromFrame(frame, width, height) {
    return width === frame.displayWidth && height === frame.displayHeight
      ? createImageBitmap(frame)
      : createImageBitmap(frame, { resizeWidth: width, resizeHeight: height, resizeQuality: "medium" });
  },
  nextTask,
  release(image) {
    if (typeof ImageBitmap === "function" && image instanceof ImageBitmap) image.close();
  },
};
