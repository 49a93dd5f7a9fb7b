#pragma once
// The desktop settings in "desktop.json": loaded once at start, saved by the
// settings dialog, with a signal that tells listeners about every save.

#include "Desktop/Settings/DesktopSettings.h"

#include <QObject>
#include <QString>

#include <mutex>

namespace Vantrel::Desktop::Settings {

class SettingsStore : public QObject {
    Q_OBJECT

public:
    // `path`: the full path of "desktop.json". Current() starts as the
    // defaults; the creator assigns Load()'s result with SetCurrent.
    explicit SettingsStore(QString path, QObject* parent = nullptr);

    const QString& Path() const { return path_; }

    // The settings last loaded or saved. Safe to read from any thread.
    DesktopSettings Current() const;
    // The creator's first assignment; raises no Changed.
    void SetCurrent(const DesktopSettings& settings);

    // The settings in the file, or the defaults when there is none. A file
    // that does not hold settings is copied to Path() + ".damaged" and the
    // defaults are given; a file that cannot be read raises
    // FileAccessException. Changes nothing here.
    DesktopSettings Load() const;

    // Writes the settings, makes them Current() and raises Changed. A failed
    // write raises FileAccessException and changes nothing.
    void Save(const DesktopSettings& settings);

signals:
    // After every successful Save, on the saving (UI) thread, before Save
    // returns; listeners read Current().
    void Changed();

private:
    QString path_;
    mutable std::mutex lock_;
    DesktopSettings current_;  // guarded by lock_
};

}  // namespace Vantrel::Desktop::Settings
