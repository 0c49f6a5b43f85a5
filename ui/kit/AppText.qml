import QtQuick

// The kit's text. Much of what screens show comes from outside (backend messages, sing-box's
// errors, group and plan names), and Qt would read markup in it by default, fetching images that
// an <img> names; so the kit's text shows its characters as they are. Our own styled strings say
// so where they are set.
Text {
    textFormat: Text.PlainText
}
