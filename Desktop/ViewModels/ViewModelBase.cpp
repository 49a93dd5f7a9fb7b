#include "Desktop/ViewModels/ViewModelBase.h"

#include "Desktop/ViewModels/TextLookup.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace Vantrel::Desktop::ViewModels {

QJSValue ViewModelBase::QmlTexts() const { return TextLookup::ForQml(this, Texts()); }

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
