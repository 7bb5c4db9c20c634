import type { Section } from "../shape";
import { accounts } from "./accounts";

export const app: Section<"app"> = {
  launcherVersionTitle: "Versión del launcher {{version}}",
  sidebar: { play: "Jugar", settings: "Ajustes", mods: "Mods", modpacks: "Modpacks", friends: "Amigos", rooms: "Salas" },
  sessionNotifications: {
    title: "Notificaciones del launcher",
    heading: "Notificaciones",
    empty: "Aún no hay notificaciones en esta sesión",
    clear: "Limpiar",
    kindInfo: "Info",
    kindSuccess: "Éxito",
    kindError: "Error",
    kindWarning: "Aviso",
    kindSystem: "Sistema",
    groupBadge: "×{{count}}",
    groupHint: "Repetido {{count}} veces - agrupado",
  },
  accounts,
  toast: {
    settingsSaved: "¡Ajustes guardados!",
    downloadStarted: "¡Descarga iniciada!",
    downloadFinished: "¡Descarga completada!",
    gameExitedEarly: "El juego se cerró justo después de iniciarse (código {{code}}). Abre la consola para ver los detalles.",
    copy: "Copiar",
    copied: "¡Copiado!",
  },
  downloads: {
    paused: "en pausa",
    preparing: "preparando…",
    kind: { version: "versión", modpack: "modpack", mod: "mod", file: "archivo" },
  },
  help: {
    title: "Acerca del launcher",
    mainInfo: "Quarnel es un launcher gratuito de Minecraft compatible con Fabric, Forge, Quilt y NeoForge.",
    icons: "Iconos de",
    mojangDisclaimer:
      "NOT AN OFFICIAL MINECRAFT PRODUCT. NOT APPROVED BY OR ASSOCIATED WITH MOJANG OR MICROSOFT.\n\nQuarnel is in no way affiliated with Mojang Studios, nor should it be considered a project endorsed by Mojang Studios.",
    apis: "Usamos las API de Modrinth, CurseForge y Ely.by",
    reportBug: "¿Encontraste un error?",
    close: "Cerrar",
  },
  playAction: { play: "JUGAR", launching: "Iniciando...", install: "Instalar", stop: "DETENER" },
  errors: {
    openFolderFailed: "No se pudo abrir la carpeta: {{msg}}",
    forgeVersionsLoadFailed: "No se pudieron cargar las versiones de Forge. Comprueba el acceso a files.minecraftforge.net: {{msg}}",
    neoforgeVersionsLoadFailed: "No se pudieron cargar las versiones de NeoForge: {{msg}}",
    versionsLoadFailed: "No se pudo cargar la lista de versiones: {{msg}}",
    launchError: "Error al iniciar: {{msg}}",
    installError: "Error de instalación: {{msg}}",
    stopError: "Error al detener: {{msg}}",
  },
  warnings: {
    selectProfileFirst: "Primero elige un perfil y luego pulsa «Jugar».",
    needMinecraftVersion: "Primero elige una versión de Minecraft en la pestaña Jugar.",
    needInstalledVersion: "Primero instala la versión elegida en la pestaña Jugar.",
    closeGameFirst: "Primero cierra el juego en ejecución.",
  },
  pinnedProfiles: {
    pinLimit: "Puedes fijar como máximo 3 perfiles.",
    fabricNotInstalled: "No hay un perfil de Fabric instalado para esta versión.",
    quiltNotInstalled: "No hay un perfil de Quilt instalado para esta versión.",
  },
  social: {
    discord: "¡Únete a nuestro Discord!\nHabla con el equipo y comparte tus emociones!",
    telegram: "¡Sigue nuestro Telegram!\nRecibe las últimas novedades del launcher!",
    joinButton: "Unirse",
    subscribeButton: "Suscribirse",
    laterButton: "Más tarde",
  },
  versionBadge: {
    latest: "Tienes la última versión",
    outdatedWithVersion: "Nueva versión disponible: {{version}}",
    outdated: "Nueva versión disponible",
    unknown: "El estado de actualización se conocerá tras una comprobación",
  },
  gameConsole: { defaultProfileName: "juego", windowTitle: "Consola «{{name}}»" },
  install: {
    noFabricLoader: "No hay un Fabric Loader adecuado para esta versión",
    noNeoForgeLoader: "No hay una compilación de NeoForge adecuada para esta versión",
    unknownVersionType: "Tipo de versión desconocido",
  },
};
