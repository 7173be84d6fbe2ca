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

/** Reads of a file that keeps changing while it is read, before that is the answer. */
const READ_ATTEMPTS = 3;
/** The host's answer to a piece of a file that changed since the pieces before. */
const CHANGED_WHILE_READ = / changed while it was read$/;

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

/** The file's text, read piece by piece; a file replaced or changed meanwhile is read again. */
export async function readText(path: string): Promise<string> {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await readPieces(path);
    } catch (error) {
      if (attempt === READ_ATTEMPTS || !CHANGED_WHILE_READ.test(String(error))) throw error;
    }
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
