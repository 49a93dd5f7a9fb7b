#include "Desktop/Views/NumberText.h"

#include "Desktop/ViewModels/WholeNumber.h"
#include "Platform/Types/Decimal.h"

#include <QLocale>

#include <optional>

namespace Vantrel::Desktop::Views {

using Platform::Decimal;
namespace WholeNumber = ViewModels::WholeNumber;

namespace {

std::optional<Decimal> ValueOf(const QVariant& value) {
    try {
        return WholeNumber::FromVariant(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QVariant Text(const Decimal& value) { return value.Normalize().ToString(); }

Decimal Within(const Decimal& value, double from, double to) {
    return Decimal::Clamp(value, Decimal::FromDouble(from), Decimal::FromDouble(to));
}

}  // namespace

QString NumberText::format(const QVariant& value, bool grouped) const {
    const std::optional<Decimal> number = ValueOf(value);
    if (!number)
        return QString();
    QLocale locale;
    if (!grouped)
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const Decimal whole = number->Truncate();
    if (whole != *number) {
        // Not a whole number (none is stored so): shown as it is.
        QString text = number->Normalize().ToString();
        return text.replace(u'.', locale.decimalPoint()).replace(u'-', locale.negativeSign());
    }
    return locale.toString(qlonglong(whole.ToInt64()));
}

QVariant NumberText::parse(const QString& text, double from, double to) const {
    QString plain = text.trimmed();
    if (plain.isEmpty())
        return QVariant::fromValue(nullptr);
    const QLocale locale;
    if (!locale.groupSeparator().isEmpty())
        plain.remove(locale.groupSeparator());
    plain.remove(u' ');
    plain.remove(QChar(0x00A0));
    plain.replace(locale.negativeSign(), QStringLiteral("-"));
    if (locale.decimalPoint() != QStringLiteral("."))
        plain.replace(locale.decimalPoint(), QStringLiteral("."));
    const std::optional<Decimal> number = Decimal::TryParse(plain);
    if (!number)
        return QVariant();
    return Text(Within(*number, from, to));
}

QVariant NumberText::step(const QVariant& value, int direction, double stepSize, double from, double to) const {
    const std::optional<Decimal> number = ValueOf(value);
    if (!number)
        return Text(Decimal::FromDouble(from));
    const Decimal step = Decimal::FromDouble(stepSize) * Decimal(direction < 0 ? -1 : 1);
    return Text(Within(*number + step, from, to));
}

bool NumberText::same(const QVariant& a, const QVariant& b) const { return ValueOf(a) == ValueOf(b); }

}  // namespace Vantrel::Desktop::Views
