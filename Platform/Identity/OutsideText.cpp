/*
 * Turns loosely formed outside values into bounded ones: a number out of range becomes nothing,
 * and a longer text becomes one short line.
 */
#include "Platform/Identity/OutsideText.h"

#include <QByteArray>
#include <QStringList>

namespace Vantrel::Platform::Identity::OutsideText {

std::optional<qint64> Seconds(const nlohmann::json& value, qint64 max) {
    // Stays -1 for other JSON kinds, such as 1.5 or true, so the range check below refuses them.
    qint64 seconds = -1;
    if (value.is_number_integer()) {
        // Compared unsigned first, because a value above the qint64 range would wrap in the
        // conversion.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(max))
            return std::nullopt;
        seconds = value.get<qint64>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.empty() || text.size() > 12)
            return std::nullopt;
        bool ok = false;
        seconds = QByteArray::fromStdString(text).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (seconds < 0 || seconds > max)
        return std::nullopt;
    return seconds;
}

QString OneLine(const QString& text, qsizetype limit) {
    for (const QString& raw : text.split(u'\n')) {
        QString line = raw.trimmed().left(limit);
        if (line.isEmpty())
            continue;
        for (QChar& c : line) {
            if (c.category() == QChar::Other_Control)
                c = u' ';
        }
        // Trimmed again, since the cut or a replaced control character can leave a blank at the
        // end.
        return line.trimmed();
    }
    return {};
}

}  // namespace Vantrel::Platform::Identity::OutsideText
