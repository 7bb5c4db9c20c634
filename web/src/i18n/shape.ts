import type { ru } from "./ru";

// The Russian dictionary's tree with every text widened to a string: the type each language's
// section modules are checked against.
export type Shape<T> = { [K in keyof T]: T[K] extends string ? string : Shape<T[K]> };
export type Dictionary = Shape<typeof ru>;
export type Section<K extends keyof Dictionary> = Dictionary[K];

// The instance dialogs' texts, a part of the "modpacks" section kept in files of their own.
export type InstanceDialogTexts = Shape<typeof import("./ru/instance-dialogs").instanceDialogs>;
