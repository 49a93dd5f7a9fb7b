/*
 * Gives the desktop tests and the screenshot program their common steps: whole-file reads and
 * writes, waiting with the event loop running, and engines and windows ready for use. A wait that
 * times out in WaitUntil returns false, while files, pictures and windows that fail throw
 * std::runtime_error. MakeEngine has to come before MakeWindow, whose default QML imports the
 * module that the engine is set up with.
 */
#include "DesktopTestSupport.h"

#include "Desktop/Views/DesktopQml.h"

#include <QFile>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <stdexcept>

#include <unistd.h>

namespace Vantrel::Desktop::Tests {

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Could not read " + path.toStdString());
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("Could not write " + path.toStdString());
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

void SaveShot(QQuickWindow* window, const QString& path) {
    if (!QTest::qWaitForWindowExposed(window))
        throw std::runtime_error("A window did not show.");
    // Exposed means the window can be drawn, not that animations and late layout are over; the
    // fixed pause gives them time.
    QTest::qWait(400);
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path))
        throw std::runtime_error("Could not save " + path.toStdString());
    std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
}

std::unique_ptr<QQmlEngine> MakeEngine() {
    auto engine = std::make_unique<QQmlEngine>();
    Views::InstallQml(*engine);
    return engine;
}

QQuickWindow* MakeWindow(QQmlEngine& engine, const QByteArray& qml) {
    const QByteArray text = qml.isEmpty() ? QByteArray(
                                                "import QtQuick\nimport Vantrel.Desktop\n"
                                                "VantrelWindow { width: 900; height: 600; visible: true }\n")
                                          : qml;
    QQmlComponent component(&engine);
    component.setData(text, QUrl(QStringLiteral("qrc:/tests/Window.qml")));
    QObject* created = component.create();
    auto* window = qobject_cast<QQuickWindow*>(created);
    if (!window) {
        // Covers both a failed create, where created is null and delete does nothing, and a root
        // object that is no window.
        delete created;
        throw std::runtime_error("Could not make a window: " + component.errorString().toStdString());
    }
    // Keeps the QML engine's garbage collector from deleting the window; the caller has to do it.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        throw std::runtime_error("The window did not show.");
    return window;
}

bool RunsAsRoot() { return ::geteuid() == 0; }

}  // namespace Vantrel::Desktop::Tests
