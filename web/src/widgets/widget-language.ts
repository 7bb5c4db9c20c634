// The interface language for the shared widgets' own texts (a clear button's label, a dialog's
// close button): each window's root provides it, so no widget falls back to a fixed English word.
import { createContext, useContext } from "react";
import { translate } from "../i18n";

export const WidgetLanguage = createContext("ru");

export function useWidgetText(key: string): string {
  return translate(useContext(WidgetLanguage), key);
}
