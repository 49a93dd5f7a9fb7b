#include "Veilwork/RunTexts.h"

#include "Platform/Types/VantrelException.h"
#include "Veilwork/RowValueScrubber.h"
#include "Veilwork/VeilworkException.h"

#include <QLocale>
#include <QStringList>

namespace Vantrel::Veilwork::RunTexts {

namespace {

QString Join(const std::vector<ScrambledTable>& done) {
    QStringList names;
    for (const ScrambledTable& table : done)
        names << table.Table;
    return names.join(QStringLiteral(", "));
}

}  // namespace

QString Scrambling(const QString& table) { return QStringLiteral("Scrambling ") + table; }

QString RowsRead(const QString& table, int64_t rows) {
    return QStringLiteral("Scrambling ") + table + QStringLiteral(": ") + QLocale().toString(qlonglong(rows)) +
           QStringLiteral(" rows read");
}

QString Writing(const QString& table) { return QStringLiteral("Writing ") + table; }

QString Before(const std::vector<ScrambledTable>& done) {
    if (done.empty())
        return QStringLiteral(" Nothing was changed.");
    return QLatin1Char(' ') + QLocale().toString(qlonglong(done.size())) +
           (done.size() == 1 ? QStringLiteral(" table was") : QStringLiteral(" tables were")) +
           QStringLiteral(" scrambled before it: ") + Join(done) + QLatin1Char('.');
}

QString Failure(const std::exception_ptr& failure, const QString& table, const std::vector<ScrambledTable>& done,
                const QSet<QString>& names) {
    const QString left = QLatin1Char(' ') + table + QStringLiteral(" was left as it was.") + Before(done);
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCanceledException&) {
        return QStringLiteral("Stopped.") + left;
    } catch (const VeilworkException& e) {
        return e.Message().trimmed() + left;
    } catch (...) {
        return QStringLiteral("Scrambling ") + table + QStringLiteral(" failed: ") +
               RowValueScrubber::Reason(failure, names) + left;
    }
}

}  // namespace Vantrel::Veilwork::RunTexts
