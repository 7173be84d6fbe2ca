import { useEffect, useState } from "react";
import { readArcadeRecords, type ArcadeRecords } from "../../arcade/records";

/**
 * The stored arcade records, read again whenever the main window gains the focus or
 * another window (the arcade) changes the shared storage.
 */
export function useArcadeRecords(): ArcadeRecords {
  const [records, setRecords] = useState<ArcadeRecords>(() => readArcadeRecords());
  useEffect(() => {
    const reread = () => setRecords(readArcadeRecords());
    reread();
    window.addEventListener("focus", reread);
    window.addEventListener("storage", reread);
    return () => {
      window.removeEventListener("focus", reread);
      window.removeEventListener("storage", reread);
    };
  }, []);
  return records;
}

/** A score with at least five digits: 420 shows as "00420". */
export function formatRecordScore(score: number): string {
  return String(score).padStart(5, "0");
}

/** The day a record was made, as a medium date in the user's locale; "" when unreadable. */
export function formatRecordDay(iso: string, locale?: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleDateString(locale, { dateStyle: "medium" });
}
