import type { ReactNode } from "react";
import { Check, ChevronRight } from "lucide-react";
import type { Language } from "../../i18n";
import { useStore } from "../../state/react";
import { ElyMark, MicrosoftMark } from "../../widgets/BrandMarks";
import { Button } from "../../widgets/Button";
import { useOnboarding } from "./context";
import { Flag } from "./Flag";
import { AppIcon, BackLink, Heading } from "./StepParts";

type T = (key: string, values?: Record<string, unknown>) => string;

interface LanguageChoice {
  code: Language;
  flag: string;
  name: string;
  comingSoon?: boolean;
}

export const LANGUAGE_CHOICES: LanguageChoice[] = [
  { code: "ru", flag: "🇷🇺", name: "Русский" },
  { code: "en", flag: "🇬🇧", name: "English" },
  { code: "de", flag: "🇩🇪", name: "Deutsch" },
  { code: "es", flag: "🇪🇸", name: "Español" },
];

const fade = (delay: number) => ({ className: "onboarding-fade-in", style: { animationDelay: `${delay}ms` } });

export function WelcomeStep({ t }: { t: T }) {
  const onboarding = useOnboarding();
  return (
    <div className="flex flex-col items-center gap-5 py-4 text-center">
      <div {...fade(0)}>
        <AppIcon large />
      </div>
      <div {...fade(50)}>
        <Heading title={t("onboarding.welcome.title")} />
      </div>
      <p {...fade(100)}>
        <span className="ui-subtitle">{t("onboarding.welcome.subtitle")}</span>
      </p>
      <div {...fade(160)}>
        <Button variant="primary" size="lg" pill onClick={() => onboarding.go("language")} data-testid="onboarding-start">
          {t("onboarding.welcome.cta")}
        </Button>
      </div>
    </div>
  );
}

export function LanguageStep({ t }: { t: T }) {
  const onboarding = useOnboarding();
  const { language } = useStore(onboarding.state);
  return (
    <div className="flex flex-col gap-4">
      <Heading title={t("onboarding.language.title")} subtitle={t("onboarding.language.subtitle")} />
      <div className="grid grid-cols-2 gap-2" role="listbox" aria-label={t("onboarding.language.title")}>
        {LANGUAGE_CHOICES.map((l) => {
          const selected = l.code === language;
          return (
            <button
              key={l.code}
              role="option"
              aria-selected={selected}
              disabled={l.comingSoon}
              className={`interactive-press flex items-center gap-3 rounded-2xl border p-3 text-left disabled:opacity-50 ${selected ? "accent-border bg-white/10" : "border-white/10 bg-black/20 hover:bg-white/5"}`}
              onClick={() => onboarding.chooseLanguage(l.code)}
              data-testid={`onboarding-language-${l.code}`}
            >
              <Flag code={l.code} emoji={l.flag} />
              <span className="min-w-0 flex-1">
                <span className="block text-sm font-semibold">{l.name}</span>
                <span className="block text-xs text-white/55">{t(`onboarding.language.${l.code}Desc`)}</span>
              </span>
              {l.comingSoon && <span className="rounded-full bg-white/10 px-2 py-0.5 text-[10px]">{t("onboarding.language.comingSoon")}</span>}
              {selected && <Check className="h-4 w-4 shrink-0 text-emerald-300" />}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function LanguageFooter({ t }: { t: T }) {
  const onboarding = useOnboarding();
  const { language } = useStore(onboarding.state);
  return (
    <div className="flex justify-between">
      <Button variant="ghost" onClick={() => onboarding.go("welcome")} data-testid="onboarding-back">
        {t("onboarding.nav.back")}
      </Button>
      <Button variant="primary" disabled={!language} onClick={() => onboarding.go("account-select")} data-testid="onboarding-next">
        {t("onboarding.nav.next")}
      </Button>
    </div>
  );
}

function AccountCard({ title, description, mark, onClick, testId }: { title: string; description: string; mark: ReactNode; onClick(): void; testId: string }) {
  return (
    <button className="interactive-press flex items-center gap-3 rounded-2xl border border-white/10 bg-black/20 p-4 text-left hover:bg-white/5" onClick={onClick} data-testid={testId}>
      <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-white/10">{mark}</span>
      <span className="min-w-0 flex-1">
        <span className="block text-sm font-semibold">{title}</span>
        <span className="block text-xs text-white/55">{description}</span>
      </span>
      <ChevronRight className="h-4 w-4 text-white/40" />
    </button>
  );
}

export function AccountSelectStep({ t }: { t: T }) {
  const onboarding = useOnboarding();
  return (
    <div className="flex flex-col gap-4">
      <BackLink label={t("onboarding.nav.back")} onClick={() => onboarding.go("language")} />
      <Heading title={t("onboarding.account.title")} subtitle={t("onboarding.account.subtitle")} />
      <div className="flex flex-col gap-2">
        <AccountCard
          title={t("onboarding.account.elyTitle")}
          description={t("onboarding.account.elyDesc")}
          mark={<ElyMark className="text-lg" />}
          onClick={() => onboarding.chooseAccount("ely")}
          testId="onboarding-choose-ely"
        />
        <AccountCard
          title={t("onboarding.account.microsoftTitle")}
          description={t("onboarding.account.microsoftDesc")}
          mark={<MicrosoftMark size={18} />}
          onClick={() => onboarding.chooseAccount("microsoft")}
          testId="onboarding-choose-microsoft"
        />
      </div>
      <Button variant="ghost" onClick={() => onboarding.go("import-migration")} data-testid="onboarding-skip">
        {t("onboarding.account.skip")}
      </Button>
    </div>
  );
}

export function FinishStep({ t }: { t: T }) {
  const onboarding = useOnboarding();
  const { finishing } = useStore(onboarding.state);
  return (
    <div className="flex flex-col items-center gap-5 py-4 text-center">
      <AppIcon />
      <Heading title={t("onboarding.finish.title")} subtitle={t("onboarding.finish.subtitle")} />
      <Button variant="primary" size="lg" pill loading={finishing} loadingLabel={t("common.loading")} onClick={() => onboarding.finish()} data-testid="onboarding-finish">
        {t("onboarding.finish.cta")}
      </Button>
    </div>
  );
}
