#include "Desktop/Dialogs/KeepCentre.h"

#include <QObject>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace Vantrel::Desktop::Dialogs::KeepCentre {

int Shift(double from, double to, double scale) {
    const double half = (to - from) * scale * 0.5;
    if (std::isnan(half))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    // nearbyint rounds halves to even in the default rounding mode.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(half);
    std::fesetround(mode);
    if (rounded <= low)
        return std::numeric_limits<int>::min();
    if (rounded >= high)
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

void Attach(QQuickWindow* window) {
    if (!window)
        return;
    auto last = std::make_shared<int>(window->height());
    QObject::connect(window, &QWindow::heightChanged, window, [window, last](int height) {
        const int from = std::exchange(*last, height);
        if (!window->isVisible())
            return;  // not open yet: the dialog host centres it when it shows
        const qreal scale = window->devicePixelRatio();
        const int shift = Shift(from, height, scale);
        if (shift == 0)
            return;
        int top = window->y() - static_cast<int>(std::lround(shift / scale));
        if (const QScreen* screen = window->screen())
            top = std::max(top, screen->availableGeometry().top());
        window->setY(top);
    });
}

}  // namespace Vantrel::Desktop::Dialogs::KeepCentre
