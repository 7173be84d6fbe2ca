import { invokeDesktop } from "../model/bridge";

/*
 * Files in the application-data folder, through the desktop host's file operations.
 * Paths are relative to that folder ("library.json"). The host's operation names and
 * argument shapes live only here.
 */

export async function exists(path: string): Promise<boolean> {
  return (await invokeDesktop("plugin:fs|exists", { path })) === true;
}

export function readText(path: string): Promise<string> {
  return invokeDesktop<string>("plugin:fs|read_text_file", { path });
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
