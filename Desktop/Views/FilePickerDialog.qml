import QtQuick
import QtQuick.Dialogs

// The file picker FilePicker shows: the desktop's own where the platform
// offers one, else Qt Quick's. FilePicker asks before replacing a file
// itself, so the picker is told not to.
FileDialog {
    options: FileDialog.DontConfirmOverwrite
}
