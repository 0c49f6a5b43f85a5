pragma Singleton
import QtQuick
import Orvex

// Reading L10n.language inside t() makes every binding that calls it depend on the language.
QtObject {
    function t(key, args) {
        return L10n.language.length >= 0 ? L10n.text(key, args === undefined ? [] : args) : key
    }
}
