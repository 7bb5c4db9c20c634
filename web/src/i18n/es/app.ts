import type { Section } from "../shape";
import { accounts } from "./accounts";

export const app: Section<"app"> = {
  launcherVersionTitle: "Versión del launcher {{version}}",
  sidebar: { play: "Jugar", settings: "Ajustes", mods: "Mods", modpacks: "Modpacks", friends: "Amigos", rooms: "Salas" },
  splitView: {
    zones: { left: "Izquierda", right: "Derecha", top: "Arriba", bottom: "Abajo", center: "Centro" },
    closePane: "Quitar este panel",
    tooNarrow: "La ventana es demasiado estrecha para dos paneles. Amplía la ventana.",
    tooNarrowBanner: "Los dos paneles se ocultan mientras la ventana mida menos de 960px. Amplíala para recuperar la división.",
    dragHint: "{{tab}} - arrastra a un borde de la ventana para un segundo panel",
    dragSidebarHint: "División: arrastra una pestaña de la barra lateral al borde del área de trabajo",
  },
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
    gameDirectoryRefused: "La carpeta del juego no se cambió: {{msg}}",
    // What a move of the game data left in the old folder; the entries follow beneath.
    gameFolderLeftBehind: "Los datos del juego se movieron, pero {{count}} elementos quedaron en la carpeta anterior {{folder}}: la nueva ya tenía elementos con los mismos nombres.",
    downloadStarted: "¡Descarga iniciada!",
    downloadFinished: "¡Descarga completada!",
    gameExitedEarly: "El juego se cerró justo después de iniciarse (código {{code}}). La consola muestra por qué.",
    copy: "Copiar",
    copied: "¡Copiado!",
  },
  downloads: {
    paused: "en pausa",
    preparing: "preparando…",
    stopWaiting: "Dejar de esperar",
    // The button of a job card that ends its job.
    stop: "Detener",
    stopping: "deteniendo…",
    kind: { version: "versión", modpack: "modpack", mod: "mod", file: "archivo", backup: "copia", restore: "restauración", copy: "copia", move: "traslado" },
    // A copy's figures on its job card.
    copied: "Archivos: {{files}} de {{filesTotal}} · {{size}} de {{sizeTotal}}",
    // The label of a move of the game data back to the default folder.
    defaultGameFolder: "la carpeta de juego predeterminada",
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
  playAction: { play: "JUGAR", launching: "Iniciando...", install: "Instalar", finish: "Terminar instalación", stop: "DETENER" },
  errors: {
    openFolderFailed: "No se pudo abrir la carpeta: {{msg}}",
    forgeVersionsLoadFailed: "No se pudieron cargar las versiones de Forge. Comprueba el acceso a files.minecraftforge.net.",
    neoforgeVersionsLoadFailed: "No se pudieron cargar las versiones de NeoForge.",
    versionsLoadFailed: "No se pudo cargar la lista de versiones.",
    launchError: "Error al iniciar: {{msg}}",
    installError: "Error de instalación: {{msg}}",
    stopError: "Error al detener: {{msg}}",
  },
  warnings: {
    selectProfileFirst: "Primero elige un perfil y luego pulsa «Jugar».",
    needMinecraftVersion: "Primero elige una versión de Minecraft en la pestaña Jugar.",
    needInstalledVersion: "Primero instala la versión elegida en la pestaña Jugar.",
    closeGameFirst: "Primero cierra el juego en ejecución.",
    nicknameRefused: "El juego no aceptará el nombre de esta cuenta: cámbialo.",
  },
  pinnedProfiles: {
    pinLimit: "Puedes fijar como máximo 3 perfiles.",
    fabricNotInstalled: "No hay un perfil de Fabric instalado para esta versión.",
    quiltNotInstalled: "No hay un perfil de Quilt instalado para esta versión.",
  },
  discord: {
    play: "En el menú principal",
    settings: "Configurando el launcher",
    mods: "Eligiendo un mod",
    modpacks: "Eligiendo un perfil",
    friends: "Viendo amigos",
    rooms: "En salas",
    accounts: "Gestionando la cuenta",
    playing: "Jugando:",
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
