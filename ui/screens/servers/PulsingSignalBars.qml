import QtQuick
import Orvex

// SignalBars driven by a pulse phase (0 … 1 every 1600 ms, owned by the caller).
SignalBars {
    pulse: 0
}
