// What every subsystem's operations share: the call into the host and the common row shapes.
import { invoke, type IpcArgs } from "../ipc";

/**
 * One page of a long list, searched and filtered on the host: its rows, how many rows the whole
 * filtered list has, and the figures the screen shows about the list.
 */
export interface ListPage<T, S> {
  rows: T[];
  total: number;
  summary: S;
}

/** 1/0 as stored; records being written may still carry true/false. */
export type DbBoolean = number | boolean;

/** A partial record for the generic update operations. */
export type Changes<T> = { [K in keyof T]?: T[K] | null };

/** Every operation runs inside the host as "plugin:data|<name>"; here it is only named and typed. */
export function call<T>(name: string, args: IpcArgs = {}): Promise<T> {
  return invoke<T>(`plugin:data|${name}`, args);
}
