pragma Singleton
import QtQuick
import Orvex 1.0

// Reading L10n.language inside each function makes every binding that calls it depend on the language.
QtObject {
    function t(key, args) {
        return L10n.language.length >= 0 ? L10n.text(key, args === undefined ? [] : args) : key
    }

    // The counted word: Tr.plural(3, "sub.month") gives "months" / "месяца".
    function plural(count, baseKey) {
        return L10n.language.length >= 0 ? L10n.plural(count, baseKey) : baseKey
    }
}
