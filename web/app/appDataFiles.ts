import { invokeDesktop } from "../model/bridge";

/*
 * Files in the application-data folder, through the desktop host's file operations.
 * Paths are relative to that folder ("library.json"). The host's operation names and
 * argument shapes live only here.
 */

export async function exists(path: string): Promise<boolean> {
  return (await invokeDesktop("plugin:fs|exists", { path })) === true;
}

/**
 * The most bytes of a file one answer of the host brings. The host hands every answer
 * over on the thread that draws all of the program's windows: a library of 22 MB in one
 * answer held them all up for one to three seconds, a piece of this size for a few
 * milliseconds.
 */
export const READ_PIECE_BYTES = 256 * 1024;

/**
 * How long a file that changed while it was read must stay as it is before it is read
 * again: two looks at it this far apart that find the same version.
 */
export const STILL_FOR_MS = 100;
/** The host's answer to a piece of a file that changed since the pieces before. */
const CHANGED_WHILE_READ = / changed while it was read$/;
/** The least piece the host answers: a look at the file's version. */
const LOOK_BYTES = 4;

/** A piece of a file, as the host answers a read from an offset. */
interface FilePiece {
  readonly text: string;
  /** The byte offset where the next piece begins. */
  readonly end: number;
  /** The file's size in bytes. */
  readonly size: number;
  /** The file as it was read, to hand back with the next piece. */
  readonly version: string;
}

function changedWhileRead(error: unknown): boolean {
  return CHANGED_WHILE_READ.test(String(error));
}

/**
 * The file's text, read piece by piece. A file replaced or written to meanwhile (a
 * program saving or merely touching it) is read again once it is still, however long
 * that takes: a file that changes is no damaged file. Any other failure is the answer.
 */
export async function readText(path: string): Promise<string> {
  for (;;) {
    try {
      return await readPieces(path);
    } catch (error) {
      if (!changedWhileRead(error)) throw error;
    }
    await untilStill(path);
  }
}

/** The version of the file as it is now; undefined when it changed even while it was looked at. */
async function lookAt(path: string): Promise<string | undefined> {
  try {
    return (await invokeDesktop<FilePiece>("plugin:fs|read_text_file", { path, offset: 0, length: LOOK_BYTES }))
      .version;
  } catch (error) {
    if (changedWhileRead(error)) return undefined;
    throw error;
  }
}

/** Resolves once two looks at the file STILL_FOR_MS apart find the same version. */
async function untilStill(path: string): Promise<void> {
  let seen = await lookAt(path);
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, STILL_FOR_MS));
    const now = await lookAt(path);
    if (now !== undefined && now === seen) return;
    seen = now;
  }
}

/** The pieces of one version of the file, put together. */
async function readPieces(path: string): Promise<string> {
  const pieces: string[] = [];
  let offset = 0;
  let version: string | undefined;
  for (;;) {
    const piece = await invokeDesktop<FilePiece>("plugin:fs|read_text_file", {
      path,
      offset,
      length: READ_PIECE_BYTES,
      version,
    });
    pieces.push(piece.text);
    if (piece.end >= piece.size) return pieces.length === 1 ? piece.text : pieces.join("");
    offset = piece.end;
    version = piece.version;
  }
}

export async function writeText(path: string, contents: string): Promise<void> {
  await invokeDesktop("plugin:fs|write_text_file", { path }, contents);
}

/** Adds to the end of a file that `writeText` began: a long text goes to the host in pieces. */
export async function appendText(path: string, contents: string): Promise<void> {
  await invokeDesktop("plugin:fs|write_text_file", { path, append: true }, contents);
}

/** Moves the file, replacing one already at `to`. */
export async function rename(from: string, to: string): Promise<void> {
  await invokeDesktop("plugin:fs|rename", { from, to });
}
