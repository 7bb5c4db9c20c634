// The part of the settings texts that the shell's formatters use.
export const settings = {
  launcher: {
    cache: {
      bytes: "{{value}} Б",
      kb: "{{value}} КБ",
      mb: "{{value}} МБ",
      gb: "{{value}} ГБ",
    },
  },
};
