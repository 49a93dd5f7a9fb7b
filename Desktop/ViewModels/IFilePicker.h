#pragma once
// Choosing a file to open or a place to save one, as a view model asks for
// it: the views answer (Views::FilePicker, over the owner window); tests
// give a fake.
//
//     FilePickerRequest request;
//     request.Title = QStringLiteral("Save the SQL Veilwork project file");
//     request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)")};
//     request.SuggestedName = QStringLiteral("Northwind.veilwork.json");
//     request.DefaultSuffix = QStringLiteral("json");
//     QFuture<QString> path = picker.PickSaveAsync(request);   // null when dismissed

#include <QFuture>
#include <QString>
#include <QStringList>

namespace Vantrel::Desktop::ViewModels {

struct FilePickerRequest {
    // The picker's title.
    QString Title;
    // The file types in Qt's form, the first one chosen at the start:
    // "SQL Veilwork project (*.veilwork.json)".
    QStringList NameFilters;
    // Saving: the file name offered; a full path also chooses the folder.
    // Without one the picker starts in the home folder.
    QString SuggestedName;
    // Saving: added as "." + it to a picked name that does not end with it
    // (case ignored), e.g. "json" makes "Northwind" "Northwind.json".
    QString DefaultSuffix;
};

class IFilePicker {
public:
    virtual ~IFilePicker() = default;

    // The local path of the file picked to open; none (a null QString) when
    // the picker was dismissed, the file has no local path, or there is no
    // window to show the picker over.
    virtual QFuture<QString> PickOpenAsync(const FilePickerRequest& request) = 0;
    // The local path to save to, with the default suffix added; when a file
    // of that name exists the user has agreed to replace it. None as above.
    virtual QFuture<QString> PickSaveAsync(const FilePickerRequest& request) = 0;

protected:
    IFilePicker() = default;
    IFilePicker(const IFilePicker&) = default;
    IFilePicker& operator=(const IFilePicker&) = default;
};

}  // namespace Vantrel::Desktop::ViewModels
