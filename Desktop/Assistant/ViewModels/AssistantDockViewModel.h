#pragma once
// The assistant dock beside the tool: its width, dragged by the handle on
// its left edge and kept in "assistant-dock.txt" in the data folder, and
// the pop-out window that takes its panel while it is open.

#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"
#include "Desktop/ViewModels/ViewModelBase.h"

#include <qqmlintegration.h>
#include <QPointer>
#include <QString>
#include <QWindow>

namespace Vantrel::Desktop::ViewModels {

class AssistantDockViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AssistantViewModel* assistant READ Assistant WRITE SetAssistant NOTIFY
                   AssistantChanged)
    Q_PROPERTY(double width READ Width NOTIFY WidthChanged)
    Q_PROPERTY(bool isPoppedOut READ IsPoppedOut NOTIFY IsPoppedOutChanged)

public:
    static constexpr double DefaultWidth = 400;
    static constexpr double MinimumWidth = 300;
    // What the dock leaves of the window that holds it, at least.
    static constexpr double ToolWidth = 360;
    // A width file longer than this is no width.
    static constexpr qint64 MaxFileBytes = 64;

    // The width from the data folder's "assistant-dock.txt".
    explicit AssistantDockViewModel(QObject* parent = nullptr);
    // The width from `widthFile`.
    AssistantDockViewModel(QString widthFile, QObject* parent);
    // Closes a popped-out window.
    ~AssistantDockViewModel() override;

    // The data folder's "assistant-dock.txt".
    static QString DefaultWidthFile();
    // The width a file holds: a finite number of at least MinimumWidth in
    // invariant form (blanks around it, a sign, a decimal point and an
    // exponent allowed); DefaultWidth for a missing, unreadable or bad file.
    static double LoadWidth(const QString& path);
    // `width` minus the drag step `dx`, kept between MinimumWidth and the
    // holding window's width minus ToolWidth (at least MinimumWidth);
    // `windowWidth` <= 0: no window, no upper end.
    static double Dragged(double width, double dx, double windowWidth);
    // The whole number nearest `width`, a half to the even one.
    static qint64 Rounded(double width);
    // Writes Rounded(width) to `path`; a failure is ignored.
    static void SaveWidth(const QString& path, double width);

    AssistantViewModel* Assistant() const { return assistant_; }
    void SetAssistant(AssistantViewModel* assistant);
    // The docked width (the dock is 0 wide while popped out).
    double Width() const { return width_; }
    bool IsPoppedOut() const { return poppedOut_; }
    QWindow* PoppedOut() const { return window_; }

    // One step of a drag of the handle, `windowWidth` being the width of the
    // window that holds the dock (0: none).
    Q_INVOKABLE void drag(double dx, double windowWidth);
    // The drag has ended: the width is saved.
    Q_INVOKABLE void endDrag();
    // Shows the panel in a window of its own over `owner`, or brings the one
    // already open to the front.
    Q_INVOKABLE void popOut(QWindow* owner);
    // Closes the popped-out window: the panel is back in the dock.
    Q_INVOKABLE void close();

signals:
    void AssistantChanged();
    void WidthChanged();
    void IsPoppedOutChanged();

private:
    void Closed();

    QString file_;
    double width_ = DefaultWidth;
    QPointer<AssistantViewModel> assistant_;
    QPointer<QWindow> window_;
    bool poppedOut_ = false;
};

}  // namespace Vantrel::Desktop::ViewModels
