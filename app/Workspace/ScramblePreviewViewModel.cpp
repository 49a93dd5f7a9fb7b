/*
 * Turns the preview of one table into cells ready to draw. The constructor does the work in two
 * passes: it first measures each column over the old and the new values together, then builds the
 * cells with those widths, and last the caption. Key columns come first, then the state column,
 * then the data columns, and the header and the rows must keep to that one order to line up. The
 * map methods only convert what the constructor stored.
 */
#include "app/Workspace/ScramblePreviewViewModel.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>

namespace Vantrel::App::Workspace {

namespace {

using Texts = Platform::SharedList<std::optional<QString>>;
using Veilwork::ScramblePreviewRow;

const QString Null = QStringLiteral("NULL");

// The text at `at` as the width counts it: NULL for a missing value, empty
// past the end.
QString WidthText(const Texts& texts, size_t at) {
    if (at >= texts.size())
        return QString();
    return texts[at].value_or(Null);
}

// A row with fewer values than there are columns gives an empty text here, not none, so a position
// that does not exist is not drawn as a NULL.
std::optional<QString> At(const Texts& texts, size_t at) {
    return at < texts.size() ? texts[at] : std::optional<QString>(QString());
}

}  // namespace

ScramblePreviewViewModel::ScramblePreviewViewModel(const Veilwork::ScramblePreview& preview, QObject* parent)
        : ViewModelBase(parent), table_(preview.Table) {
    for (const QString& note : preview.Notes)
        notes_.append(note);

    // Kept apart from the data columns' widths because the row pass below reads each set by its
    // own index, with the state column between them.
    std::vector<double> keyWidths;
    for (size_t k = 0; k < preview.Key.size(); ++k) {
        QStringList texts{preview.Key[k]};
        for (const ScramblePreviewRow& row : preview.Rows)
            texts.append(WidthText(row.Key, k));
        keyWidths.push_back(Width(texts));
        columns_.push_back({preview.Key[k], keyWidths.back()});
    }
    columns_.push_back({QString(), StateWidth});
    std::vector<double> widths;
    for (size_t c = 0; c < preview.Columns.size(); ++c) {
        // The column's name is measured with its values, so a long name over short values still
        // widens the column.
        QStringList texts{preview.Columns[c]};
        for (const ScramblePreviewRow& row : preview.Rows) {
            texts.append(WidthText(row.Before, c));
            texts.append(WidthText(row.After, c));
        }
        widths.push_back(Width(texts));
        columns_.push_back({preview.Columns[c], widths.back()});
    }

    rows_.reserve(preview.Rows.size() * 2);
    for (const ScramblePreviewRow& row : preview.Rows) {
        std::vector<PreviewCellViewModel> before;
        std::vector<PreviewCellViewModel> after;
        for (size_t k = 0; k < keyWidths.size(); ++k) {
            before.push_back(Cell(At(row.Key, k), false, keyWidths[k]));
            // The key stands on the "Before" row only. The blank cell still takes the key's width,
            // or the cells after it would shift left.
            after.push_back({QString(), false, false, keyWidths[k], false});
        }
        before.push_back({QStringLiteral("Before"), false, false, StateWidth, true});
        after.push_back({QStringLiteral("After"), false, false, StateWidth, true});
        for (size_t c = 0; c < widths.size(); ++c) {
            const std::optional<QString> old = At(row.Before, c);
            const std::optional<QString> now = At(row.After, c);
            before.push_back(Cell(old, false, widths[c]));
            // The optionals are compared, not the shown texts: NULL to NULL is unchanged, while
            // NULL to an empty text, or to the text "NULL", counts as a change.
            after.push_back(Cell(now, now != old, widths[c]));
        }
        rows_.push_back({Platform::SharedList<PreviewCellViewModel>(std::move(before))});
        rows_.push_back({Platform::SharedList<PreviewCellViewModel>(std::move(after))});
    }

    const auto count = qlonglong(preview.Rows.size());
    text_ = count == 0 ? QStringLiteral("The table has no rows.")
                       : QStringLiteral("The first ") + QLocale().toString(count) +
                             (count == 1 ? QStringLiteral(" row") : QStringLiteral(" rows")) + QStringLiteral(" of ") +
                             table_ + QStringLiteral(", before and after. Nothing is written.");
}

PreviewCellViewModel ScramblePreviewViewModel::Cell(const std::optional<QString>& text, bool changed, double width) {
    // The flag is what tells a missing value from a real text "NULL", since both show the same.
    return {text.value_or(Null), !text.has_value(), changed, width, false};
}

double ScramblePreviewViewModel::Width(const QStringList& texts) {
    qsizetype longest = 0;
    for (const QString& text : texts)
        longest = std::max(longest, text.size());
    // Seven units give 68.5 and are raised to 70, ten give 91, and 33 give 263.5 and are cut to
    // 260.
    return std::clamp(double(longest) * 7.5 + 16, 70.0, 260.0);
}

QVariantList ScramblePreviewViewModel::ColumnMaps() const {
    QVariantList maps;
    for (const PreviewColumnViewModel& column : columns_)
        maps.append(QVariantMap{{QStringLiteral("name"), column.Name}, {QStringLiteral("width"), column.Width}});
    return maps;
}

// Builds new maps on each call, so the cost grows with rows times columns.
QVariantList ScramblePreviewViewModel::RowMaps() const {
    QVariantList rows;
    for (const PreviewRowViewModel& row : rows_) {
        QVariantList cells;
        for (const PreviewCellViewModel& cell : row.Cells)
            cells.append(QVariantMap{{QStringLiteral("text"), cell.Text},
                                     {QStringLiteral("isNull"), cell.IsNull},
                                     {QStringLiteral("isChanged"), cell.IsChanged},
                                     {QStringLiteral("width"), cell.Width},
                                     {QStringLiteral("isState"), cell.IsState}});
        rows.append(QVariantMap{{QStringLiteral("cells"), cells}});
    }
    return rows;
}

}  // namespace Vantrel::App::Workspace
