import type { Section } from "../shape";

export const productTour: Section<"productTour"> = {
  progress: "Paso {{current}} de {{total}}",
  skip: "Omitir",
  back: "Atrás",
  next: "Siguiente",
  finish: "Entendido",
  replay: "Recorrido por la interfaz",
  steps: {
    welcome: { title: "Interfaz del launcher", body: "Un repaso rápido de las pestañas: inicio, mods, instancias, cuenta." },
    sidebar: { title: "Barra lateral", body: "Jugar - iniciar Minecraft. Ajustes - Java y apariencia. Mods - catálogo. Modpacks - tus perfiles." },
    "launch-controls": { title: "Versión e inicio", body: "Izquierda: versión de Minecraft. Derecha: loader (Vanilla, Fabric, Quilt, Forge, NeoForge). Centro: Instalar o Jugar." },
    profiles: { title: "Instancias recientes", body: "Las tarjetas de abajo son tus instancias recientes. Haz clic para elegir una; crea nuevas en la pestaña Modpacks." },
    settings: { title: "Ajustes", body: "Java, memoria, argumentos de JVM, apariencia y atajos de teclado." },
    mods: { title: "Mods", body: "Modrinth y CurseForge. Filtra por versión y loader; se instalan en la instancia elegida." },
    modpacks: { title: "Modpacks", body: "Un perfil por conjunto de mods: su propia carpeta, versión, loader y lista de mods." },
    "mc-account": { title: "Cuenta de Minecraft", body: "Ely.by o Microsoft: para entrar al juego, las skins y el multijugador. Añade cuentas en la pestaña Cuentas." },
    platform: { title: "Cuenta de Quarnel", body: "Necesaria para amigos, salas y notificaciones. Regístrate o inicia sesión en la pestaña Cuentas." },
    finish: { title: "Eso es todo", body: "Repítelo cuando quieras: ? arriba → Recorrido por la interfaz." },
  },
};
