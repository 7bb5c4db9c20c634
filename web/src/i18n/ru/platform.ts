// The launcher's own platform account (section "platform").
export const platform = {
  inGameNickname: "Игровой ник",
};
