#pragma once
// The preview tab's grid: the engine's before/after preview of one table
// turned into a caption, the notes, a header line with a width per column,
// and two grid rows per previewed row (the old values above the new ones,
// the changed cells marked). Built once; a new preview replaces it whole.
//
// Every cell takes its column's width, so the header and the rows line up
// without a grid control.

#include "Desktop/ViewModels/ViewModelBase.h"
#include "Platform/Types/RecordText.h"
#include "Veilwork/ScramblePreview.h"

#include <qqmlintegration.h>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstddef>
#include <optional>
#include <tuple>
#include <vector>

namespace Vantrel::App::Workspace {

struct PreviewColumnViewModel {
    QString Name;  // empty for the state column
    double Width = 0;

    static constexpr auto MemberList() {
        using R = PreviewColumnViewModel;
        const std::tuple members{Platform::Member(u"Name", &R::Name), Platform::Member(u"Width", &R::Width)};
        return Platform::ListMembers(u"PreviewColumnViewModel", members);
    }
    VANTREL_RECORD(PreviewColumnViewModel)
};

struct PreviewCellViewModel {
    QString Text;  // "NULL" for a missing value
    bool IsNull = false;
    bool IsChanged = false;
    double Width = 0;
    bool IsState = false;  // the row's "Before" or "After" cell

    static constexpr auto MemberList() {
        using R = PreviewCellViewModel;
        const std::tuple members{
            Platform::Member(u"Text", &R::Text),           Platform::Member(u"IsNull", &R::IsNull),
            Platform::Member(u"IsChanged", &R::IsChanged), Platform::Member(u"Width", &R::Width),
            Platform::Member(u"IsState", &R::IsState),
        };
        return Platform::ListMembers(u"PreviewCellViewModel", members);
    }
    VANTREL_RECORD(PreviewCellViewModel)
};

struct PreviewRowViewModel {
    // One per column of the grid, in the same order.
    Platform::SharedList<PreviewCellViewModel> Cells;

    static constexpr auto MemberList() {
        using R = PreviewRowViewModel;
        const std::tuple members{Platform::Member(u"Cells", &R::Cells)};
        return Platform::ListMembers(u"PreviewRowViewModel", members);
    }
    VANTREL_RECORD(PreviewRowViewModel)
};

class ScramblePreviewViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace makes its preview.")
    Q_PROPERTY(QString table READ Table CONSTANT)
    Q_PROPERTY(QString text READ Text CONSTANT)
    Q_PROPERTY(QStringList notes READ Notes CONSTANT)
    // Maps of name and width.
    Q_PROPERTY(QVariantList columns READ ColumnMaps CONSTANT)
    // Maps of cells, each a list of maps of text, isNull, isChanged, width and isState.
    Q_PROPERTY(QVariantList rows READ RowMaps CONSTANT)

public:
    explicit ScramblePreviewViewModel(const Veilwork::ScramblePreview& preview, QObject* parent = nullptr);

    const QString& Table() const { return table_; }
    const QString& Text() const { return text_; }
    const QStringList& Notes() const { return notes_; }
    const std::vector<PreviewColumnViewModel>& Columns() const { return columns_; }
    const std::vector<PreviewRowViewModel>& Rows() const { return rows_; }
    QVariantList ColumnMaps() const;
    QVariantList RowMaps() const;

    // The width of the state column.
    static constexpr double StateWidth = 64;
    // A cell of a value (none: a SQL NULL, shown "NULL").
    static PreviewCellViewModel Cell(const std::optional<QString>& text, bool changed, double width);
    // A column's width for its texts: 7.5 per UTF-16 unit of the longest
    // and 16 more, within 70..260.
    static double Width(const QStringList& texts);

private:
    QString table_;
    QString text_;
    QStringList notes_;
    std::vector<PreviewColumnViewModel> columns_;
    std::vector<PreviewRowViewModel> rows_;
};

}  // namespace Vantrel::App::Workspace
