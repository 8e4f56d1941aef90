#include "PaletteCore/Search/Synonyms.hpp"

#include "PaletteCore/Search/TextNormalizer.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

void add(Synonyms::TargetMap& map, std::string_view key, std::string_view target, Synonyms::Target::Scope scope) {
    std::string storedKey = TextNormalizer::normalize(key);
    Synonyms::Target entry{.scope = scope};
    for (NormalizedWord& word : TextNormalizer::words(target)) entry.words.push_back(std::move(word.text));
    if (storedKey.empty() || entry.words.empty()) return;
    if (entry.words.size() == 1 && entry.words[0] == storedKey) return;
    std::vector<Synonyms::Target>& targets = map[std::move(storedKey)];
    if (std::find(targets.begin(), targets.end(), entry) == targets.end()) targets.push_back(std::move(entry));
}

void addTable(Synonyms::TargetMap& map, const Synonyms::Table& table, Synonyms::Target::Scope scope) {
    for (const auto& [key, targets] : table)
        for (const std::string& target : targets) add(map, key, target, scope);
}

}  // namespace

Synonyms::Synonyms() : targets_(std::make_shared<const TargetMap>()) { prepareTargetWords(); }

Synonyms::Synonyms(TargetMap targets) : targets_(std::make_shared<const TargetMap>(std::move(targets))) {
    prepareTargetWords();
}

Synonyms::Synonyms(const Table& anyField, const Table& pluginTypes) {
    TargetMap map;
    addTable(map, anyField, Target::Scope::anyField);
    addTable(map, pluginTypes, Target::Scope::pluginType);
    targets_ = std::make_shared<const TargetMap>(std::move(map));
    prepareTargetWords();
}

void Synonyms::prepareTargetWords() {
    TargetWordMap map;
    map.reserve(targets_->size());
    Tokenizer tokenizer;
    for (const auto& [key, targets] : *targets_) {
        std::vector<std::vector<NormalizedWord>>& entry = map[key];
        for (const Target& target : targets) {
            std::vector<NormalizedWord>& words = entry.emplace_back();
            for (const std::string& text : target.words) {
                TextNormalizer::tokenize(text, false, tokenizer);
                words.push_back(tokenizer.words.empty() ? NormalizedWord{.text = text} : tokenizer.words.front());
            }
        }
    }
    targetWords_ = std::make_shared<const TargetWordMap>(std::move(map));
}

const std::vector<Synonyms::Target>& Synonyms::targets(std::string_view word) const {
    static const std::vector<Target> empty;
    const auto found = targets_->find(word);
    return found == targets_->end() ? empty : found->second;
}

const std::vector<std::vector<NormalizedWord>>& Synonyms::targetWords(std::string_view word) const {
    static const std::vector<std::vector<NormalizedWord>> empty;
    const auto found = targetWords_->find(word);
    return found == targetWords_->end() ? empty : found->second;
}

const Synonyms& Synonyms::standard() {
    static const Synonyms instance = [] {
        Table anyField = spanishGlossary();
        for (const auto& [key, targets] : englishAbbreviations()) {
            std::vector<std::string>& merged = anyField[key];
            merged.insert(merged.end(), targets.begin(), targets.end());
        }
        return Synonyms(anyField, pluginTypes());
    }();
    return instance;
}

const Synonyms& Synonyms::none() {
    static const Synonyms instance;
    return instance;
}

const Synonyms::Table& Synonyms::englishAbbreviations() {
    static const Table table = {
        {"quant", {"quantize"}},    {"vol", {"volume"}},     {"del", {"delete"}},      {"dup", {"duplicate"}},
        {"rec", {"record"}},        {"bpm", {"tempo"}},      {"click", {"metronome"}}, {"verb", {"reverb"}},
        {"trk", {"track"}},         {"mkr", {"marker"}},     {"inst", {"instrument"}}, {"proj", {"project"}},
        {"prefs", {"preferences"}}, {"freq", {"frequency"}}, {"sel", {"selected"}},
    };
    return table;
}

const Synonyms::Table& Synonyms::pluginTypes() {
    static const Table table = [] {
        const std::pair<const char*, std::vector<const char*>> byTarget[] = {
            {"Dynamics", {"comp", "compressor", "compresor", "dyn", "dinamica", "limiter", "limitador"}},
            {"Reverb", {"verb", "reverb", "reverberacion"}},
            {"Distortion", {"dist", "saturation", "sat", "saturacion", "distorsion"}},
            {"Delay", {"dly", "delay", "eco", "retardo"}},
            {"EQ", {"eq", "ecualizador", "ecualizacion"}},
            {"Synth", {"synth", "sintetizador"}},
            {"Sampler", {"sampler", "muestreador"}},
            {"Drum", {"drums", "bateria"}},
        };
        Table out;
        for (const auto& [target, keys] : byTarget)
            for (const char* key : keys) out[key].push_back(target);
        return out;
    }();
    return table;
}

// Spanish as users type it (no accents or tildes) to Cubase's English. The
// first rows map function words onto English stop words, so a Spanish
// phrase lines up with an English command name.
const Synonyms::Table& Synonyms::spanishGlossary() {
    // One row per (word, target), in table order; a flat array compiles far
    // faster than a nested initializer of the map.
    struct Row {
        const char* word;
        const char* target;
    };
    static constexpr Row rows[] = {
        {"de", "of"},
        {"en", "in"},
        {"y", "and"},
        {"para", "for"},
        {"con", "with"},
        {"desde", "from"},
        {"el", "the"},
        {"la", "the"},
        {"los", "the"},
        {"las", "the"},
        {"por", "by"},
        {"hasta", "until"},
        {"sin", "no"},
        {"seleccionado", "selected"},
        {"seleccionada", "selected"},
        {"seleccionados", "selected"},
        {"seleccionadas", "selected"},
        {"seleccion", "selection"},
        {"pista", "track"},
        {"pistas", "tracks"},
        {"canal", "channel"},
        {"canales", "channels"},
        {"evento", "event"},
        {"eventos", "events"},
        {"parte", "part"},
        {"partes", "parts"},
        {"nota", "note"},
        {"notas", "notes"},
        {"acorde", "chord"},
        {"acordes", "chords"},
        {"marcador", "marker"},
        {"marcadores", "markers"},
        {"rango", "range"},
        {"ciclo", "cycle"},
        {"bucle", "loop"},
        {"bucle", "cycle"},
        {"herramienta", "tool"},
        {"herramientas", "tools"},
        {"automatizacion", "automation"},
        {"proyecto", "project"},
        {"carpeta", "folder"},
        {"carpetas", "folders"},
        {"archivo", "file"},
        {"fichero", "file"},
        {"ventana", "window"},
        {"ventanas", "windows"},
        {"editores", "editors"},
        {"mezclador", "mixer"},
        {"mezcla", "mix"},
        {"mezcla", "mixdown"},
        {"consola", "console"},
        {"instrumento", "instrument"},
        {"instrumentos", "instruments"},
        {"bateria", "drum"},
        {"compas", "bar"},
        {"compases", "bars"},
        {"tiempo", "time"},
        {"pulso", "beat"},
        {"localizador", "locator"},
        {"localizadores", "locators"},
        {"posicion", "position"},
        {"posiciones", "positions"},
        {"inicio", "start"},
        {"principio", "start"},
        {"fin", "end"},
        {"final", "end"},
        {"zona", "zone"},
        {"carril", "lane"},
        {"carriles", "lanes"},
        {"controlador", "controller"},
        {"controladores", "controllers"},
        {"velocidad", "velocity"},
        {"tono", "pitch"},
        {"afinacion", "pitch"},
        {"volumen", "volume"},
        {"ganancia", "gain"},
        {"panorama", "pan"},
        {"paneo", "pan"},
        {"envio", "send"},
        {"envios", "sends"},
        {"insercion", "insert"},
        {"inserciones", "inserts"},
        {"insertos", "inserts"},
        {"entrada", "input"},
        {"salida", "output"},
        {"grupo", "group"},
        {"altavoz", "speaker"},
        {"altavoces", "speakers"},
        {"sala", "room"},
        {"estudio", "studio"},
        {"dispositivo", "device"},
        {"dispositivos", "devices"},
        {"preajuste", "preset"},
        {"preajustes", "presets"},
        {"ajustes", "settings"},
        {"configuracion", "setup"},
        {"configuracion", "configuration"},
        {"preferencias", "preferences"},
        {"versiones", "versions"},
        {"nombre", "name"},
        {"nombres", "names"},
        {"colores", "colors"},
        {"pantalla", "display"},
        {"vista", "view"},
        {"vistas", "views"},
        {"diseno", "layout"},
        {"disposicion", "layout"},
        {"partitura", "score"},
        {"pentagrama", "staff"},
        {"voz", "voice"},
        {"cuerda", "string"},
        {"octava", "octave"},
        {"escala", "scale"},
        {"rejilla", "grid"},
        {"cuadricula", "grid"},
        {"iman", "snap"},
        {"cuantizacion", "quantize"},
        {"tresillo", "triplet"},
        {"longitud", "length"},
        {"longitudes", "lengths"},
        {"duracion", "length"},
        {"fundido", "fade"},
        {"fundidos", "fades"},
        {"curva", "curve"},
        {"muestra", "sample"},
        {"cinta", "tape"},
        {"valvula", "tube"},
        {"limitador", "limiter"},
        {"compresor", "compressor"},
        {"ecualizador", "eq"},
        {"filtro", "filter"},
        {"filtros", "filters"},
        {"retardo", "delay"},
        {"eco", "delay"},
        {"coro", "chorus"},
        {"reverberacion", "reverb"},
        {"amplificador", "amp"},
        {"bajo", "bass"},
        {"metronomo", "metronome"},
        {"claqueta", "metronome"},
        {"clic", "click"},
        {"transporte", "transport"},
        {"grabacion", "recording"},
        {"reproduccion", "play"},
        {"atras", "back"},
        {"delante", "front"},
        {"frente", "front"},
        {"cambio", "change"},
        {"cambios", "changes"},
        {"estado", "state"},
        {"pagina", "page"},
        {"objeto", "object"},
        {"segmento", "segment"},
        {"origen", "origin"},
        {"secundario", "secondary"},
        {"primario", "primary"},
        {"rapido", "quick"},
        {"espacio", "space"},
        {"banco", "bank"},
        {"lista", "list"},
        {"valor", "value"},
        {"parametro", "parameter"},
        {"parametros", "parameters"},
        {"controles", "controls"},
        {"tecla", "key"},
        {"teclas", "key"},
        {"favorito", "favorite"},
        {"visibilidad", "visibility"},
        {"predeterminado", "default"},
        {"defecto", "default"},
        {"tira", "strip"},
        {"instantanea", "snapshot"},
        {"referencia", "reference"},
        {"dialogo", "dialog"},
        {"regla", "ruler"},
        {"medidores", "meters"},
        {"vumetros", "meters"},
        {"segundos", "seconds"},
        {"fotograma", "frame"},
        {"cuadro", "frame"},
        {"navegador", "browser"},
        {"gestor", "manager"},
        {"administrador", "manager"},
        {"asistente", "assistant"},
        {"lado", "side"},
        {"tamano", "size"},
        {"raton", "mouse"},
        {"externo", "external"},
        {"modulacion", "modulation"},
        {"moduladores", "modulators"},
        {"filas", "rows"},
        {"disponible", "available"},
        {"tipo", "type"},
        {"tipos", "types"},
        {"regiones", "regions"},
        {"formato", "format"},
        {"resolucion", "resolution"},
        {"contenido", "content"},
        {"estandar", "standard"},
        {"sonido", "sound"},
        {"sonoridad", "loudness"},
        {"fino", "fine"},
        {"logico", "logical"},
        {"paso", "step"},
        {"pasos", "steps"},
        {"seccion", "section"},
        {"modo", "mode"},
        {"datos", "data"},
        {"expresion", "expression"},
        {"linea", "line"},
        {"rueda", "wheel"},
        {"huecos", "gaps"},
        {"silencio", "silence"},
        {"silenciado", "muted"},
        {"silenciados", "muted"},
        {"izquierda", "left"},
        {"derecha", "right"},
        {"arriba", "up"},
        {"abajo", "down"},
        {"siguiente", "next"},
        {"anterior", "previous"},
        {"previo", "previous"},
        {"ultimo", "last"},
        {"primero", "first"},
        {"superior", "top"},
        {"inferior", "lower"},
        {"inferior", "bottom"},
        {"verticalmente", "vertically"},
        {"vertical", "vertically"},
        {"horizontalmente", "horizontally"},
        {"despues", "after"},
        {"antes", "before"},
        {"entre", "between"},
        {"debajo", "under"},
        {"dentro", "inside"},
        {"fuera", "out"},
        {"centro", "center"},
        {"todo", "all"},
        {"todos", "all"},
        {"todas", "all"},
        {"cada", "every"},
        {"uno", "one"},
        {"doble", "double"},
        {"mas", "more"},
        {"nuevo", "new"},
        {"nueva", "new"},
        {"vacio", "empty"},
        {"vacia", "empty"},
        {"aleatorio", "random"},
        {"directo", "direct"},
        {"lineal", "linear"},
        {"activo", "active"},
        {"usado", "used"},
        {"fijo", "fixed"},
        {"fija", "fixed"},
        {"seleccionar", "select"},
        {"elegir", "select"},
        {"abrir", "open"},
        {"cerrar", "close"},
        {"mostrar", "show"},
        {"ocultar", "hide"},
        {"ver", "show"},
        {"ver", "view"},
        {"borrar", "delete"},
        {"eliminar", "delete"},
        {"eliminar", "remove"},
        {"suprimir", "delete"},
        {"quitar", "remove"},
        {"insertar", "insert"},
        {"anadir", "add"},
        {"agregar", "add"},
        {"crear", "create"},
        {"cuantizar", "quantize"},
        {"cuantificar", "quantize"},
        {"mover", "move"},
        {"desplazar", "nudge"},
        {"desplazar", "move"},
        {"empujar", "nudge"},
        {"grabar", "record"},
        {"reproducir", "play"},
        {"parar", "stop"},
        {"detener", "stop"},
        {"silenciar", "mute"},
        {"mutear", "mute"},
        {"deshacer", "undo"},
        {"rehacer", "redo"},
        {"copiar", "copy"},
        {"pegar", "paste"},
        {"cortar", "cut"},
        {"duplicar", "duplicate"},
        {"dividir", "split"},
        {"partir", "split"},
        {"ampliar", "zoom in"},
        {"acercar", "zoom in"},
        {"alejar", "zoom out"},
        {"activar", "activate"},
        {"activar", "enable"},
        {"habilitar", "enable"},
        {"alternar", "toggle"},
        {"conmutar", "toggle"},
        {"cambiar", "switch"},
        {"cambiar", "change"},
        {"subir", "up"},
        {"bajar", "down"},
        {"aumentar", "increase"},
        {"incrementar", "increase"},
        {"disminuir", "decrease"},
        {"decrementar", "decrease"},
        {"reducir", "reduce"},
        {"agrandar", "enlarge"},
        {"restablecer", "reset"},
        {"reiniciar", "reset"},
        {"resetear", "reset"},
        {"establecer", "set"},
        {"fijar", "set"},
        {"ajustar", "set"},
        {"configurar", "setup"},
        {"guardar", "save"},
        {"exportar", "export"},
        {"importar", "import"},
        {"aplicar", "apply"},
        {"extraer", "extract"},
        {"convertir", "convert"},
        {"renombrar", "rename"},
        {"invertir", "invert"},
        {"invertir", "reverse"},
        {"transponer", "transpose"},
        {"normalizar", "normalize"},
        {"rebotar", "bounce"},
        {"disolver", "dissolve"},
        {"congelar", "freeze"},
        {"bloquear", "lock"},
        {"desbloquear", "unlock"},
        {"enlazar", "link"},
        {"vincular", "link"},
        {"rellenar", "fill"},
        {"recortar", "trim"},
        {"localizar", "locate"},
        {"navegar", "navigate"},
        {"escuchar", "listen"},
        {"monitorizar", "monitor"},
        {"sincronizar", "sync"},
        {"suspender", "suspend"},
        {"leer", "read"},
        {"lectura", "reading"},
        {"escribir", "write"},
        {"escritura", "writing"},
        {"aleatorizar", "randomize"},
        {"centrar", "center"},
        {"expandir", "expand"},
        {"plegado", "folding"},
        {"desplegar", "unfold"},
        {"disparar", "trigger"},
        {"recuperar", "recall"},
        {"enfoque", "focus"},
        {"foco", "focus"},
        {"actualizar", "update"},
        {"hacer", "make"},
        {"renderizar", "render"},
        {"procesar", "process"},
        {"procesado", "processing"},
        {"procesamiento", "processing"},
        {"editar", "edit"},
        {"edicion", "editing"},
        {"edicion", "edit"},
        {"usar", "use"},
        {"mantener", "keep"},
        {"detectar", "detect"},
        {"separar", "separate"},
        {"repetir", "repeat"},
        {"conectar", "connect"},
        {"vaciar", "empty"},
        {"volver", "back"},
        {"puentear", "bypass"},
        {"anular", "bypass"},
        {"rebobinar", "rewind"},
        {"avanzar", "forward"},
    };
    static const Table table = [] {
        Table t;
        for (const Row& row : rows) t[row.word].push_back(row.target);
        return t;
    }();
    return table;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::Synonyms::Target>::operator()(const vexmoor::Synonyms::Target& target) const noexcept {
    std::size_t seed = static_cast<std::size_t>(target.scope);
    for (const std::string& word : target.words) vexmoor::hashAppend(seed, word);
    return seed;
}
