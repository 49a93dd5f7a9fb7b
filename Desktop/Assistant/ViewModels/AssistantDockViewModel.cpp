#include "Desktop/Assistant/ViewModels/AssistantDockViewModel.h"

#include "Core/VantrelPaths.h"
#include "Desktop/Assistant/ViewModels/IAssistantWindows.h"
#include "Desktop/Settings/StoreFile.h"
#include "Platform/Types/VantrelException.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vantrel::Desktop::ViewModels {

AssistantDockViewModel::AssistantDockViewModel(QObject* parent) : AssistantDockViewModel(DefaultWidthFile(), parent) {}

AssistantDockViewModel::AssistantDockViewModel(QString widthFile, QObject* parent)
        : ViewModelBase(parent), file_(std::move(widthFile)), width_(LoadWidth(file_)) {}

AssistantDockViewModel::~AssistantDockViewModel() { close(); }

QString AssistantDockViewModel::DefaultWidthFile() {
    return QDir(Core::VantrelPaths::AppDataFolder()).filePath(QStringLiteral("assistant-dock.txt"));
}

double AssistantDockViewModel::LoadWidth(const QString& path) {
    const Settings::StoreFile::BoundedRead read = Settings::StoreFile::ReadBounded(path, MaxFileBytes);
    if (read.error != 0 || read.bytes.size() > MaxFileBytes)
        return DefaultWidth;
    QString text = QString::fromUtf8(read.bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text = text.trimmed();
    // Digits, a sign, a decimal point and an exponent, nothing else: no
    // digit grouping, no "inf" or "nan".
    for (const QChar c : text) {
        if (!c.isDigit() && c != u'.' && c != u'+' && c != u'-' && c != u'e' && c != u'E')
            return DefaultWidth;
    }
    bool ok = false;
    const double width = text.toDouble(&ok);
    if (!ok || !std::isfinite(width) || width < MinimumWidth)
        return DefaultWidth;
    return width;
}

double AssistantDockViewModel::Dragged(double width, double dx, double windowWidth) {
    const double most =
        windowWidth > 0 ? std::max(MinimumWidth, windowWidth - ToolWidth) : std::numeric_limits<double>::infinity();
    return std::clamp(width - dx, MinimumWidth, most);
}

qint64 AssistantDockViewModel::Rounded(double width) {
    // The default rounding mode rounds a half to the even neighbour.
    return static_cast<qint64>(std::nearbyint(width));
}

void AssistantDockViewModel::SaveWidth(const QString& path, double width) {
    try {
        Settings::StoreFile::Write(path, QString::number(Rounded(width)));
    } catch (const VantrelException&) {
        // The width in use stays; the next drag tries again.
    }
}

void AssistantDockViewModel::SetAssistant(AssistantViewModel* assistant) {
    if (assistant_ == assistant)
        return;
    close();
    assistant_ = assistant;
    emit AssistantChanged();
}

void AssistantDockViewModel::drag(double dx, double windowWidth) {
    if (!std::isfinite(dx))
        return;
    Set(width_, Dragged(width_, dx, windowWidth), &AssistantDockViewModel::WidthChanged);
}

void AssistantDockViewModel::endDrag() { SaveWidth(file_, width_); }

void AssistantDockViewModel::popOut(QWindow* owner) {
    if (window_) {
        window_->raise();
        window_->requestActivate();
        return;
    }
    if (!assistant_ || !assistant_->Windows())
        return;
    QWindow* window = assistant_->Windows()->PopOut(*assistant_, owner);
    if (!window)
        return;
    window_ = window;
    connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
        if (!visible && window == window_)
            Closed();
    });
    connect(window, &QObject::destroyed, this, [this] { Closed(); });
    poppedOut_ = true;
    emit IsPoppedOutChanged();
}

void AssistantDockViewModel::close() {
    if (QWindow* window = window_)
        window->close();
    Closed();
}

void AssistantDockViewModel::Closed() {
    if (window_)
        disconnect(window_, nullptr, this, nullptr);
    window_ = nullptr;
    if (!poppedOut_)
        return;
    poppedOut_ = false;
    emit IsPoppedOutChanged();
}

}  // namespace Vantrel::Desktop::ViewModels
