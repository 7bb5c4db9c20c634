// The server's sign-in errors as the interface's texts: the first rule whose words the message
// contains gives the key; an unknown message is shown as it is.

// "delete": the account deletion, the only call whose "not found" means the server lacks it.
export type AuthContext = "login" | "signup" | "delete";

interface Rule {
  words: string[];
  key: string;
  only?: AuthContext;
}

const RULES: Rule[] = [
  { words: ["discord auth is not configured"], key: "platform.errors.discordNotConfigured" },
  { words: ["discord sign-in timed out", "discord token exchange failed", "failed to fetch discord profile"], key: "platform.errors.discordFailed" },
  {
    words: ["failed to fetch", "networkerror", "error sending request", "dns error", "connection refused", "connection reset", "timed out", "timeout"],
    key: "platform.errors.connectionFailed",
  },
  { words: ["not found"], key: "platform.errors.deleteNotAvailable", only: "delete" },
  { words: ["unauthorized", "invalid login"], key: "platform.errors.invalidCredentials" },
  { words: ["invalid password"], key: "platform.errors.invalidPassword" },
  { words: ["email already registered"], key: "platform.errors.emailTaken" },
  { words: ["nickname already taken"], key: "platform.errors.nicknameTaken" },
  { words: ["verification code required", "invalid verification code"], key: "platform.errors.invalidVerificationCode" },
  { words: ["verification code expired"], key: "platform.errors.verificationCodeExpired" },
  { words: ["too many verification attempts"], key: "platform.errors.tooManyVerificationAttempts" },
  { words: ["rate limit exceeded"], key: "platform.errors.rateLimited" },
  { words: ["failed to send verification email", "email verification is not configured"], key: "platform.errors.emailSendFailed" },
  { words: ["password too short"], key: "platform.errors.passwordTooShort", only: "signup" },
];

export function mapAuthErrorMessage(message: string, context: AuthContext, t: (key: string) => string): string {
  const lower = message.toLowerCase();
  const rule = RULES.find((r) => (!r.only || r.only === context) && r.words.some((w) => lower.includes(w)));
  return rule ? t(rule.key) : message;
}
