#include "Desktop/Dialogs/WindowFit.h"

namespace Vantrel::Desktop::Dialogs {

WindowFit::WindowFit(QObject* parent) : QObject(parent) {}

void WindowFit::SetWindow(QWindow* window) {
    if (window_ == window)
        return;
    window_ = window;
    emit WindowChanged();
    Apply();
}

void WindowFit::SetWidth(int width) {
    if (size_.width() == width)
        return;
    size_.setWidth(width);
    emit WidthChanged();
    Apply();
}

void WindowFit::SetHeight(int height) {
    if (size_.height() == height)
        return;
    size_.setHeight(height);
    emit HeightChanged();
    Apply();
}

void WindowFit::componentComplete() {
    complete_ = true;
    Apply();
}

void WindowFit::Apply() {
    // While QML still sets the properties one by one, a half-given size
    // would only make the window manager work twice.
    if (complete_ && window_ && size_.width() > 0 && size_.height() > 0)
        Fix(*window_, size_);
}

void WindowFit::Fix(QWindow& window, QSize size) {
    if (window.minimumSize() == size && window.maximumSize() == size && window.size() == size)
        return;
    window.setMinimumSize(window.minimumSize().boundedTo(size));
    window.setMaximumSize(window.maximumSize().expandedTo(size));
    window.resize(size);
    window.setMinimumSize(size);
    window.setMaximumSize(size);
}

}  // namespace Vantrel::Desktop::Dialogs
