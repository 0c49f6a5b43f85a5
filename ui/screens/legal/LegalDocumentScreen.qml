pragma ComponentBehavior: Bound
import QtQuick
import Orvex
import Orvex.Kit

// The terms or the privacy policy in the interface language, read-only. `document` is "terms"
// or "privacy", set by the route.
Item {
    id: root
    property string document: "terms"
    // The document in the settings' language.
    LegalDocumentModel {
        id: doc
        kind: root.document
    }

    PageFrame {
        id: frame
        anchors.fill: parent
        flickable.objectName: "legalList"
        header: CosmicSmallAppBar { id: appBar; title: root.document === "privacy" ? Tr.t("legal.privacyPolicy") : Tr.t("legal.termsOfService") }
        bottomPadding: 36

        Column {
            id: column
            width: parent.width

            StaggeredFadeSlide {
                index: 0
                width: column.width
                height: headerCard.implicitHeight
                GlassCard {
                    id: headerCard
                    width: column.width
                    accent: true
                    padding: AppTheme.space2xl
                    radius: AppTheme.cardRadius
                    AppText {
                        objectName: "legalTitle"
                        text: doc.title
                        color: AppTheme.textColor
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.text4xl
                        font.weight: Font.Bold
                        font.letterSpacing: -0.3
                        lineHeight: 1.3
                        wrapMode: Text.Wrap
                    }
                    Item { height: 8 }
                    AppText {
                        text: doc.subtitle
                        color: AppTheme.at("white", 0.54)
                        font.family: AppTheme.fontFamily
                        font.pointSize: AppTheme.px(AppTheme.textButton)
                        lineHeight: 1.5
                        wrapMode: Text.Wrap
                    }
                }
            }
            Repeater {
                model: doc.sections
                Item {
                    id: sectionItem
                    required property var modelData
                    required property int index
                    width: column.width
                    height: 12 + sectionCard.implicitHeight
                    StaggeredFadeSlide {
                        y: 12
                        index: sectionItem.index + 1
                        width: parent.width
                        height: sectionCard.implicitHeight
                        GlassCard {
                            id: sectionCard
                            objectName: "legalSection"
                            width: parent.width
                            padding: AppTheme.space2xl
                            radius: AppTheme.cardRadius
                            AppText {
                                objectName: "legalSectionTitle"
                                text: sectionItem.modelData.title
                                color: AppTheme.textColor
                                font.family: AppTheme.fontFamily
                                font.pixelSize: AppTheme.textXl
                                font.weight: Font.DemiBold
                                font.letterSpacing: -0.2
                                lineHeight: 1.35
                                wrapMode: Text.Wrap
                            }
                            Item { height: 10 }
                            Repeater {
                                model: sectionItem.modelData.paragraphs
                                LegalParagraph {
                                    required property string modelData
                                    text: modelData
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Beside the scroller it covers, in the frame.
    ScrollKeys {
        objectName: "legalScrollKeys"
        parent: frame
        view: frame.flickable
        name: appBar.title
    }
}
