#include "Veilwork/ScrambleRule.h"

namespace Vantrel::Veilwork {

QString ToString(ScrambleRule rule) {
    switch (rule) {
    case ScrambleRule::Keep: return QStringLiteral("Keep");
    case ScrambleRule::Fake: return QStringLiteral("Fake");
    case ScrambleRule::Shuffle: return QStringLiteral("Shuffle");
    case ScrambleRule::Mask: return QStringLiteral("Mask");
    case ScrambleRule::Null: return QStringLiteral("Null");
    case ScrambleRule::Fixed: return QStringLiteral("Fixed");
    case ScrambleRule::Noise: return QStringLiteral("Noise");
    case ScrambleRule::DateShift: return QStringLiteral("DateShift");
    }
    return QString::number(static_cast<int>(rule));
}

QString DisplayWord(ScrambleRule rule) {
    switch (rule) {
    case ScrambleRule::Keep:
    case ScrambleRule::Fake:
    case ScrambleRule::Shuffle:
    case ScrambleRule::Mask:
    case ScrambleRule::Null:
    case ScrambleRule::Fixed:
    case ScrambleRule::Noise: return ToString(rule);
    default: return QStringLiteral("Date shift");
    }
}

}  // namespace Vantrel::Veilwork
