// Shotcut's panel for the MLT filter "zorvane": the rectangle, the three
// colour sliders and the strength, each with keyframes, and the fades. It
// sets only the filter's own properties (never "threads": the filter takes
// whole frames and splits them itself).
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut

Shotcut.KeyframableFilter {
    id: panel

    // The rectangle's simple keyframes are kept where the video control
    // (vui.qml) reads them.
    property string startValueRect: '_shotcut:startValue'
    property string middleValueRect: '_shotcut:middleValue'
    property string endValueRect: '_shotcut:endValue'
    property string rectProperty: 'rect'
    property rect filterRect
    property var sliders: [cyanSlider, magentaSlider, yellowSlider, amountSlider]
    property var buttons: [cyanKeyframes, magentaKeyframes, yellowKeyframes, amountKeyframes]

    function setControls() {
        var position = getPosition();
        blockUpdate = true;
        for (var i in keyframableParameters) {
            sliders[i].value = filter.getDouble(keyframableParameters[i], position) * 100;
            sliders[i].enabled = isSimpleKeyframesActive();
            buttons[i].checked = filter.keyframeCount(keyframableParameters[i]) > 0 && filter.animateIn <= 0 && filter.animateOut <= 0;
        }
        // Shotcut's filter object has no getInt; read at a position, MLT
        // turns a clock time into frames too.
        fadeIn.value = Math.round(filter.getDouble('fade_in', 0));
        fadeOut.value = Math.round(filter.getDouble('fade_out', 0));
        blockUpdate = false;
        setRectControls();
    }

    function setRectControls() {
        var newValue = filter.getRect(rectProperty, getPosition());
        if (filterRect !== newValue) {
            filterRect = newValue;
            rectX.value = filterRect.x.toFixed();
            rectY.value = filterRect.y.toFixed();
            rectW.value = filterRect.width.toFixed();
            rectH.value = filterRect.height.toFixed();
        }
        var enabled = isSimpleKeyframesActive();
        rectX.enabled = rectY.enabled = rectW.enabled = rectH.enabled = enabled;
        rectKeyframes.checked = filter.keyframeCount(rectProperty) > 0 && filter.animateIn <= 0 && filter.animateOut <= 0;
    }

    function updateFilterRect(position) {
        if (position !== null) {
            filter.blockSignals = true;
            if (position <= 0 && filter.animateIn > 0)
                filter.set(startValueRect, filterRect);
            else if (position >= filter.duration - 1 && filter.animateOut > 0)
                filter.set(endValueRect, filterRect);
            else
                filter.set(middleValueRect, filterRect);
            filter.blockSignals = false;
        }
        if (filter.animateIn > 0 || filter.animateOut > 0) {
            filter.resetProperty(rectProperty);
            rectKeyframes.checked = false;
            if (filter.animateIn > 0) {
                filter.set(rectProperty, filter.getRect(startValueRect), 0);
                filter.set(rectProperty, filter.getRect(middleValueRect), filter.animateIn - 1);
            }
            if (filter.animateOut > 0) {
                filter.set(rectProperty, filter.getRect(middleValueRect), filter.duration - filter.animateOut);
                filter.set(rectProperty, filter.getRect(endValueRect), filter.duration - 1);
            }
        } else if (!rectKeyframes.checked) {
            filter.resetProperty(rectProperty);
            filter.set(rectProperty, filter.getRect(middleValueRect));
        } else if (position !== null) {
            filter.set(rectProperty, filterRect, position);
        }
    }

    function updateAll() {
        for (var i in keyframableParameters)
            updateFilter(keyframableParameters[i], sliders[i].value / 100, buttons[i], null);
        updateFilterRect(null);
    }

    function rememberRect() {
        filter.blockSignals = true;
        filter.set(middleValueRect, filter.getRect(rectProperty, filter.animateIn + 1));
        if (filter.animateIn > 0)
            filter.set(startValueRect, filter.getRect(rectProperty, 0));
        if (filter.animateOut > 0)
            filter.set(endValueRect, filter.getRect(rectProperty, filter.duration - 1));
        filter.blockSignals = false;
    }

    keyframableParameters: ['cyan', 'magenta', 'yellow', 'amount']
    startValues: [0.5, 0.5, 0.5, 1]
    middleValues: [0.5, 0.5, 0.5, 1]
    endValues: [0.5, 0.5, 0.5, 1]
    width: 420
    height: 330
    Component.onCompleted: {
        var whole = Qt.rect(profile.width / 4, profile.height / 4, profile.width / 2, profile.height / 2);
        filter.blockSignals = true;
        filter.set(startValueRect, whole);
        filter.set(middleValueRect, whole);
        filter.set(endValueRect, whole);
        filter.blockSignals = false;
        if (filter.isNew) {
            filter.set('cyan', 0.5);
            filter.set('magenta', 0.5);
            filter.set('yellow', 0.5);
            filter.set('amount', 1);
            filter.set('fade_in', 0);
            filter.set('fade_out', 0);
            filter.set(rectProperty, '25% 25% 50% 50%');
            filter.savePreset(preset.parameters);
            filter.set(rectProperty, filter.getRect(rectProperty));
        } else {
            rememberRect();
        }
        setControls();
    }

    GridLayout {
        columns: 4
        anchors.fill: parent
        anchors.margins: 8

        Label {
            text: qsTr('Preset')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.Preset {
            id: preset

            parameters: ['rect', 'cyan', 'magenta', 'yellow', 'amount', 'fade_in', 'fade_out']
            Layout.columnSpan: 3
            onBeforePresetLoaded: {
                filterRect = Qt.rect(0, 0, 0, 0);
                filter.resetProperty(rectProperty);
                resetSimpleKeyframes();
            }
            onPresetSelected: {
                initializeSimpleKeyframes();
                rememberRect();
                setControls();
            }
        }

        Label {
            text: qsTr('Position')
            Layout.alignment: Qt.AlignRight
        }

        RowLayout {
            Shotcut.DoubleSpinBox {
                id: rectX

                Layout.minimumWidth: 90
                horizontalAlignment: Qt.AlignRight
                decimals: 0
                from: -1e+09
                to: 1e+09
                onValueModified: {
                    filterRect.x = value;
                    updateFilterRect(getPosition());
                }
            }

            Label {
                text: ','
            }

            Shotcut.DoubleSpinBox {
                id: rectY

                Layout.minimumWidth: 90
                horizontalAlignment: Qt.AlignRight
                decimals: 0
                from: -1e+09
                to: 1e+09
                onValueModified: {
                    filterRect.y = value;
                    updateFilterRect(getPosition());
                }
            }
        }

        Shotcut.UndoButton {
            onClicked: {
                filterRect.x = profile.width / 4;
                filterRect.y = profile.height / 4;
                updateFilterRect(getPosition());
                setRectControls();
            }
        }

        Shotcut.KeyframesButton {
            id: rectKeyframes

            Layout.rowSpan: 2
            onToggled: {
                if (checked) {
                    filter.blockSignals = true;
                    filter.clearSimpleAnimation(rectProperty);
                    filter.blockSignals = false;
                    filter.set(rectProperty, filterRect, getPosition());
                } else {
                    filter.blockSignals = true;
                    filter.resetProperty(rectProperty);
                    filter.blockSignals = false;
                    filter.set(rectProperty, filterRect);
                }
                checked = filter.keyframeCount(rectProperty) > 0 && filter.animateIn <= 0 && filter.animateOut <= 0;
            }
        }

        Label {
            text: qsTr('Size')
            Layout.alignment: Qt.AlignRight
        }

        RowLayout {
            Shotcut.DoubleSpinBox {
                id: rectW

                Layout.minimumWidth: 90
                horizontalAlignment: Qt.AlignRight
                decimals: 0
                from: -1e+09
                to: 1e+09
                onValueModified: {
                    filterRect.width = value;
                    updateFilterRect(getPosition());
                }
            }

            Label {
                text: 'x'
            }

            Shotcut.DoubleSpinBox {
                id: rectH

                Layout.minimumWidth: 90
                horizontalAlignment: Qt.AlignRight
                decimals: 0
                from: -1e+09
                to: 1e+09
                onValueModified: {
                    filterRect.height = value;
                    updateFilterRect(getPosition());
                }
            }
        }

        Shotcut.UndoButton {
            onClicked: {
                filterRect.width = profile.width / 2;
                filterRect.height = profile.height / 2;
                updateFilterRect(getPosition());
                setRectControls();
            }
        }

        Label {
            text: qsTr('Cyan')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.SliderSpinner {
            id: cyanSlider

            minimumValue: 0
            maximumValue: 100
            suffix: ' %'
            onValueChanged: updateFilter('cyan', value / 100, cyanKeyframes, getPosition())
        }

        Shotcut.UndoButton {
            onClicked: cyanSlider.value = 50
        }

        Shotcut.KeyframesButton {
            id: cyanKeyframes

            onToggled: {
                toggleKeyframes(checked, 'cyan', cyanSlider.value / 100);
                setControls();
            }
        }

        Label {
            text: qsTr('Magenta')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.SliderSpinner {
            id: magentaSlider

            minimumValue: 0
            maximumValue: 100
            suffix: ' %'
            onValueChanged: updateFilter('magenta', value / 100, magentaKeyframes, getPosition())
        }

        Shotcut.UndoButton {
            onClicked: magentaSlider.value = 50
        }

        Shotcut.KeyframesButton {
            id: magentaKeyframes

            onToggled: {
                toggleKeyframes(checked, 'magenta', magentaSlider.value / 100);
                setControls();
            }
        }

        Label {
            text: qsTr('Yellow')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.SliderSpinner {
            id: yellowSlider

            minimumValue: 0
            maximumValue: 100
            suffix: ' %'
            onValueChanged: updateFilter('yellow', value / 100, yellowKeyframes, getPosition())
        }

        Shotcut.UndoButton {
            onClicked: yellowSlider.value = 50
        }

        Shotcut.KeyframesButton {
            id: yellowKeyframes

            onToggled: {
                toggleKeyframes(checked, 'yellow', yellowSlider.value / 100);
                setControls();
            }
        }

        Label {
            text: qsTr('Strength')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.SliderSpinner {
            id: amountSlider

            minimumValue: 0
            maximumValue: 100
            suffix: ' %'
            onValueChanged: updateFilter('amount', value / 100, amountKeyframes, getPosition())
        }

        Shotcut.UndoButton {
            onClicked: amountSlider.value = 100
        }

        Shotcut.KeyframesButton {
            id: amountKeyframes

            onToggled: {
                toggleKeyframes(checked, 'amount', amountSlider.value / 100);
                setControls();
            }
        }

        Label {
            text: qsTr('Fade in')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.TimeSpinner {
            id: fadeIn

            Layout.columnSpan: 3
            minimumValue: 0
            maximumValue: 100000
            saveButtonVisible: false
            undoButtonVisible: false
            onValueChanged: {
                if (!blockUpdate)
                    filter.set('fade_in', value);
            }
        }

        Label {
            text: qsTr('Fade out')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.TimeSpinner {
            id: fadeOut

            Layout.columnSpan: 3
            minimumValue: 0
            maximumValue: 100000
            saveButtonVisible: false
            undoButtonVisible: false
            onValueChanged: {
                if (!blockUpdate)
                    filter.set('fade_out', value);
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Connections {
        function onChanged() {
            setControls();
        }

        function onInChanged() {
            updateAll();
        }

        function onOutChanged() {
            updateAll();
        }

        function onAnimateInChanged() {
            updateAll();
        }

        function onAnimateOutChanged() {
            updateAll();
        }

        function onPropertyChanged(name) {
            setRectControls();
        }

        target: filter
    }

    Connections {
        function onPositionChanged() {
            setControls();
        }

        target: producer
    }
}
