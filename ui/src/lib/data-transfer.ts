// Moves export archives and files to import between the host and the browser in pieces, so no
// single call carries more than the call channel accepts.
import { db, type ExportResult } from "./db";

// Raw bytes per upload call; base64 makes each call about a third larger.
const UPLOAD_CHUNK_BYTES = 384 * 1024;

export type Progress = (fraction: number) => void;

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const step = 0x8000;
  for (let offset = 0; offset < bytes.length; offset += step) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + step));
  }
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

/** Writes an export on the host, then hands it to the browser as a download. */
export async function downloadExport(onProgress: Progress): Promise<ExportResult> {
  const result = await db.exportArchive();
  const parts: Uint8Array<ArrayBuffer>[] = [];
  let offset = 0;
  for (;;) {
    const chunk = await db.readExport(result.name, offset);
    const bytes = fromBase64(chunk.data);
    parts.push(bytes);
    offset += bytes.length;
    onProgress(chunk.size === 0 ? 1 : offset / chunk.size);
    if (chunk.done || bytes.length === 0) break;
  }
  const url = URL.createObjectURL(new Blob(parts, { type: "application/zip" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = result.name;
  document.body.append(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(url), 60_000);
  return result;
}

/** Sends a chosen file to the host and imports it (an export archive or a backup file). */
export async function uploadAndImport(file: File, onProgress: Progress): Promise<void> {
  const { uploadId } = await db.beginImportUpload();
  for (let offset = 0; offset < file.size; offset += UPLOAD_CHUNK_BYTES) {
    const piece = new Uint8Array(
      await file.slice(offset, offset + UPLOAD_CHUNK_BYTES).arrayBuffer(),
    );
    await db.appendImportUpload(uploadId, toBase64(piece));
    onProgress(Math.min(1, (offset + piece.length) / file.size));
  }
  await db.importUpload(uploadId);
}

export function formatBytes(size: number): string {
  if (size < 1024) return `${size} B`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / (1024 * 1024)).toFixed(1)} MB`;
}

/** "Dec 15, 2026, 3:47 PM" in the person's own time zone. */
export function formatBackupTime(iso: string): string {
  return new Date(iso).toLocaleString("en-US", { dateStyle: "medium", timeStyle: "short" });
}
