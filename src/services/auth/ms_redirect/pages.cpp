/*
 * Builds complete HTML documents, in one of four languages, that tell the user how a Microsoft
 * sign-in ended. Each public function picks a set of texts for the language and hands it to the
 * shared page builder with a success flag, which selects the check mark or the cross and the
 * matching colours. The style sheet and the icon are embedded in the markup, so a page needs no
 * further request to be displayed. There is no mutable shared state: each call composes and
 * returns its own string.
 */
#include "services/auth/ms_redirect/pages.hpp"

#include <string_view>

#include "services/auth/html_escape.hpp"

namespace services::auth::ms_redirect {
namespace {

using microsoft::RedirectLanguage;

// Views only, with no ownership: the title, heading and hint point at string literals, which live
// as long as the program. The message may instead point into a local string, as in failure_html,
// so a Texts must not outlive the text it was filled from. An empty message means that the page
// gets no message paragraph.
struct Texts {
  std::string_view title, heading, message, hint;
};

// The class names here are the ones page() writes into the markup, so renaming one means changing
// both places. The "-error" rules must stay after their base rules: an error icon carries both
// "icon" and "icon-error" with equal specificity, and the later rule wins. That is how the red
// background and border colour replace the green ones while size and layout are still taken from
// the base rule.
constexpr std::string_view STYLE =
    "*{box-sizing:border-box;margin:0;padding:0}"
    "body{min-height:100vh;display:flex;align-items:center;justify-content:center;padding:24px;"
    "font-family:\"Inter\",system-ui,-apple-system,BlinkMacSystemFont,\"Segoe UI\",sans-serif;"
    "color:#ffffff;background-color:#050609;background-image:radial-gradient(ellipse 70% 55% at "
    "50% -10%,rgba(46, 204, 113, 0.14),transparent 65%),radial-gradient(ellipse 50% 40% at 100% "
    "100%,rgba(52, 152, 219, 0.08),transparent 60%)}"
    ".card{width:min(100%, 420px);padding:32px 28px;border-radius:1.25rem;border:1px solid "
    "rgba(255, 255, 255, 0.06);background:rgba(26, 26, 26, 0.68);box-shadow:0 18px 45px rgba(0, "
    "0, 0, 0.55);backdrop-filter:blur(10px);-webkit-backdrop-filter:blur(10px);text-align:center}"
    ".icon{width:64px;height:64px;margin:0 auto 20px;border-radius:50%;display:grid;"
    "place-items:center;background:linear-gradient(135deg, rgba(46, 204, 113, 0.22), rgba(46, "
    "204, 113, 0.08));border:1px solid rgba(46, 204, 113, 0.35)}"
    ".icon svg{width:32px;height:32px}"
    ".icon-error{background:linear-gradient(135deg, rgba(248, 113, 113, 0.22), rgba(248, 113, "
    "113, 0.08));border-color:rgba(248, 113, 113, 0.35)}"
    "h1{font-size:1.35rem;font-weight:700;letter-spacing:-0.02em;margin-bottom:10px;"
    "color:#ffffff}"
    "p{font-size:0.95rem;line-height:1.55;color:rgba(255, 255, 255, 0.7)}"
    ".hint{margin-top:18px;padding:12px 14px;border-radius:0.75rem;background:rgba(0, 0, 0, "
    "0.4);border:1px solid rgba(255, 255, 255, 0.12);font-size:0.88rem;color:rgba(46, 204, 113, "
    "0.95)}"
    ".hint-error{color:rgba(248, 113, 113, 0.9);border-color:rgba(248, 113, 113, "
    "0.25);background:rgba(248, 113, 113, 0.08)}"
    ".brand{margin-top:22px;font-size:0.78rem;letter-spacing:0.08em;text-transform:uppercase;"
    "color:rgba(255, 255, 255, 0.38)}";

// Russian leaves the switch and takes the return below it, which therefore also serves as the
// fallback for a value outside the listed enumerators. Without a default label, a compiler that
// warns about unhandled enumerators can point out a newly added language here and in the three
// similar functions below.
Texts success_texts(RedirectLanguage language) {
  switch (language) {
    case RedirectLanguage::English:
      return {"Quarnel — sign-in complete", "Microsoft sign-in complete",
              "Your account has been linked to Quarnel.",
              "You can close this tab and return to the launcher."};
    case RedirectLanguage::German:
      return {"Quarnel — Anmeldung abgeschlossen", "Microsoft-Anmeldung abgeschlossen",
              "Ihr Konto wurde erfolgreich mit Quarnel verknüpft.",
              "Sie können diesen Tab schließen und zum Launcher zurückkehren."};
    case RedirectLanguage::Spanish:
      return {"Quarnel — inicio de sesión completado", "Inicio de sesión con Microsoft completado",
              "La cuenta se ha vinculado correctamente a Quarnel.",
              "Puede cerrar esta pestaña y volver al launcher."};
    case RedirectLanguage::Russian:
      break;
  }
  return {"Quarnel — вход выполнен", "Вход через Microsoft завершён",
          "Аккаунт успешно привязан к Quarnel.",
          "Можно закрыть эту вкладку и вернуться в лаунчер."};
}

// The message is left empty in every language. error_html shows the page that way, without a
// message paragraph, while failure_html fills the gap with its own reason before building the
// page.
Texts error_texts(RedirectLanguage language) {
  switch (language) {
    case RedirectLanguage::English:
      return {"Quarnel — sign-in failed", "Could not complete sign-in", "",
              "Close this tab and try again in the launcher."};
    case RedirectLanguage::German:
      return {"Quarnel — Anmeldung fehlgeschlagen", "Anmeldung konnte nicht abgeschlossen werden",
              "", "Schließen Sie diesen Tab und versuchen Sie es erneut im Launcher."};
    case RedirectLanguage::Spanish:
      return {"Quarnel — error de inicio de sesión", "No se pudo completar el inicio de sesión", "",
              "Cierre esta pestaña e inténtelo de nuevo en el launcher."};
    case RedirectLanguage::Russian:
      break;
  }
  return {"Quarnel — ошибка входа", "Не удалось завершить вход", "",
          "Закройте вкладку и попробуйте снова в лаунчере."};
}

// Unlike the error texts, these carry a full message, because the cause is already known: the user
// refused at Microsoft. failure_html can thus use them unchanged and never looks at its reason
// argument in this case.
Texts declined_texts(RedirectLanguage language) {
  switch (language) {
    case RedirectLanguage::English:
      return {"Quarnel — sign-in declined", "Microsoft sign-in declined",
              "You declined the sign-in on the Microsoft page. No account was added.",
              "To sign in, start again in the launcher."};
    case RedirectLanguage::German:
      return {"Quarnel — Anmeldung abgelehnt", "Microsoft-Anmeldung abgelehnt",
              "Sie haben die Anmeldung auf der Microsoft-Seite abgelehnt. Es wurde kein Konto "
              "hinzugefügt.",
              "Um sich anzumelden, starten Sie die Anmeldung im Launcher erneut."};
    case RedirectLanguage::Spanish:
      return {"Quarnel — inicio de sesión rechazado", "Inicio de sesión con Microsoft rechazado",
              "Ha rechazado el inicio de sesión en la página de Microsoft. No se ha añadido "
              "ninguna cuenta.",
              "Para iniciar sesión, vuelva a empezar en el launcher."};
    case RedirectLanguage::Russian:
      break;
  }
  return {"Quarnel — вход отменён", "Вход через Microsoft отменён",
          "Вы отказались от входа на странице Microsoft. Аккаунт не добавлен.",
          "Чтобы войти, начните вход снова в лаунчере."};
}

// Returns only the message sentence, since title, heading and hint for this case come from
// error_texts. The view refers to a literal, so it stays valid after the return.
std::string_view no_minecraft_text(RedirectLanguage language) {
  switch (language) {
    case RedirectLanguage::English:
      return "This Microsoft account has no Minecraft: Java Edition (the game is not bought or "
             "its player is not made yet). No account was added.";
    case RedirectLanguage::German:
      return "Dieses Microsoft-Konto hat kein Minecraft: Java Edition (das Spiel ist nicht "
             "gekauft oder sein Spielerprofil noch nicht angelegt). Es wurde kein Konto "
             "hinzugefügt.";
    case RedirectLanguage::Spanish:
      return "Esta cuenta de Microsoft no tiene Minecraft: Java Edition (el juego no está "
             "comprado o su perfil de jugador aún no existe). No se ha añadido ninguna cuenta.";
    case RedirectLanguage::Russian:
      break;
  }
  return "У этого аккаунта Microsoft нет Minecraft: Java Edition (игра не куплена или профиль "
         "игрока ещё не создан). Аккаунт не добавлен.";
}

// Puts the texts into the markup exactly as given, without escaping, so whatever is not a fixed
// literal must be made HTML-ready by the caller. The views are copied into the result, which means
// they need to live only until this function returns.
std::string page(RedirectLanguage language, const Texts& t, bool success) {
  // Both icons are drawn in the same 24 by 24 view box and scaled to 32 pixels by the style sheet.
  // Success gives one stroke forming a check mark, failure two crossing lines. The first piece is
  // wrapped in std::string because two character pointers cannot be joined with +.
  const std::string svg =
      std::string("<svg viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"") +
      (success ? "#2ecc71" : "#f87171") +
      "\" stroke-width=\"2.2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" +
      (success ? "<path d=\"M20 6 9 17l-5-5\"/>"
               : "<path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/>") +
      "</svg>";
  // The lang attribute comes from the same language value that chose the texts, so both must be
  // passed consistently. The icon is marked aria-hidden, as the heading already tells a screen
  // reader the outcome.
  std::string html = "<!DOCTYPE html><html lang=\"" +
                     std::string(microsoft::language_code(language)) +
                     "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                     "content=\"width=device-width, initial-scale=1\"><meta name=\"robots\" "
                     "content=\"noindex, nofollow\"><title>" +
                     std::string(t.title) + "</title><style>" + std::string(STYLE) +
                     "</style></head><body><main class=\"card\"><div class=\"" +
                     (success ? "icon" : "icon icon-error") + "\" aria-hidden=\"true\">" + svg +
                     "</div><h1>" + std::string(t.heading) + "</h1>";
  // Skipping an empty message avoids an empty paragraph between the heading and the hint, as
  // happens on the page from error_html.
  if (!t.message.empty()) html += "<p>" + std::string(t.message) + "</p>";
  html += std::string("<p class=\"") + (success ? "hint" : "hint hint-error") + "\">" +
          std::string(t.hint) + "</p><p class=\"brand\">Quarnel</p></main></body></html>";
  return html;
}

}  // namespace

std::string success_html(RedirectLanguage language) {
  return page(language, success_texts(language), true);
}

std::string error_html(RedirectLanguage language) {
  return page(language, error_texts(language), false);
}

// A refusal returns at once with its own texts. The other two cases start from the general error
// texts and differ only in the message: no_minecraft takes the translated sentence and ignores the
// reason, while other shows the reason in whatever language it was written. With other and an
// empty reason, the page has just the heading and the hint.
std::string failure_html(RedirectLanguage language, Failure failure, std::string_view reason) {
  if (failure == Failure::declined) return page(language, declined_texts(language), false);
  Texts t = error_texts(language);
  // This must be a named local that lives until page() has returned, because t.message only refers
  // to its characters. Assigning the result of html_escape straight to the view would leave it
  // dangling.
  const std::string escaped = html_escape(reason);
  t.message = failure == Failure::no_minecraft ? no_minecraft_text(language) : escaped;
  return page(language, t, false);
}

}  // namespace services::auth::ms_redirect
