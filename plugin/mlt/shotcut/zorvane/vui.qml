// The effect rectangle on Shotcut's video: its rectangle control on "rect".
import Shotcut.Controls 1.0 as Shotcut

Shotcut.TextFilterVui {
    rectProperty: 'rect'
}
