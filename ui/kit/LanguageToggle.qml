import QtQuick
import Orvex 1.0
import Orvex.Kit

// The compact EN/RU switch of the app bars: a glass pill with one segment per language.
Item {
    id: root
    readonly property string current: SettingsService ? SettingsService.appLanguage : "en"

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6

    Accessible.role: Accessible.Grouping
    Accessible.name: "Language / Язык"

    component LanguageSegment: Item {
        id: segment
        property string label
        property string spoken
        property bool selected: false
        signal tapped()

        implicitWidth: labelText.implicitWidth + 28
        implicitHeight: labelText.implicitHeight + 12

        BoxShadow {
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            radius: height / 2
            color: AppTheme.at(AppTheme.primary, segment.selected ? 0.35 : 0)
            blur: 16
            Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOutCubic } }
        }
        GradientBox {
            anchors.fill: parent
            radius: height / 2
            opacity: segment.selected ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOutCubic } }
            color0: AppTheme.primary
            color1: AppTheme.secondary
            stop1: 1
        }
        AppText {
            id: labelText
            anchors.centerIn: parent
            text: segment.label
            Accessible.ignored: true
            color: segment.selected ? AppTheme.textOnPrimary : AppTheme.muted
            Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: AppTheme.easeOutCubic } }
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textTiny
            font.weight: Font.Bold
            font.letterSpacing: 1.2
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: segment.tapped()
        }
        FocusTarget {
            role: Accessible.RadioButton
            name: segment.spoken
            checkable: true
            checked: segment.selected
            radius: height / 2
            onActivated: segment.tapped()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: AppTheme.glassCard.color
        border.width: AppTheme.glassCard.borderWidth
        border.color: AppTheme.glassCard.borderColor
    }
    Row {
        id: row
        anchors.centerIn: parent
        LanguageSegment {
            objectName: "languageToggleEn"
            label: "EN"
            spoken: "English"
            selected: root.current === "en"
            onTapped: if (SettingsService) SettingsService.changeAppLanguage("en")
        }
        LanguageSegment {
            objectName: "languageToggleRu"
            label: "RU"
            spoken: "Русский"
            selected: root.current === "ru"
            onTapped: if (SettingsService) SettingsService.changeAppLanguage("ru")
        }
    }
}
