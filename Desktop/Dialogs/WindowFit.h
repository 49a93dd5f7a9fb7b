#pragma once
// Holds a window at the size its content asks for, also after the content
// changes while the window is open. A window manager holds a window to the
// size limits it was last told (minimum and maximum), so a window that is
// asked to grow while its limits still hold the old size keeps the old size.
// The limits are therefore opened to take in both the old and the new size,
// the window is resized, and then the limits close on the new size: the
// window manager sees each step in that order.
//
//     DialogWindow's root:
//     WindowFit { window: root; width: 480; height: body.implicitHeight + 40 }

#include <qqmlintegration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSize>
#include <QWindow>

namespace Vantrel::Desktop::Dialogs {

class WindowFit : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QWindow* window READ Window WRITE SetWindow NOTIFY WindowChanged)
    Q_PROPERTY(int width READ Width WRITE SetWidth NOTIFY WidthChanged)
    Q_PROPERTY(int height READ Height WRITE SetHeight NOTIFY HeightChanged)

public:
    explicit WindowFit(QObject* parent = nullptr);

    QWindow* Window() const { return window_; }
    void SetWindow(QWindow* window);
    // The size the content asks for, in device-independent pixels.
    int Width() const { return size_.width(); }
    void SetWidth(int width);
    int Height() const { return size_.height(); }
    void SetHeight(int height);
    QSize Size() const { return size_; }

    // Gives `window` the fixed size `size`: limits opened, size, limits closed.
    static void Fix(QWindow& window, QSize size);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void WindowChanged();
    void WidthChanged();
    void HeightChanged();

private:
    void Apply();

    QPointer<QWindow> window_;
    QSize size_{0, 0};
    bool complete_ = false;
};

}  // namespace Vantrel::Desktop::Dialogs
