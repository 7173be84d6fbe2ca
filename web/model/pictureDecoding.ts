import type { Pixels } from "./gifFrames";
import type { PictureArea } from "./pictures";
import { nextTask } from "./nextTask";

/** What the picture store needs from the page's engine; tests give their own. */
export interface PicturePlatform {
  /**
   * The picture in `bytes`, one frame, decoded at width × height: `part` of it (the whole
   * unless stated), at its own size unless `resized`. Off the page's thread where the
   * engine can: a large picture takes the engine a tenth of a second and more to decode.
   * Rejects when it cannot be decoded.
   */
  decodeStill(
    bytes: Uint8Array<ArrayBuffer>,
    type: string,
    width: number,
    height: number,
    resized: boolean,
    part?: PictureArea,
  ): Promise<CanvasImageSource>;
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
  readonly part: PictureArea | undefined;
}

type DecodeAnswer = { readonly id: number; readonly bitmap: ImageBitmap } | { readonly id: number; readonly error: string };

/** The little of a worker's global scope the decoding worker uses. */
interface DecodingScope {
  onmessage: ((event: { data: DecodeRequest }) => void) | null;
  postMessage(message: DecodeAnswer, transfer?: Transferable[]): void;
  createImageBitmap: typeof createImageBitmap;
}

/**
 * The bitmap a request asks for, made with the given `createImageBitmap`. The engine's
 * bitmap of a part or a smaller size of a picture keeps all of the picture it decoded
 * (64 MB of a 4096 x 4096 one) for as long as it lives; a copy of its own pixels keeps
 * only those.
 */
async function requestedBitmap(make: typeof createImageBitmap, request: DecodeRequest): Promise<ImageBitmap> {
  const blob = new Blob([request.bytes], { type: request.type });
  const options: ImageBitmapOptions = request.resized
    ? { resizeWidth: request.width, resizeHeight: request.height, resizeQuality: "high" }
    : {};
  const { part } = request;
  const decoded = await (part ? make(blob, part.x, part.y, part.w, part.h, options) : make(blob, options));
  if (typeof OffscreenCanvas !== "function") return decoded;
  const copy = new OffscreenCanvas(decoded.width, decoded.height);
  const context = copy.getContext("2d");
  if (!context) return decoded;
  context.drawImage(decoded, 0, 0);
  decoded.close();
  return copy.transferToImageBitmap();
}

/**
 * The decoding worker's whole program. It is sent to the worker as its source text, so
 * it uses nothing but its scope and what it is handed with it: no imports, no names
 * from around it.
 */
function decodingWorker(scope: DecodingScope, bitmapFor: typeof requestedBitmap): void {
  scope.onmessage = async ({ data }) => {
    try {
      const bitmap = await bitmapFor(scope.createImageBitmap.bind(scope), data);
      scope.postMessage({ id: data.id, bitmap }, [bitmap]);
    } catch (error) {
      scope.postMessage({ id: data.id, error: String(error) });
    }
  };
}

/** Decodes on the page's own thread: where there is no worker, or it would not start. */
function decodeHere(request: DecodeRequest): Promise<ImageBitmap> {
  return requestedBitmap(createImageBitmap, request);
}

/**
 * How long the decoding worker waits for another picture before it is ended. The engine
 * keeps what a decode used until the worker's own collector runs, which an idle worker
 * never does: ending it gives all of it back. Only a worker that hands over copies is
 * ended: WebKitGTK's web process crashes when a bitmap the engine decoded in a worker
 * is closed after that worker has ended.
 */
const IDLE_WORKER_MS = 1000;

/** One worker for the page's still pictures, started at the first one and ended when idle. */
class DecodingWorker {
  private worker: Worker | undefined;
  private broken = typeof Worker !== "function";
  private lastId = 0;
  private readonly pending = new Map<number, { resolve: (bitmap: ImageBitmap) => void; reject: (error: Error) => void }>();
  private idleTimer: ReturnType<typeof setTimeout> | undefined;

  decode(request: Omit<DecodeRequest, "id">): Promise<ImageBitmap> {
    const numbered = { ...request, id: ++this.lastId };
    clearTimeout(this.idleTimer);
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
      const program = `(${decodingWorker.toString()})(self, ${requestedBitmap.toString()});`;
      const source = new Blob([program], { type: "text/javascript" });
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
      if (this.pending.size === 0 && typeof OffscreenCanvas === "function") {
        this.idleTimer = setTimeout(() => this.end(), IDLE_WORKER_MS);
      }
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

  private end(): void {
    if (this.pending.size > 0) return;
    this.worker?.terminate();
    this.worker = undefined;
  }
}

const stills = new DecodingWorker();

/** The page's own engine. */
export const domPlatform: PicturePlatform = {
  decodeStill(bytes, type, width, height, resized, part) {
    return stills.decode({ bytes, type, width, height, resized, part });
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
