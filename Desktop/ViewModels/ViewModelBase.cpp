#include "Desktop/ViewModels/ViewModelBase.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace Vantrel::Desktop::ViewModels {

void ViewModelBase::RaisePropertyChanged(const char* name) {
    const QMetaObject* meta = metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        return;
    const QMetaMethod notify = meta->property(index).notifySignal();
    if (notify.isValid() && notify.parameterCount() == 0)
        notify.invoke(this, Qt::DirectConnection);
}

}  // namespace Vantrel::Desktop::ViewModels
