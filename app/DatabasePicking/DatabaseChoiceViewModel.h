#pragma once
// One database the picking window listed: the whole target to work on and
// the line shown under its name.

#include "Desktop/ViewModels/ViewModelBase.h"
#include "Sql/SqlTarget.h"

#include <qqmlintegration.h>
#include <QString>

namespace Vantrel::App::DatabasePicking {

class DatabaseChoiceViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The picking window's view model lists the databases.")
    Q_PROPERTY(QString label READ Label CONSTANT)
    Q_PROPERTY(QString detail READ Detail CONSTANT)

public:
    DatabaseChoiceViewModel(Sql::SqlTarget target, QString detail, QObject* parent = nullptr)
            : ViewModelBase(parent), target_(std::move(target)), detail_(std::move(detail)) {}

    const Sql::SqlTarget& Target() const { return target_; }
    QString Detail() const { return detail_; }
    // The database's name.
    QString Label() const { return target_.Database; }

private:
    Sql::SqlTarget target_;
    QString detail_;
};

}  // namespace Vantrel::App::DatabasePicking
