// Shotcut's entry for the MLT filter "zorvane": its name in the filter list
// and the properties its keyframes panel shows.
import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    objectName: 'zorvaneCmy'
    name: qsTr('CMY Colour in a Rectangle')
    keywords: qsTr('zorvane cyan magenta yellow color colour rectangle tint') + ' zorvane'
    mlt_service: 'zorvane'
    qml: 'ui.qml'
    vui: 'vui.qml'
    icon: 'icon.png'

    keyframes {
        allowAnimateIn: true
        allowAnimateOut: true
        simpleProperties: ['rect', 'cyan', 'magenta', 'yellow', 'amount']
        parameters: [
            Parameter {
                name: qsTr('Position / Size')
                property: 'rect'
                isRectangle: true
            },
            Parameter {
                name: qsTr('Cyan')
                property: 'cyan'
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr('Magenta')
                property: 'magenta'
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr('Yellow')
                property: 'yellow'
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr('Strength')
                property: 'amount'
                isCurve: true
                minimum: 0
                maximum: 1
            }
        ]
    }
}
