import type { Section } from "../shape";

export const modpacks: Section<"modpacks"> = {
  actions: { createShortcut: "Crear acceso directo en el escritorio" },
  shortcut: { created: "Acceso directo creado en el escritorio.", failed: "No se pudo crear el acceso directo: {{msg}}" },
  profileInfo: {
    title: "Información del perfil",
    menuItem: "Información del perfil",
    buttonTitle: "Información del perfil",
    gameVersion: "Versión del juego",
    loader: "Loader",
    loaderVersion: "Versión del loader",
    launcherVersion: "Versión del launcher",
    playtime: "Tiempo de juego",
    lastPlayedAt: "Última partida",
    createdAt: "Creado",
    size: "Tamaño",
    content: "Contenido",
    folder: "Carpeta",
    profileId: "ID del perfil",
    close: "Cerrar",
    contentMods: "{{count}} mod(s)",
    contentResourcepacks: "{{count}} paquete(s) de recursos",
    contentShaders: "{{count}} shader(s)",
  },
  toast: { profileDeleted: "Perfil eliminado.", deleteProfileFailedWithMsg: "No se pudo eliminar el perfil: {{msg}}" },
  contextMenu: {
    settings: "Ajustes",
    pinToSidebar: "Fijar en la barra lateral",
    unpinFromSidebar: "Quitar de la barra lateral",
    deleteProfile: "Eliminar perfil",
    editProfile: "Editar perfil",
  },
};
