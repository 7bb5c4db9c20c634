export { translate, translator, fillPlaceholders } from "./translate";
export type { Translate, TextValues } from "./translate";
export { formatSize, formatPlaytimeShort, formatPlaytimeLong, oneDecimal } from "./format";
export { LANGUAGES, isSupportedLanguage, storedLanguage, localeTag, browserLanguage, LANGUAGE_STORAGE_KEY } from "./languages";
export type { Language } from "./languages";
