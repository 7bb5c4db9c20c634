import type { Section } from "../shape";

export const modpacks: Section<"modpacks"> = {
  actions: { createShortcut: "Crear acceso directo en el escritorio" },
  shortcut: { created: "Acceso directo creado en el escritorio.", failed: "No se pudo crear el acceso directo: {{msg}}" },
  toast: { profileDeleted: "Perfil eliminado.", deleteProfileFailedWithMsg: "No se pudo eliminar el perfil: {{msg}}" },
  contextMenu: {
    settings: "Ajustes",
    pinToSidebar: "Fijar en la barra lateral",
    unpinFromSidebar: "Quitar de la barra lateral",
    deleteProfile: "Eliminar perfil",
    editProfile: "Editar perfil",
  },
};
