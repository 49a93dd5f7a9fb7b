#include "Platform/Types/DurationText.h"

namespace Vantrel::Platform::DurationText {

QString Seconds(double seconds) {
    const QString number = QString::number(seconds, 'g', 15);
    return number + (number == u"1" ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

}  // namespace Vantrel::Platform::DurationText
